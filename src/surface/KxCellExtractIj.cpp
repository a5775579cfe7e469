// Cell extraction of structured surface meshes and the structured surface factories.
#include "surface/KxCellExtractIj.h"

#include <cstddef>
#include <utility>

#include "structured/KxCellFilterIFromIj.h"
#include "structured/KxDataSetIFromIj.h"
#include "surface/KxCellExtractSurfaceUnstructured.h"

// Extracts cells of a structured surface mesh by handing the work to an unstructured engine on a
// view of that mesh. Cells, filters and data sets addressed by (i, j) are translated to single
// cell ids on the way in, and results are returned straight from the engine. The factories choose
// the class by mesh kind, ignoring the flag and the tessellator, and its constructor supplies the
// matching view. The mesh is kept by pointer and has to outlive the extractor.
KiCellExtractIj* KiCellExtractIj::getNewInstance(const KiSurfaceMeshRegular& mesh, bool,
                                                 KiTessellator*) {
  return new KxCellExtractSurfaceRegular(mesh);
}

KiCellExtractIj* KiCellExtractIj::getNewInstance(const KiSurfaceMeshRectilinear& mesh, bool,
                                                 KiTessellator*) {
  return new KxCellExtractSurfaceRectilinear(mesh);
}

KiCellExtractIj* KiCellExtractIj::getNewInstance(const KiSurfaceMeshCurvilinear& mesh, bool,
                                                 KiTessellator*) {
  return new KxCellExtractSurfaceCurvilinear(mesh);
}

// The engine is built on *m_view, so m_view has to be declared before m_inner in the class:
// members are initialized in declaration order. The topology and the geometry are both watched, as
// a change in either makes the view stale.
KxCellExtractIj::KxCellExtractIj(const KiMeshIj& mesh, const KiGeometry& geometry,
                                 std::unique_ptr<KxSurfaceMeshUnstructuredFromMeshIj> view)
    : m_mesh(&mesh),
      m_view(std::move(view)),
      m_inner(std::make_unique<KxCellExtractSurfaceUnstructured>(*m_view)) {
  m_viewChanges.watchMesh(&mesh.getTopology(), &geometry);
}

KxCellExtractIj::~KxCellExtractIj() {
  // The engine borrows the view.
  m_inner.reset();
  m_view.reset();
}

// The engine does the extracting, so it needs the callback as well as the base class.
void KxCellExtractIj::setExtractorCallback(KiExtractorCallback* callback) {
  KxExtractor::setExtractorCallback(callback);
  m_inner->setExtractorCallback(callback);
}

// Updates the view only when a watched part of the mesh has changed. The change is recorded after
// the update, so that an update that throws is tried again at the next extraction.
void KxCellExtractIj::refreshView() {
  if (m_viewChanges.classify() != KxChange::None) {
    m_view->update();
    m_viewChanges.record();
  }
}

const KiSurfaceMeshUnstructured& KxCellExtractIj::extractCells(double shrinkFactor,
                                                               const KiCellFilterIj* cellFilter) {
  KxCellExtractUnstructured::checkFactor(shrinkFactor);
  refreshView();
  if (cellFilter == nullptr) {
    m_inner->extractCells(shrinkFactor, nullptr);
  } else {
    // An id splits into i = id % ni and j = id / ni, so the row length is the only count the
    // adapter needs. It lives on the stack for this one call.
    const KxCellFilterIFromIj filter(*cellFilter, m_mesh->getTopology().getNumCellsI());
    m_inner->extractCells(shrinkFactor, &filter);
  }
  return m_inner->getExtract();
}

const KiSurfaceMeshUnstructured& KxCellExtractIj::extractCells(const std::vector<CellIj>& cells,
                                                               double shrinkFactor,
                                                               const KiCellFilterIj* cellFilter) {
  KxCellExtractUnstructured::checkFactor(shrinkFactor);
  refreshView();
  const KiTopologyIj& topology = m_mesh->getTopology();
  const std::size_t ni = topology.getNumCellsI();
  const std::size_t nj = topology.getNumCellsJ();
  std::vector<std::size_t> ids;
  ids.reserve(cells.size());
  for (const CellIj& c : cells) {
    // The range test comes before the filter, which is therefore never asked about a cell outside
    // the mesh. Without it, i = ni would pass as the first cell of the next row.
    if (c.i >= ni || c.j >= nj) continue;
    if (cellFilter != nullptr && !cellFilter->acceptCell(c.i, c.j)) continue;
    ids.push_back(c.i + ni * c.j);
  }
  // Null, because the filter has already thinned the list.
  return m_inner->extractCells(ids, shrinkFactor, nullptr);
}

// Wraps the set for the engine with the present cell counts. The view is not refreshed here; only
// the two extractCells do that.
const KiScalardSetI& KxCellExtractIj::extractScalarSet(const KiScalardSetIj& scalarSet) {
  const KiTopologyIj& topology = m_mesh->getTopology();
  const KxDataSetIFromIj<double> set(scalarSet, topology.getNumCellsI(), topology.getNumCellsJ());
  return m_inner->extractScalarSet(set);
}

const KiVec3dSetI& KxCellExtractIj::extractVec3Set(const KiVec3dSetIj& vec3Set) {
  const KiTopologyIj& topology = m_mesh->getTopology();
  const KxDataSetIFromIj<KbVec3<double>> set(vec3Set, topology.getNumCellsI(),
                                             topology.getNumCellsJ());
  return m_inner->extractVec3Set(set);
}

const KiSurfaceMeshUnstructured& KxCellExtractIj::getExtract() const {
  return m_inner->getExtract();
}

// The view is made in the argument list and moved into the base, which owns it from then on.
KxCellExtractSurfaceRegular::KxCellExtractSurfaceRegular(const KiSurfaceMeshRegular& mesh)
    : KxCellExtractIj(mesh, mesh.getGeometry(),
                      std::make_unique<KxSurfaceMeshUnstructuredFromRegular>(mesh)) {}

KxCellExtractSurfaceRectilinear::KxCellExtractSurfaceRectilinear(
    const KiSurfaceMeshRectilinear& mesh)
    : KxCellExtractIj(mesh, mesh.getGeometry(),
                      std::make_unique<KxSurfaceMeshUnstructuredFromRectilinear>(mesh)) {}

KxCellExtractSurfaceCurvilinear::KxCellExtractSurfaceCurvilinear(
    const KiSurfaceMeshCurvilinear& mesh)
    : KxCellExtractIj(mesh, mesh.getGeometry(),
                      std::make_unique<KxSurfaceMeshUnstructuredFromCurvilinear>(mesh)) {}
