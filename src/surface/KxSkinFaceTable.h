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
// power-of-two bucket count sized from the cells), so the buckets a pass touches move with the
// node ids of its cells and the live part of the table stays in cache; neighbours meet on a
// bucket read shortly before. Faces of up to four nodes are compact trivially copyable records
// (node ids and owner cell of type Id, facet and link of 32 bits), reused latest freed first and
// kept in blocks of a fixed size, so the table grows without moving or over-reserving them;
// larger faces go to a KxHashTableForSkin of their own. Which equal occurrence stays follows
// KxHashTableForSkin: a face met an odd number of times stays as its last occurrence, one met an
// even number of times leaves. The order of the faces left is not the skin's order: callers sort
// them. KxSkinFaceTable (32-bit ids) serves passes whose node ids and cell ids fit (see fits);
// KxSkinFaceTableWide any other.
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

  // Adds facet `facet` of cell `owner`, node ids ids[0, count), or removes the stored equal face.
  // The ids and owner fit Id and facet fits 32 bits (the caller checks).
  void addOrErase(std::size_t owner, std::size_t facet, const std::size_t* ids, std::size_t count) {
    if (count > 4) {
      addOrEraseLarge(KxSkinFace(owner, facet, ids, count));
      return;
    }
    std::size_t k[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < count; ++i) k[i] = ids[i];
    KxSkinFace::sortKey(k, count);
    const Id k0 = static_cast<Id>(k[0]), k1 = static_cast<Id>(k[1]);
    const Id k2 = static_cast<Id>(k[2]), k3 = static_cast<Id>(k[3]);
    std::uint32_t* head = &m_heads[bucketOf(k[0])];
    std::uint32_t previous = kNone;
    for (std::uint32_t r = *head; r != kNone;) {
      Record& rec = record(r);
      if (rec.ids[0] == k0 && rec.ids[1] == k1 && rec.ids[2] == k2 && rec.ids[3] == k3) {
        if (previous == kNone) {
          *head = rec.next;
        } else {
          record(previous).next = rec.next;
        }
        rec.next = m_free;
        rec.owner = kFreeOwner;
        m_free = r;
        --m_size;
        return;
      }
      previous = r;
      r = rec.next;
    }
    const std::uint32_t r = acquire();
    Record& rec = record(r);
    rec.ids[0] = k0;
    rec.ids[1] = k1;
    rec.ids[2] = k2;
    rec.ids[3] = k3;
    rec.owner = static_cast<Id>(owner);
    rec.facet = static_cast<std::uint32_t>(facet);
    rec.next = *head;
    *head = r;
    ++m_size;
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
      face.id0 = rec.ids[0];
      face.id1 = rec.ids[1];
      face.id2 = rec.ids[2];
      face.id3 = rec.ids[3];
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
  // Records per block.
  static constexpr unsigned kBlockShift = 12;
  static constexpr std::uint32_t kBlockMask = (1u << kBlockShift) - 1;

  struct Record {
    Id ids[4];
    Id owner;
    std::uint32_t facet;
    std::uint32_t next;
  };

  Record& record(std::uint32_t r) { return m_blocks[r >> kBlockShift][r & kBlockMask]; }
  const Record& record(std::uint32_t r) const { return m_blocks[r >> kBlockShift][r & kBlockMask]; }

  // Any id is safe here: ids outside the node range (the 0 of an empty facet) fold in too.
  std::size_t bucketOf(std::size_t id0) const { return (id0 - m_firstId) & m_mask; }

  std::uint32_t acquire() {
    if (m_free != kNone) {
      const std::uint32_t r = m_free;
      m_free = record(r).next;
      return r;
    }
    if (m_numRecords >= kNone) throwTooManyFaces();
    if ((m_numRecords & kBlockMask) == 0 && (m_numRecords >> kBlockShift) == m_blocks.size()) {
      addBlock();
    }
    return static_cast<std::uint32_t>(m_numRecords++);
  }

  void addBlock();
  [[noreturn]] static void throwTooManyFaces();
  void addOrEraseLarge(const KxSkinFace& face);

  std::vector<std::uint32_t> m_heads = std::vector<std::uint32_t>(1, kNone);
  std::vector<std::unique_ptr<Record[]>> m_blocks;
  std::size_t m_numRecords = 0;
  std::uint32_t m_free = kNone;
  std::size_t m_size = 0;
  std::size_t m_firstId = 0;
  std::size_t m_mask = 0;
  std::unique_ptr<KxHashTableForSkin> m_large;
};

using KxSkinFaceTable = KxSkinFaceTableT<std::uint32_t>;
using KxSkinFaceTableWide = KxSkinFaceTableT<std::uint64_t>;

extern template class KxSkinFaceTableT<std::uint32_t>;
extern template class KxSkinFaceTableT<std::size_t>;
