// Explicit ijk views of structured and hexahedron-ijk topologies.
#include "structured/KxVolumeTopologyExplicitIjk.h"

KxVolumeTopologyExplicitIjk::KxVolumeTopologyExplicitIjk(const KiTopologyIjk& topology)
    : m_topology(topology) {}

// KiTopology is a virtual base, so this constructor has to pass other to it itself; left out, that
// base would be default-constructed instead of copied. The copy refers to the same wrapped
// topology as other, which must outlive both.
KxVolumeTopologyExplicitIjk::KxVolumeTopologyExplicitIjk(const KxVolumeTopologyExplicitIjk& other)
    : KiTopology(other),
      KiVolumeTopologyExplicitIjk(other),
      m_topology(other.m_topology),
      m_cells(other.m_cells) {}

const KiVolumeCell* KxVolumeTopologyExplicitIjk::getCell(std::size_t i, std::size_t j,
                                                         std::size_t k) const {
  // The ids go into the slot next to the cell object, which is where getLastNodeIds finds them.
  Cell& cell = m_cells.local();
  setCellNodes(m_topology.getNumCellsI(), m_topology.getNumCellsJ(), i, j, k, cell.nodeIds,
               cell.cell);
  return &cell.cell;
}

void KxVolumeTopologyExplicitIjk::setCellNodes(std::size_t ni, std::size_t nj, std::size_t i,
                                               std::size_t j, std::size_t k, std::size_t* n,
                                               KxHexahedronCellImplicit& cell) {
  // With ni = 2 and nj = 3, cell (1, 0, 1) has first = 1 + 3 * (0 + 1 * 4) = 13 and s = 12, giving
  // 13, 14, 17, 16 and, one layer up, 25, 26, 29, 28. The third corner comes before the fourth so
  // that each layer is walked round its edge.
  const std::size_t first = i + (ni + 1) * (j + k * (nj + 1));
  const std::size_t s = (ni + 1) * (nj + 1);
  n[0] = first;
  n[1] = first + 1;
  n[2] = first + ni + 2;
  n[3] = first + ni + 1;
  n[4] = first + s;
  n[5] = first + s + 1;
  n[6] = first + s + ni + 2;
  n[7] = first + s + ni + 1;
  cell.setNodeIds(n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7]);
}

std::size_t KxVolumeTopologyExplicitIjk::getEndNodeId() const {
  // One past the largest node id: 2 x 3 x 2 cells have 3 * 4 * 3 = 36 nodes, ids 0 to 35.
  return (m_topology.getNumCellsI() + 1) * (m_topology.getNumCellsJ() + 1) *
         (m_topology.getNumCellsK() + 1);
}

KxHexahedronTopologyExplicitIjk::KxHexahedronTopologyExplicitIjk(
    const KiHexahedronTopologyExplicitIjk& topology)
    : m_topology(topology) {}

KxHexahedronTopologyExplicitIjk::KxHexahedronTopologyExplicitIjk(
    const KxHexahedronTopologyExplicitIjk& other)
    : KiTopology(other),
      KiVolumeTopologyExplicitIjk(other),
      m_topology(other.m_topology),
      m_cells(other.m_cells) {}

const KxHexahedronCell* KxHexahedronTopologyExplicitIjk::getCell(std::size_t i, std::size_t j,
                                                                 std::size_t k) const {
  KxHexahedronCell& cell = m_cells.local();
  readCell(i, j, k, cell);
  return &cell;
}
