// One-id volume topology views of structured, hexahedron-ijk and unstructured-ijk topologies.
#include "structured/KxVolumeTopologyExplicitIFromIjk.h"

#include "framework/KxGridCounts.h"

namespace {

// Gives the cells of an (i, j, k) grid single ids. One-id calls split the id with the strides held
// by KxIToIjk and go on to the three-index calls. The base view serves implicit hexahedra, and the
// two derived views forward cells and node ranges to the application's topology. The strides
// change only in update, so it must be called after the grid is resized and before ids are used
// again.
constexpr const char* kWho = "volume topology view";

}  // namespace

KxVolumeTopologyExplicitIFromIjk::KxVolumeTopologyExplicitIFromIjk(const KiTopologyIjk& topology)
    : KxVolumeTopologyExplicitIjk(KxGridCounts::checked(kWho, topology)),
      KxIToIjk(topology.getNumCellsI(), topology.getNumCellsJ(), true) {}

void KxVolumeTopologyExplicitIFromIjk::update() {
  KxGridCounts::of(kWho, m_topology);
  // Only ni and nj are needed to split an id; nk is never stored here.
  KxIToIjk::update(m_topology.getNumCellsI(), m_topology.getNumCellsJ());
}

// With ni = 4 and nj = 3, id 17 is cell (1, 1, 1), since 1 + 4 * (1 + 3 * 1) = 17. The three-index
// call then reaches the derived view's own cells.
const KiVolumeCell* KxVolumeTopologyExplicitIFromIjk::getCell(std::size_t cellId) const {
  std::size_t i, j, k;
  getIjk(cellId, i, j, k);
  return getCell(i, j, k);
}

std::size_t KxVolumeTopologyExplicitIFromIjk::getEndNodeId() const {
  return KxVolumeTopologyExplicitIjk::getEndNodeId();
}

std::size_t KxVolumeTopologyExplicitIFromIjk::getBeginNodeId() const { return 0; }

std::size_t KxVolumeTopologyExplicitIFromIjk::getNumCells() const {
  // The layer size ni nj dates from the last update, but nk is read now: 2 layers of 12 cells give
  // 24.
  return m_topology.getNumCellsK() * getStrideK();
}

bool KxVolumeTopologyExplicitIFromIjk::isDead(std::size_t cellId) const {
  std::size_t i, j, k;
  getIjk(cellId, i, j, k);
  return m_topology.isDead(i, j, k);
}

// Names the cell by its single id, choosing between the two inherited interfaces.
std::string KxVolumeTopologyExplicitIFromIjk::getCellName(std::size_t cellId) const {
  return KiTopologyI::getCellName(cellId);
}

std::string KxVolumeTopologyExplicitIFromIjk::getNodeName(std::size_t nodeId) const {
  return KiTopologyI::getNodeName(nodeId);
}

std::ostream& KxVolumeTopologyExplicitIFromIjk::toStream(std::ostream& os) const {
  return KiVolumeTopologyExplicitI::toStream(os);
}

// The topology is handed on twice: the base uses it for counts and dead cells, m_hexahedra for
// cells and the node range.
KxVolumeTopologyExplicitIFromHexaIjk::KxVolumeTopologyExplicitIFromHexaIjk(
    const KiHexahedronTopologyExplicitIjk& topology)
    : KxVolumeTopologyExplicitIFromIjk(topology), m_hexahedra(topology) {}

const KiVolumeCell* KxVolumeTopologyExplicitIFromHexaIjk::getCell(std::size_t i, std::size_t j,
                                                                  std::size_t k) const {
  return m_hexahedra.getCell(i, j, k);
}

std::size_t KxVolumeTopologyExplicitIFromHexaIjk::getEndNodeId() const {
  return m_hexahedra.getEndNodeId();
}

KxVolumeTopologyExplicitIFromExplicitIjk::KxVolumeTopologyExplicitIFromExplicitIjk(
    const KiVolumeTopologyExplicitIjk& topology)
    : KxVolumeTopologyExplicitIFromIjk(topology), m_explicit(topology) {}

const KiVolumeCell* KxVolumeTopologyExplicitIFromExplicitIjk::getCell(std::size_t i, std::size_t j,
                                                                      std::size_t k) const {
  return m_explicit.getCell(i, j, k);
}

std::size_t KxVolumeTopologyExplicitIFromExplicitIjk::getEndNodeId() const {
  return m_explicit.getEndNodeId();
}

// Application node ids need not start at 0, unlike the implicit numbering of the base.
std::size_t KxVolumeTopologyExplicitIFromExplicitIjk::getBeginNodeId() const {
  return m_explicit.getBeginNodeId();
}
