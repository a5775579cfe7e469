// Cell boxes of curvilinear and hexahedron-ijk meshes.
#include "probe/KxCellBboxIjk.h"

#include "framework/KxGridCounts.h"

KxCellBboxIjk::StorageManagerIjk::StorageManagerIjk(const KiTopologyIjk& topology)
    : m_topology(&topology) {}

void KxCellBboxIjk::StorageManagerIjk::setCalculator(
    const KxCellBbox<KxTriplet>::Calculator* calculator) {
  const std::size_t ni = m_topology->getNumCellsI();
  const std::size_t nj = m_topology->getNumCellsJ();
  const std::size_t nk = m_topology->getNumCellsK();
  KxGridCounts::of("cell octree", ni, nj, nk);
  m_ni = ni;
  m_nj = nj;
  m_nk = nk;
  m_boxes.resize(ni * nj * nk, KxBox3d::empty());
  const bool hasDead = m_topology->hasDeadCells();
  KxTriplet cell;
  std::size_t index = 0;
  for (std::size_t k = 0; k < nk; ++k) {
    for (std::size_t j = 0; j < nj; ++j) {
      for (std::size_t i = 0; i < ni; ++i, ++index) {
        if (hasDead && m_topology->isDead(i, j, k)) continue;
        cell.setValue(i, j, k);
        calculator->computeBbox(cell, m_boxes[index]);
      }
    }
  }
}

const KxBox3d& KxCellBboxIjk::StorageManagerIjk::storedBbox(const KxTriplet& id) const {
  const std::size_t i = id.getI(), j = id.getJ(), k = id.getK();
  if (i >= m_ni || j >= m_nj || k >= m_nk) return s_outside;
  return m_boxes[i + m_ni * (j + m_nj * k)];
}

KxCellBboxIjk::KxCellBboxIjk(const KiTopologyIjk& topology, bool cacheBoxes) {
  if (cacheBoxes && !m_manager) m_manager = std::make_unique<StorageManagerIjk>(topology);
}

KxCellBboxCurvilinear::KxCellBboxCurvilinear(const KiVolumeMeshCurvilinear& mesh, bool cacheBoxes)
    : KxCellBbox<KxTriplet>(cacheBoxes), KxCellBboxIjk(mesh.getTopology(), cacheBoxes) {
  m_calculator = std::make_unique<CalculatorCurvilinear>(mesh.getGeometry());
}

KxCellBboxHexaIjk::KxCellBboxHexaIjk(const KiVolumeMeshHexahedronIjk& mesh, bool cacheBoxes)
    : KxCellBbox<KxTriplet>(cacheBoxes), KxCellBboxIjk(mesh.getTopology(), cacheBoxes) {
  m_calculator = std::make_unique<CalculatorHexaIjk>(mesh.getGeometry(), mesh.getTopology());
}
