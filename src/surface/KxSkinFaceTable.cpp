// Sizing of the skin's working face table and its path for faces of more than four nodes.
#include "surface/KxSkinFaceTable.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

template <typename Id>
void KxSkinFaceTableT<Id>::reset(std::size_t numCells, const KxNodeIdRange& nodeIds) {
  const std::size_t expected = KxHashTableForSkin::getExpectedFaces(numCells);
  // Twice the faces expected, no more than the node ids can use, a power of two for the fold. The
  // runs of the smallest ids wrap around the table: only ids far apart, rarely live at once, share.
  const std::size_t wanted = std::max<std::size_t>(256, std::min(nodeIds.getSize(), 2 * expected));
  std::size_t count = 256;
  while (count < wanted) count *= 2;
  m_heads.assign(count, kNone);
  m_mask = count - 1;
  m_nodeIds = nodeIds;
  // The records of the last pass are kept for this one.
  m_numRecords = 0;
  m_free = kNone;
  m_size = 0;
  if (m_large) m_large->resetForCells(0);
}

template <typename Id>
void KxSkinFaceTableT<Id>::grow() {
  // Records are written before they are read: no initialisation; trivially copyable, so moved
  // by a copy of their bytes.
  const std::size_t capacity = m_capacity == 0 ? kFirstRecords : 2 * m_capacity;
  std::unique_ptr<Record[]> records(new Record[capacity]);
  if (m_numRecords != 0) std::memcpy(records.get(), m_records.get(), m_numRecords * sizeof(Record));
  m_records = std::move(records);
  m_capacity = capacity;
}

template <typename Id>
void KxSkinFaceTableT<Id>::throwTooManyFaces() {
  throw std::length_error("skin face table: more than 2^32 - 1 faces at once");
}

template <typename Id>
bool KxSkinFaceTableT<Id>::addOrEraseLarge(std::size_t owner, std::size_t facet,
                                           const std::size_t* ids, std::size_t count) {
  if (m_nodeIds.findOutside(ids, count) != count) return false;
  if (!m_large) {
    m_large = std::make_unique<KxHashTableForSkin>();
    m_large->resetForCells(0);
  }
  m_large->addOrErase(KxSkinFace(owner, facet, ids, count));
  return true;
}

template class KxSkinFaceTableT<std::uint32_t>;
template class KxSkinFaceTableT<std::uint64_t>;
