// One-id surface topology view of a structured surface topology.
#include "structured/KxSurfaceTopologyExplicitIFromIj.h"

#include "framework/KxGridCounts.h"

namespace {

// Numbers the cells and nodes of an (i, j) grid with single ids and builds its quadrangles on
// request. One-id calls split the id into (i, j) with the stored stride ni, then work as the
// two-index calls do. Counts are cached until update, while dead flags are asked of the wrapped
// topology each time.
constexpr const char* kWho = "surface topology view";

}  // namespace

KxSurfaceTopologyExplicitIFromIj::KxSurfaceTopologyExplicitIFromIj(const KiTopologyIj& topology)
    : KxIToIj(KxGridCounts::checked(kWho, topology).getNumCellsI(), true),
      m_numCellsJ(topology.getNumCellsJ()),
      m_topology(topology) {}

// The copy wraps the same topology and has its own per-thread cells, so a cell pointer from one
// view is not refilled by the other.
KxSurfaceTopologyExplicitIFromIj::KxSurfaceTopologyExplicitIFromIj(
    const KxSurfaceTopologyExplicitIFromIj& other)
    : KiTopology(other),
      KiTopologyI(other),
      KiSurfaceTopologyExplicitI(other),
      KiTopologyIj(other),
      KxIToIj(other),
      m_numCellsJ(other.m_numCellsJ),
      m_topology(other.m_topology),
      m_cells(other.m_cells) {}

void KxSurfaceTopologyExplicitIFromIj::update() {
  KxGridCounts::of(kWho, m_topology);
  KxIToIj::update(m_topology.getNumCellsI());
  m_numCellsJ = m_topology.getNumCellsJ();
}

const KiSurfaceCell* KxSurfaceTopologyExplicitIFromIj::getCell(std::size_t cellId) const {
  std::size_t i, j;
  getIj(cellId, i, j);
  return getCell(i, j);
}

const KiSurfaceCell* KxSurfaceTopologyExplicitIFromIj::getCell(std::size_t i, std::size_t j) const {
  const std::size_t ni = getStride();
  // A row has ni + 1 nodes. With ni = 3, cell (1, 2) gives first = 1 + 2 * 4 = 9 and nodes 9, 10,
  // 14, 13, in order around the quadrangle.
  const std::size_t first = i + j * (ni + 1);
  KxQuadrangleCellImplicit& cell = m_cells.local();
  cell.setNodeIds(first, first + 1, first + ni + 2, first + ni + 1);
  return &cell;
}

// One past the last node id: ni = 3 and nj = 2 give 4 * 3 = 12, for ids 0 to 11.
std::size_t KxSurfaceTopologyExplicitIFromIj::getEndNodeId() const {
  return (getStride() + 1) * (m_numCellsJ + 1);
}

std::size_t KxSurfaceTopologyExplicitIFromIj::getNumCells() const {
  return getStride() * m_numCellsJ;
}

bool KxSurfaceTopologyExplicitIFromIj::isDead(std::size_t i, std::size_t j) const {
  return m_topology.isDead(i, j);
}

bool KxSurfaceTopologyExplicitIFromIj::isDead(std::size_t cellId) const {
  std::size_t i, j;
  getIj(cellId, i, j);
  return m_topology.isDead(i, j);
}

std::ostream& KxSurfaceTopologyExplicitIFromIj::toStream(std::ostream& os) const {
  return KiSurfaceTopologyExplicitI::toStream(os);
}
