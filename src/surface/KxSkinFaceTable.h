// Working face table of the skin's face pass: a face met a second time leaves the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/KxNodeIdRange.h"
#include "surface/KxHashTableForSkin.h"
#include "surface/KxSkinFace.h"

// Chains hang off the face's smallest node id (relative to the topology's first id, folded into a
// power-of-two bucket count sized from the cells), so the buckets a pass touches move with the
// node ids of its cells and the live part of the table stays in cache; neighbours meet on a
// bucket read shortly before. Faces of up to four nodes are compact trivially copyable records
// in one array, reused latest freed first; larger faces go to a KxHashTableForSkin of their own.
// Which equal occurrence stays follows KxHashTableForSkin: a face met an odd number of times
// stays as its last occurrence, one met an even number of times leaves. The order of the faces
// left is not the skin's order: callers sort them.
class KxSkinFaceTable {
 public:
  KxSkinFaceTable() = default;
  KxSkinFaceTable(const KxSkinFaceTable&) = delete;
  KxSkinFaceTable& operator=(const KxSkinFaceTable&) = delete;

  // Empties the table and sizes it for the faces of numCells cells naming ids of nodeIds.
  void reset(std::size_t numCells, const KxNodeIdRange& nodeIds);

  // Adds facet `facet` of cell `owner`, node ids ids[0, count), or removes the stored equal face.
  void addOrErase(std::size_t owner, std::size_t facet, const std::size_t* ids, std::size_t count) {
    if (count > 4) {
      addOrEraseLarge(KxSkinFace(owner, facet, ids, count));
      return;
    }
    std::size_t k[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < count; ++i) k[i] = ids[i];
    KxSkinFace::sortKey(k, count);
    std::uint32_t* head = &m_heads[bucketOf(k[0])];
    std::uint32_t previous = kNone;
    for (std::uint32_t r = *head; r != kNone; r = m_records[r].next) {
      const Record& rec = m_records[r];
      if (rec.ids[0] == k[0] && rec.ids[1] == k[1] && rec.ids[2] == k[2] && rec.ids[3] == k[3]) {
        if (previous == kNone) {
          *head = rec.next;
        } else {
          m_records[previous].next = rec.next;
        }
        m_records[r].next = m_free;
        m_records[r].owner = kFreeOwner;
        m_free = r;
        --m_size;
        return;
      }
      previous = r;
    }
    const std::uint32_t r = acquire();
    Record& rec = m_records[r];
    for (int i = 0; i < 4; ++i) rec.ids[i] = k[i];
    rec.owner = owner;
    rec.facet = facet;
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
    for (const Record& rec : m_records) {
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
  static constexpr std::size_t kFreeOwner = static_cast<std::size_t>(-1);

  struct Record {
    std::size_t ids[4];
    std::size_t owner;
    std::size_t facet;
    std::uint32_t next;
  };

  // Any id is safe here: ids outside the node range (the 0 of an empty facet) fold in too.
  std::size_t bucketOf(std::size_t id0) const { return (id0 - m_firstId) & m_mask; }

  std::uint32_t acquire() {
    if (m_free != kNone) {
      const std::uint32_t r = m_free;
      m_free = m_records[r].next;
      return r;
    }
    if (m_records.size() >= kNone) throwTooManyFaces();
    m_records.emplace_back();
    return static_cast<std::uint32_t>(m_records.size() - 1);
  }

  [[noreturn]] static void throwTooManyFaces();
  void addOrEraseLarge(const KxSkinFace& face);

  std::vector<std::uint32_t> m_heads = std::vector<std::uint32_t>(1, kNone);
  std::vector<Record> m_records;
  std::uint32_t m_free = kNone;
  std::size_t m_size = 0;
  std::size_t m_firstId = 0;
  std::size_t m_mask = 0;
  std::unique_ptr<KxHashTableForSkin> m_large;
};
