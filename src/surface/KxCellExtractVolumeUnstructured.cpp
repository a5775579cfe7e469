// Cell extraction of unstructured volume meshes and the volume factory.
#include "surface/KxCellExtractVolumeUnstructured.h"

#include "framework/KxCellIterator.h"

KiCellExtractUnstructured* KiCellExtractUnstructured::getNewInstance(
    const KiVolumeMeshUnstructured& mesh, bool parallel, KiTessellator* tessellator) {
  return new KxCellExtractVolumeUnstructured(mesh, tessellator, parallel);
}

KxCellExtractVolumeUnstructured::KxCellExtractVolumeUnstructured(
    const KiVolumeMeshUnstructured& mesh, KiTessellator* tessellator, bool parallel)
    : KxCellExtractUnstructured(mesh, tessellator, parallel), m_topology(&mesh.getTopology()) {}

void KxCellExtractVolumeUnstructured::appendAcceptedCells(CellList& cells, double shrinkFactor,
                                                          const KiCellFilterI* cellFilter) {
  KxVolumeCellFilterIterator it(*m_topology, cellFilter), last(*m_topology, cellFilter);
  last.toEnd();
  for (it.begin(); it != last; it.increment()) {
    appendCell(cells, static_cast<std::size_t>(it.getCurrent()), shrinkFactor);
  }
}

void KxCellExtractVolumeUnstructured::appendCell(CellList& cells, std::size_t cellId, double) {
  const KiVolumeCell* cell = m_topology->getCell(cellId);
  if (cell == nullptr) return;
  checkNodeIds(cellId, *cell);
  const std::size_t numFacets = cell->getNumFacets();
  for (std::size_t facet = 0; facet < numFacets; ++facet) {
    const KeXCellFacetBeforeTessellation& added =
        cells.facets.emplace_back(*m_topology, *cell, cellId, facet);
    // A quadratic facet answers with the cell's nodes, checked above.
    const std::size_t* ids = added.getNodeIds();
    for (std::size_t i = 0; i < added.getNumNodeIds(); ++i) checkNodeId(cellId, ids[i]);
  }
}
