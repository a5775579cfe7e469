// Cell extraction of structured volume meshes and the structured volume factories.
#include "surface/KxCellExtractIjk.h"

#include <utility>

#include "structured/KxCellFilterIFromIjk.h"
#include "structured/KxDataSetIFromIjk.h"
#include "surface/KxCellExtractVolumeUnstructured.h"

// Extracts cells of a structured volume mesh through an unstructured engine that sees the mesh as
// a flat list of cells. The factories create the class for the mesh kind, which builds its view
// and passes it to the shared constructor. From there each call translates (i, j, k) cells,
// filters or data sets to single ids and lets m_inner do the work and keep the result. The mesh is
// borrowed for the extractor's whole life, and the view must be brought up to date before the
// engine reads cells from it.
KiCellExtractIjk* KiCellExtractIjk::getNewInstance(const KiVolumeMeshRegular& mesh, bool,
                                                   KiTessellator*) {
  return new KxCellExtractVolumeRegular(mesh);
}

KiCellExtractIjk* KiCellExtractIjk::getNewInstance(const KiVolumeMeshRectilinear& mesh, bool,
                                                   KiTessellator*) {
  return new KxCellExtractVolumeRectilinear(mesh);
}

KiCellExtractIjk* KiCellExtractIjk::getNewInstance(const KiVolumeMeshCurvilinear& mesh, bool,
                                                   KiTessellator*) {
  return new KxCellExtractVolumeCurvilinear(mesh);
}

// Takes over the view and lends it to the engine, which requires m_view to be declared ahead of
// m_inner. The tessellator is passed on as it comes; the three mesh classes below pass null.
KxCellExtractIjk::KxCellExtractIjk(const KiMeshIjk& mesh, const KiGeometry& geometry,
                                   std::unique_ptr<KxVolumeMeshUnstructuredFromMeshIjk> view,
                                   KiTessellator* tessellator)
    : m_mesh(&mesh),
      m_view(std::move(view)),
      m_inner(std::make_unique<KxCellExtractVolumeUnstructured>(*m_view, tessellator)) {
  m_viewChanges.watchMesh(&mesh.getTopology(), &geometry);
}

KxCellExtractIjk::~KxCellExtractIjk() {
  // The engine borrows the view.
  m_inner.reset();
  m_view.reset();
}

// Set twice on purpose: once for this extractor, once for the engine that runs the extraction.
void KxCellExtractIjk::setExtractorCallback(KiExtractorCallback* callback) {
  KxExtractor::setExtractorCallback(callback);
  m_inner->setExtractorCallback(callback);
}

void KxCellExtractIjk::refreshView() {
  // An unchanged mesh costs only this comparison. Recording before the update would lose the
  // change if the update threw, and later extractions would then read a stale view.
  if (m_viewChanges.classify() != KxChange::None) {
    m_view->update();
    m_viewChanges.record();
  }
}

const KiSurfaceMeshUnstructured& KxCellExtractIjk::extractCells(double shrinkFactor,
                                                                const KiCellFilterIjk* cellFilter) {
  // A factor that fails the check stops the call before the view or the last result is touched.
  KxCellExtractUnstructured::checkFactor(shrinkFactor);
  refreshView();
  if (cellFilter == nullptr) {
    m_inner->extractCells(shrinkFactor, nullptr);
  } else {
    const KiTopologyIjk& topology = m_mesh->getTopology();
    // Two counts are enough to split an id: i = id % ni, j = (id / ni) % nj and k = id / (ni *
    // nj). The number of layers is not needed.
    const KxCellFilterIFromIjk filter(*cellFilter, topology.getNumCellsI(),
                                      topology.getNumCellsJ());
    m_inner->extractCells(shrinkFactor, &filter);
  }
  return m_inner->getExtract();
}

// Builds the id list itself instead of using a filter adapter, since the indices are at hand.
// Cells outside the mesh are skipped without an error, duplicates are kept, and an empty list
// still reaches the engine.
const KiSurfaceMeshUnstructured& KxCellExtractIjk::extractCells(const std::vector<CellIjk>& cells,
                                                                double shrinkFactor,
                                                                const KiCellFilterIjk* cellFilter) {
  KxCellExtractUnstructured::checkFactor(shrinkFactor);
  refreshView();
  const KiTopologyIjk& topology = m_mesh->getTopology();
  const std::size_t ni = topology.getNumCellsI();
  const std::size_t nj = topology.getNumCellsJ();
  const std::size_t nk = topology.getNumCellsK();
  std::vector<std::size_t> ids;
  ids.reserve(cells.size());
  for (const CellIjk& c : cells) {
    // All three indices are tested, because one that is too large could still give a valid id:
    // with ni = 4, cell (4, 0, 0) would be read as (0, 1, 0).
    if (c.i >= ni || c.j >= nj || c.k >= nk) continue;
    if (cellFilter != nullptr && !cellFilter->acceptCell(c.i, c.j, c.k)) continue;
    // With ni = 5 and nj = 4, cell (3, 1, 2) becomes 3 + 5 * (1 + 4 * 2) = 48.
    ids.push_back(c.i + ni * (c.j + nj * c.k));
  }
  return m_inner->extractCells(ids, shrinkFactor, nullptr);
}

const KiScalardSetI& KxCellExtractIjk::extractScalarSet(const KiScalardSetIjk& scalarSet) {
  const KiTopologyIjk& topology = m_mesh->getTopology();
  // The adapter needs all three counts and ends with this call; the reference returned below is
  // the one the engine gives.
  const KxDataSetIFromIjk<double> set(scalarSet, topology.getNumCellsI(), topology.getNumCellsJ(),
                                      topology.getNumCellsK());
  return m_inner->extractScalarSet(set);
}

const KiVec3dSetI& KxCellExtractIjk::extractVec3Set(const KiVec3dSetIjk& vec3Set) {
  const KiTopologyIjk& topology = m_mesh->getTopology();
  const KxDataSetIFromIjk<KbVec3<double>> set(vec3Set, topology.getNumCellsI(),
                                              topology.getNumCellsJ(), topology.getNumCellsK());
  return m_inner->extractVec3Set(set);
}

const KiSurfaceMeshUnstructured& KxCellExtractIjk::getExtract() const {
  return m_inner->getExtract();
}

// Passes the mesh three times: to be kept, to have its geometry watched, and to build the view.
KxCellExtractVolumeRegular::KxCellExtractVolumeRegular(const KiVolumeMeshRegular& mesh)
    : KxCellExtractIjk(mesh, mesh.getGeometry(),
                       std::make_unique<KxVolumeMeshUnstructuredFromRegular>(mesh), nullptr) {}

KxCellExtractVolumeRectilinear::KxCellExtractVolumeRectilinear(const KiVolumeMeshRectilinear& mesh)
    : KxCellExtractIjk(mesh, mesh.getGeometry(),
                       std::make_unique<KxVolumeMeshUnstructuredFromRectilinear>(mesh), nullptr) {}

KxCellExtractVolumeCurvilinear::KxCellExtractVolumeCurvilinear(const KiVolumeMeshCurvilinear& mesh)
    : KxCellExtractIjk(mesh, mesh.getGeometry(),
                       std::make_unique<KxVolumeMeshUnstructuredFromCurvilinear>(mesh), nullptr) {}
