// Isosurfaces of regular, rectilinear and curvilinear volume meshes.
#include "isovalue/KxIsosurfExtractIjk.h"

#include "structured/KxDataSetIFromIjk.h"

// The parallel flag goes to the inner extractor, whose parallel result is the serial one; the
// tessellator is ignored: the result is the polygons before tessellation.

KiIsosurfExtractIjk* KiIsosurfExtractIjk::getNewInstance(const KiVolumeMeshRegular& mesh,
                                                         bool parallel, KiTessellator*) {
  return new KxIsosurfExtractRegular(mesh, parallel);
}

KiIsosurfExtractIjk* KiIsosurfExtractIjk::getNewInstance(const KiVolumeMeshCurvilinear& mesh,
                                                         bool parallel, KiTessellator*) {
  return new KxIsosurfExtractCurvilinear(mesh, parallel);
}

KiIsosurfExtractIjk* KiIsosurfExtractIjk::getNewInstance(const KiVolumeMeshRectilinear& mesh,
                                                         bool parallel, KiTessellator*) {
  return new KxIsosurfExtractRectilinear(mesh, parallel);
}

KxIsosurfExtractGrid::KxIsosurfExtractGrid(const KiVolumeMeshUnstructured& view,
                                           const KiTopologyIjk& grid, bool parallel)
    : KxIsosurfExtractUnstructured(view, parallel, nullptr),
      m_viewTopology(view.getTopology()),
      m_grid(grid) {}

KxIsosurfExtractGrid::~KxIsosurfExtractGrid() = default;

double KxIsosurfExtractGrid::findCrossingCells(double isovalue, const KiScalardSetI& scalarSet,
                                               const KiCellFilterI* cellFilter) {
  m_gridValues = nullptr;
  const auto* view = dynamic_cast<const KxDataSetIFromIjk<double>*>(&scalarSet);
  if (cellFilter != nullptr || view == nullptr || scalarSet.getBinding() != KiDataSet::PER_NODE) {
    return KxIsosurfExtractUnstructured::findCrossingCells(isovalue, scalarSet, cellFilter);
  }
  const std::size_t ni = m_grid.getNumCellsI();
  const std::size_t nj = m_grid.getNumCellsJ();
  const std::size_t nk = m_grid.getNumCellsK();
  if (!m_cutter.accepts(ni, nj, nk)) {
    return KxIsosurfExtractUnstructured::findCrossingCells(isovalue, scalarSet, cellFilter);
  }
  // Every node id of the grid's cells is in range: there is no bad cell to look for.
  std::size_t numNodes = 0;
  const double level = computeSigns(isovalue, scalarSet, numNodes);
  m_gridValues = &view->getIjkSet();
  m_ni = ni;
  m_nj = nj;
  m_nk = nk;
  return level;
}

void KxIsosurfExtractGrid::buildIsosurface(double level, const KiScalardSetI& scalarSet) {
  if (m_gridValues == nullptr) {
    KxIsosurfExtractUnstructured::buildIsosurface(level, scalarSet);
    return;
  }
  const KiScalardSetIjk& values = *m_gridValues;
  m_gridValues = nullptr;
  // The cutter replaces the edges and polygons in place, reusing their storage: no reset.
  m_cutter.cut(editMeshBeforeTessellation(), m_viewTopology, m_ni, m_nj, m_nk, getSignWords(),
               values, level, runsInParallel());
}
