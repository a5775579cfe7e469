// Cell extraction of unstructured surface meshes and the surface factory.
#include "surface/KxCellExtractSurfaceUnstructured.h"

#include "framework/KxCellIterator.h"
#include "surface/KeXSurfaceCellBeforeTessellationFromSurface.h"

// Supplies the engine with surface cells: each chosen one is recorded as a topology and id pair,
// not split into facets. Serial filter requests arrive through appendAcceptedCells; parallel runs
// and id lists call appendCell directly. The factory's tessellator argument is ignored, and the
// engine gets null instead.
KiCellExtractUnstructured* KiCellExtractUnstructured::getNewInstance(
    const KiSurfaceMeshUnstructured& mesh, bool parallel, KiTessellator*) {
  return new KxCellExtractSurfaceUnstructured(mesh, parallel);
}

KxCellExtractSurfaceUnstructured::KxCellExtractSurfaceUnstructured(
    const KiSurfaceMeshUnstructured& mesh, bool parallel)
    : KxCellExtractUnstructured(mesh, nullptr, parallel), m_topology(&mesh.getTopology()) {}

void KxCellExtractSurfaceUnstructured::appendAcceptedCells(CellList& cells, double shrinkFactor,
                                                           const KiCellFilterI* cellFilter) {
  KxSurfaceCellFilterIterator it(*m_topology, cellFilter), last(*m_topology, cellFilter);
  last.toEnd();
  for (it.begin(); it != last; it.increment()) {
    appendCell(cells, static_cast<std::size_t>(it.getCurrent()), shrinkFactor);
  }
}

void KxCellExtractSurfaceUnstructured::appendCell(CellList& cells, std::size_t cellId, double) {
  const KiSurfaceCell* cell = m_topology->getCell(cellId);
  if (cell == nullptr) return;
  // Throws on a node id outside the range read by startCollection, before the previous result is
  // touched.
  checkNodeIds(cellId, *cell);
  cells.surfaceCells.emplace_back(*m_topology, cellId);
}
