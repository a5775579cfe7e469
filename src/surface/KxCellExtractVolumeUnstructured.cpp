// Cell extraction of unstructured volume meshes and the volume factory.
#include "surface/KxCellExtractVolumeUnstructured.h"

#include <algorithm>
#include <vector>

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
  // Sized for the cell, in case it writes its facet triangulation by index; only the count
  // matters here. One buffer per thread, as the collection may run on several.
  thread_local std::vector<std::size_t> triangles, ids;
  const std::size_t numNodes = cell->getNumNodes();
  const std::size_t room = std::max<std::size_t>(24, 6 * numNodes);
  if (triangles.size() < room) triangles.resize(room);
  const std::size_t numFacets = cell->getNumFacets();
  for (std::size_t facet = 0; facet < numFacets; ++facet) {
    const std::size_t numTriangles = cell->getSubTriangleNodesIndex(facet, triangles);
    if (numTriangles != 0) {
      // A split facet lists the cell's own nodes, checked above.
      cells.allWhole = false;
      cells.polygons.ids += 3 * numTriangles;
      cells.polygons.polygons += numTriangles;
      continue;
    }
    ids.clear();
    cell->appendNodesIndexOfFacet(facet, ids);
    for (std::size_t id : ids) checkNodeId(cellId, id);
    // A facet without ids stands for the whole cell.
    cells.polygons.ids += ids.empty() ? numNodes : ids.size();
    ++cells.polygons.polygons;
  }
  cells.volumeCells.push_back(cellId);
  cells.numFacets += numFacets;
}
