// Cells of a vertex-hexahedron-ijk mesh with a cache of two slabs.
#include "structured/KxHexahedronIjkCellSet.h"

#include <stdexcept>

#include "gridlux/KxTimeStamp.h"

// Walks the cells of a hexahedron mesh while keeping fetched corners in a ring of slots owned by
// the set. The set's begin and end position its master iterator, which sizes the ring, and return
// copies of it. Reading the current cell or a forward neighbour goes through slotCell, which calls
// fillCell only when the slot is stale, and each increment releases the slot left behind.
KxHexahedronIjkCellIterator::KxHexahedronIjkCellIterator(KxHexahedronIjkCellSet& set)
    : m_set(&set), m_ring(&set.m_ring) {}

KxHexahedronIjkCellIterator::KxHexahedronIjkCellIterator(const KxHexahedronIjkCellIterator& other)
    : m_strideI(other.m_strideI),
      m_strideJ(other.m_strideJ),
      m_strideK(other.m_strideK),
      m_triplet(other.m_triplet ? other.m_triplet->clone() : nullptr),
      m_set(other.m_set),
      m_ring(other.m_ring),
      m_ringIndex(other.m_ringIndex) {}

KxHexahedronIjkCellIterator& KxHexahedronIjkCellIterator::operator=(
    const KxHexahedronIjkCellIterator& other) {
  if (this == &other) return *this;
  // Cloned before the other members are written, so a clone that throws leaves this iterator
  // unchanged.
  m_triplet.reset(other.m_triplet ? other.m_triplet->clone() : nullptr);
  m_strideI = other.m_strideI;
  m_strideJ = other.m_strideJ;
  m_strideK = other.m_strideK;
  m_set = other.m_set;
  m_ring = other.m_ring;
  m_ringIndex = other.m_ringIndex;
  return *this;
}

KxHexahedronIjkCellIterator::~KxHexahedronIjkCellIterator() = default;

void KxHexahedronIjkCellIterator::rebuild() {
  const std::size_t ni = m_set->getNumCellsI(), nj = m_set->getNumCellsJ(),
                    nk = m_set->getNumCellsK();
  // An empty ring forces a rebuild even for equal extents, since clearRing may have freed it.
  if (m_triplet && m_triplet->getExtentI() == ni && m_triplet->getExtentJ() == nj &&
      m_triplet->getExtentK() == nk && !m_ring->empty())
    return;
  std::size_t ringSize;
  // The largest extent becomes the outermost loop, which keeps a slab, and so the ring, smallest:
  // 100 x 10 x 20 cells need 2 * 10 * 20 = 400 slots. Ties go to I, then to K. Each stride is the
  // distance in walk order between neighbours along that axis.
  if (ni >= nj && ni >= nk) {
    m_triplet = std::make_unique<KxTripletIjk>(ni, nj, nk);
    m_strideI = nj * nk;
    m_strideJ = nk;
    m_strideK = 1;
    ringSize = 2 * nj * nk;
  } else if (nk >= nj) {
    m_triplet = std::make_unique<KxTripletKji>(ni, nj, nk);
    m_strideI = 1;
    m_strideJ = ni;
    m_strideK = ni * nj;
    ringSize = 2 * ni * nj;
  } else {
    m_triplet = std::make_unique<KxTripletJki>(ni, nj, nk);
    m_strideI = 1;
    m_strideJ = ni * nk;
    m_strideK = ni;
    ringSize = 2 * ni * nk;
  }
  KxHexahedronIjkCellSlot fresh;
  fresh.cell = m_set->m_cell;
  // resize keeps the slots already there, with their valid flags; begin clears those flags before
  // a walk.
  m_ring->resize(ringSize, fresh);
}

void KxHexahedronIjkCellIterator::begin() {
  rebuild();
  for (KxHexahedronIjkCellSlot& slot : *m_ring) slot.valid = false;
  m_ringIndex = 0;
  if (m_ring->empty()) {
    // An extent of 0: nothing to walk.
    m_triplet->toEnd();
  } else {
    m_triplet->toBegin();
  }
}

void KxHexahedronIjkCellIterator::end() {
  rebuild();
  m_triplet->toEnd();
}

bool KxHexahedronIjkCellIterator::operator!=(const KxHexahedronIjkCellIterator& other) const {
  // Two iterators without a position are equal; one with and one without differ.
  if (!m_triplet || !other.m_triplet) return m_triplet != other.m_triplet;
  return *m_triplet != *other.m_triplet;
}

KxHexahedronIjkCell& KxHexahedronIjkCellIterator::slotCell(std::size_t index, std::size_t i,
                                                           std::size_t j, std::size_t k) const {
  // A slot does not record which cell it holds, so the ring serves one walk at a time. With 4 x 3
  // x 2 cells the ring has 12 slots, and cell (2, 0, 0), twelfth after the first, uses slot 0
  // again.
  KxHexahedronIjkCellSlot& slot = (*m_ring)[index % m_ring->size()];
  if (!slot.valid) {
    m_set->fillCell(i, j, k, slot.cell);
    slot.valid = true;
  }
  return slot.cell;
}

const KxHexahedronIjkCell& KxHexahedronIjkCellIterator::operator*() const {
  // The ring is also empty when an extent is 0 or after clearRing.
  if (!m_triplet || m_ring->empty())
    throw std::logic_error("KxHexahedronIjkCellIterator: no current cell");
  return slotCell(m_ringIndex, m_triplet->getI(), m_triplet->getJ(), m_triplet->getK());
}

const KxHexahedronIjkCell* KxHexahedronIjkCellIterator::getNeighbour(bool di, bool dj,
                                                                     bool dk) const {
  if (!m_triplet || m_ring->empty()) return nullptr;
  std::size_t i = m_triplet->getI(), j = m_triplet->getJ(), k = m_triplet->getK();
  // The index may run past the ring's end; slotCell wraps it. Forward neighbours lie less than two
  // slabs ahead, so they never share a slot with the current cell: for 4 x 3 x 2 cells the
  // farthest is 6 + 2 + 1 = 9 of 12.
  std::size_t index = m_ringIndex;
  if (di) {
    ++i;
    index += m_strideI;
  }
  if (dj) {
    ++j;
    index += m_strideJ;
  }
  if (dk) {
    ++k;
    index += m_strideK;
  }
  // The walk's own extents: the ring was laid out for them.
  if (i >= m_triplet->getExtentI() || j >= m_triplet->getExtentJ() || k >= m_triplet->getExtentK())
    return nullptr;
  return &slotCell(index, i, j, k);
}

KxHexahedronIjkCellIterator& KxHexahedronIjkCellIterator::operator++() {
  if (!m_triplet) return *this;
  // The slot must go stale now, because it next serves the cell two slabs ahead, which would
  // otherwise be returned with the old corners.
  if (!m_ring->empty()) {
    (*m_ring)[m_ringIndex % m_ring->size()].valid = false;
    if (++m_ringIndex >= m_ring->size()) m_ringIndex = 0;
  }
  ++*m_triplet;
  return *this;
}

// The master keeps the addresses of this set and its ring, so the set must outlive its iterators.
// The mesh's topology and geometry must outlive the set.
KxHexahedronIjkCellSet::KxHexahedronIjkCellSet(const KiVolumeMeshVertexHexahedronIjk& mesh)
    : m_topology(mesh.getTopology()),
      m_geometry(mesh.getGeometry()),
      m_topologyStamp(m_topology.getTimeStamp()),
      m_geometryStamp(m_geometry.getTimeStamp()),
      m_stamp(KxTimeStamp::getTimeStamp()),
      m_master(*this) {}

KxHexahedronIjkCellSet::~KxHexahedronIjkCellSet() = default;

const KxHexahedronIjkCell& KxHexahedronIjkCellSet::getCell(std::size_t i, std::size_t j,
                                                           std::size_t k) {
  // Bypasses the ring and overwrites the cell returned by the previous call.
  fillCell(i, j, k, m_cell);
  return m_cell;
}

void KxHexahedronIjkCellSet::fillCell(std::size_t i, std::size_t j, std::size_t k,
                                      KxHexahedronIjkCell& cell) const {
  KbVec3<double>* c = cell.corners;
  m_geometry.getCellCoords(i, j, k, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
}

KxHexahedronIjkCellIterator KxHexahedronIjkCellSet::begin() {
  // The copy owns its position, so a later end, which moves the master, does not disturb a running
  // walk.
  m_master.begin();
  return m_master;
}

KxHexahedronIjkCellIterator KxHexahedronIjkCellSet::end() {
  m_master.end();
  return m_master;
}

// Swapping with an empty vector releases the memory, which clear would keep as capacity.
// References and pointers to cached cells become invalid.
void KxHexahedronIjkCellSet::clearRing() { std::vector<KxHexahedronIjkCellSlot>().swap(m_ring); }
