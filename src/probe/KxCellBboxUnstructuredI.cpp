// Cell boxes of unstructured volume meshes.
#include "probe/KxCellBboxUnstructuredI.h"

void KxCellBboxUnstructuredI::StorageManagerI::setCalculator(
    const KxCellBbox<std::size_t>::Calculator* calculator) {
  const KiVolumeTopologyExplicitI& topology = *m_topology;
  // Asked once ahead of the walk: with no dead cells, the filter below accepts each id without
  // calling isDead.
  const bool hasDead = topology.hasDeadCells();
  store<CalculatorUnstructuredI>(
      calculator, topology.getNumCells(), KxParallel::IndexWalk(),
      [&](std::size_t id, std::size_t) { return !hasDead || !topology.isDead(id); });
}

KxCellBboxUnstructuredI::KxCellBboxUnstructuredI(const KiVolumeMeshUnstructured& mesh,
                                                 bool cacheBoxes)
    : KxCellBbox<std::size_t>(cacheBoxes) {
  // The calculator and the storage manager keep the topology's address, not a copy, so it must
  // outlive this object.
  m_calculator = std::make_unique<CalculatorUnstructuredI>(mesh.getGeometry(), mesh.getTopology());
  // A manager that is already set stays in place.
  if (cacheBoxes && !m_manager) m_manager = std::make_unique<StorageManagerI>(mesh.getTopology());
}
