// Cell boxes of unstructured volume meshes.
#include "probe/KxCellBboxUnstructuredI.h"

void KxCellBboxUnstructuredI::StorageManagerI::setCalculator(
    const KxCellBbox<std::size_t>::Calculator* calculator) {
  m_boxes.resize(m_topology->getNumCells(), KxBox3d::empty());
  const bool hasDead = m_topology->hasDeadCells();
  // The count is asked again at every step, but no id past the vector is ever written.
  for (std::size_t id = 0; id < m_topology->getNumCells() && id < m_boxes.size(); ++id) {
    if (hasDead && m_topology->isDead(id)) continue;
    calculator->computeBbox(id, m_boxes[id]);
  }
}

KxCellBboxUnstructuredI::KxCellBboxUnstructuredI(const KiVolumeMeshUnstructured& mesh,
                                                 bool cacheBoxes)
    : KxCellBbox<std::size_t>(cacheBoxes) {
  m_calculator = std::make_unique<CalculatorUnstructuredI>(mesh.getGeometry(), mesh.getTopology());
  if (cacheBoxes && !m_manager) m_manager = std::make_unique<StorageManagerI>(mesh.getTopology());
}
