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
  // Until the store succeeds no box is kept, and every id is outside.
  m_ni = m_nj = m_nk = 0;
  const KiTopologyIjk& topology = *m_topology;
  const bool hasDead = topology.hasDeadCells();
  store<KxCellBboxCurvilinear::CalculatorCurvilinear, KxCellBboxHexaIjk::CalculatorHexaIjk>(
      calculator, ni * nj * nk, KxParallel::IjkWalk{ni, nj},
      [&](std::size_t, const KxParallel::IjkWalk::At& at) {
        return !hasDead || !topology.isDead(at.i, at.j, at.k);
      });
  m_ni = ni;
  m_nj = nj;
  m_nk = nk;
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
