// Working face table of the skin's face pass: a face met a second time leaves the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "framework/KxNodeIdRange.h"
#include "surface/KxHashTableForSkin.h"
#include "surface/KxSkinFace.h"

// Chains hang off the face's smallest node id (relative to the topology's first id, folded into a
// power-of-two count sized from the cells), each id owning eight buckets chosen by a product of
// the folded key, so the buckets a pass touches move with the node ids of its cells and the live
// part of the table stays in cache, neighbours meet on a bucket read shortly before, and the faces
// of one smallest id (a dozen in tetrahedra) make short chains. A face is read (key sorted, range
// checked, bucket fetched ahead) apart from its insertion, so a pass can read the facets of a
// cell before it inserts them. Faces of up to four nodes are compact trivially copyable records
// (key in 64-bit words compared at once, owner cell of type Id, facet and link of 32 bits), reused
// latest freed first, in one array indexed directly that doubles when full; larger faces go to a
// KxHashTableForSkin of their own. Which equal occurrence stays follows KxHashTableForSkin: a face
// met an odd number of times stays as its last occurrence, one met an even number of times leaves.
// The order of the faces left is not the skin's order: callers sort them. KxSkinFaceTable (32-bit
// ids) serves passes whose node ids and cell ids fit (see fits); KxSkinFaceTableWide any other.
template <typename Id>
class KxSkinFaceTableT {
 public:
  KxSkinFaceTableT() = default;
  KxSkinFaceTableT(const KxSkinFaceTableT&) = delete;
  KxSkinFaceTableT& operator=(const KxSkinFaceTableT&) = delete;

  // True when the ids of nodeIds and the cell ids below numCells fit Id (the largest Id marks a
  // free record).
  static bool fits(std::size_t numCells, const KxNodeIdRange& nodeIds) {
    constexpr std::uint64_t kMax = std::numeric_limits<Id>::max();
    const std::uint64_t begin = nodeIds.getBegin();
    return std::uint64_t{numCells} < kMax && begin < kMax && nodeIds.getSize() < kMax - begin;
  }

  // Empties the table and sizes it for the faces of numCells cells naming ids of nodeIds.
  void reset(std::size_t numCells, const KxNodeIdRange& nodeIds);

  // Key of a facet of up to four nodes read by readFace, with its bucket and facet index.
  struct Pending;

  // Adds facet `facet` of cell `owner`, node ids ids[0, count), or removes the stored equal face,
  // when every id is inside the node range of reset: true then. False when one is outside, the
  // table unchanged. The owner fits Id and facet fits 32 bits (the caller checks).
  bool addOrErase(std::size_t owner, std::size_t facet, const std::size_t* ids, std::size_t count) {
    if (count > 4) return addOrEraseLarge(owner, facet, ids, count);
    Pending face;
    if (!readFace(facet, ids, count, face)) return false;
    addOrErase(owner, face);
    return true;
  }

  // The key of facet `facet`, node ids ids[0, count) with count at most four, into face, its
  // bucket's head fetched ahead: true when every id is inside the node range of reset. Inlined
  // into the pass, where a constant count leaves only its own sorting network.
  __attribute__((always_inline)) bool readFace(std::size_t facet, const std::size_t* ids,
                                               std::size_t count, Pending& face) const {
    // The key sorted in registers: the ids of a facet were just written by the application, a
    // copy through memory would wait on them twice.
    std::size_t a = 0, b = 0, c = 0, d = 0;
    bool inside = true;
    switch (count) {
      case 4:
        a = ids[0];
        b = ids[1];
        c = ids[2];
        d = ids[3];
        KxSkinFace::sortFour(a, b, c, d);
        inside = within(a, d);
        break;
      case 3:
        a = ids[0];
        b = ids[1];
        c = ids[2];
        KxSkinFace::sortThree(a, b, c);
        inside = within(a, c);
        break;
      case 2:
        a = ids[0];
        b = ids[1];
        KxSkinFace::sortTwo(a, b);
        inside = within(a, b);
        break;
      case 1:
        a = ids[0];
        inside = within(a, a);
        break;
      default:
        break;
    }
    if (!inside) return false;
    face.key = makeKey(a, b, c, d);
    face.bucket = bucketOf(a, face.key);
    face.facet = static_cast<std::uint32_t>(facet);
    prefetch(&m_heads[face.bucket]);
    return true;
  }

  // Adds face of cell owner read by readFace, or removes the stored equal face.
  void addOrErase(std::size_t owner, const Pending& face) { addOrErase(owner, &face, 1); }

  // addOrErase of faces[0, count) of cell owner in turn. The free list and the size stay in
  // registers for the batch (the table's own copies may alias its links).
  void addOrErase(std::size_t owner, const Pending* faces, std::size_t count) {
    std::uint32_t freeHead = m_free;
    std::size_t size = m_size;
    for (const Pending* face = faces; face != faces + count; ++face) {
      std::uint32_t* const head = &m_heads[face->bucket];
      std::uint32_t* link = head;
      std::uint32_t r = *link;
      while (r != kNone && !(record(r).key == face->key)) {
        link = &record(r).next;
        r = *link;
      }
      if (r != kNone) {
        Record& rec = record(r);
        *link = rec.next;
        rec.next = freeHead;
        rec.owner = kFreeOwner;
        freeHead = r;
        --size;
        continue;
      }
      if (freeHead != kNone) {
        r = freeHead;
        freeHead = record(r).next;
      } else {
        // The table stays whole should the array's growth throw.
        m_free = freeHead;
        m_size = size;
        r = acquireNew();
      }
      Record& rec = record(r);
      rec.key = face->key;
      rec.owner = static_cast<Id>(owner);
      rec.facet = face->facet;
      rec.next = *head;
      *head = r;
      ++size;
    }
    m_free = freeHead;
    m_size = size;
  }

  // Number of faces in the table.
  std::size_t size() const { return m_size + (m_large ? m_large->size() : 0); }

  // f(face) for every face in the table, in no defined order.
  template <typename F>
  void forEach(F&& f) const {
    KxSkinFace face;
    for (std::size_t r = 0; r < m_numRecords; ++r) {
      const Record& rec = record(static_cast<std::uint32_t>(r));
      if (rec.owner == kFreeOwner) continue;
      face.value = rec.owner;
      face.facetIndex = rec.facet;
      face.id0 = rec.key.id(0);
      face.id1 = rec.key.id(1);
      face.id2 = rec.key.id(2);
      face.id3 = rec.key.id(3);
      f(static_cast<const KxSkinFace&>(face));
    }
    if (m_large) {
      for (const KxSkinFace& large : *m_large) f(large);
    }
  }

  std::size_t getNumBuckets() const { return m_heads.size(); }

 private:
  static constexpr std::uint32_t kNone = 0xffffffffu;
  // Owner of a record on the free list; no cell of a pass has this id.
  static constexpr Id kFreeOwner = std::numeric_limits<Id>::max();
  // Records of the first allocation.
  static constexpr std::size_t kFirstRecords = 1024;
  // Buckets per node id: the faces of one smallest id spread over them.
  static constexpr unsigned kSubBits = 3;
  static constexpr std::uint64_t kMix = 0xc2b2ae3d27d4eb4full;

  // The four ids of a key in 64-bit words (two for 32-bit ids), compared word by word.
  struct Key {
    static constexpr unsigned kWords = sizeof(Id) == 4 ? 2 : 4;
    std::uint64_t w[kWords];

    bool operator==(const Key& other) const {
      std::uint64_t diff = 0;
      for (unsigned i = 0; i < kWords; ++i) diff |= w[i] ^ other.w[i];
      return diff == 0;
    }
    std::size_t id(unsigned i) const {
      if constexpr (kWords == 2) {
        return static_cast<std::size_t>(static_cast<std::uint32_t>(w[i / 2] >> (32 * (i % 2))));
      } else {
        return static_cast<std::size_t>(w[i]);
      }
    }
  };

  struct Record {
    Key key;
    Id owner;
    std::uint32_t facet;
    std::uint32_t next;
  };

 public:
  struct Pending {
    Key key;
    std::size_t bucket;
    std::uint32_t facet;
  };

 private:
  static void prefetch(const void* p) {
#if defined(__GNUC__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
  }

  Record& record(std::uint32_t r) { return m_records[r]; }
  const Record& record(std::uint32_t r) const { return m_records[r]; }

  // Ids from low to high, both inside, are all inside.
  bool within(std::size_t low, std::size_t high) const {
    return (low >= m_nodeIds.getBegin()) & m_nodeIds.contains(high);
  }

  static Key makeKey(std::size_t a, std::size_t b, std::size_t c, std::size_t d) {
    Key key;
    if constexpr (Key::kWords == 2) {
      key.w[0] = std::uint64_t{static_cast<std::uint32_t>(a)} |
                 std::uint64_t{static_cast<std::uint32_t>(b)} << 32;
      key.w[1] = std::uint64_t{static_cast<std::uint32_t>(c)} |
                 std::uint64_t{static_cast<std::uint32_t>(d)} << 32;
    } else {
      key.w[0] = a;
      key.w[1] = b;
      key.w[2] = c;
      key.w[3] = d;
    }
    return key;
  }

  // The smallest id (relative to the first node id) picks a run of 2^kSubBits buckets, the top
  // bits of a product of the key's words folded one of them (the other ids of the faces of one
  // smallest id differ). Any id is safe here: ids outside the node range (the 0 of an empty
  // facet) fold in too.
  std::size_t bucketOf(std::size_t id0, const Key& key) const {
    std::uint64_t fold = key.w[0];
    for (unsigned i = 1; i < Key::kWords; ++i) fold ^= key.w[i] << (i - 1);
    const auto sub = static_cast<std::size_t>((fold * kMix) >> (64 - kSubBits));
    return (((id0 - m_nodeIds.getBegin()) << kSubBits) | sub) & m_mask;
  }

  // A record never used in this pass (the free list is empty).
  std::uint32_t acquireNew() {
    if (m_numRecords >= kNone) throwTooManyFaces();
    if (m_numRecords == m_capacity) grow();
    return static_cast<std::uint32_t>(m_numRecords++);
  }

  void grow();
  [[noreturn]] static void throwTooManyFaces();
  bool addOrEraseLarge(std::size_t owner, std::size_t facet, const std::size_t* ids,
                       std::size_t count);

  std::vector<std::uint32_t> m_heads = std::vector<std::uint32_t>(1, kNone);
  std::unique_ptr<Record[]> m_records;
  std::size_t m_capacity = 0;
  std::size_t m_numRecords = 0;
  std::uint32_t m_free = kNone;
  std::size_t m_size = 0;
  KxNodeIdRange m_nodeIds{0, 0};
  std::size_t m_mask = 0;
  std::unique_ptr<KxHashTableForSkin> m_large;
};

using KxSkinFaceTable = KxSkinFaceTableT<std::uint32_t>;
using KxSkinFaceTableWide = KxSkinFaceTableT<std::uint64_t>;

extern template class KxSkinFaceTableT<std::uint32_t>;
extern template class KxSkinFaceTableT<std::size_t>;
