// An unstructured view of a structured or ijk volume mesh, kept up to date with the mesh.
#include "structured/KxMeshIjkViewKeeper.h"

#include <utility>

// Keeps an unstructured view of a borrowed volume mesh in step with that mesh and reports its cell
// counts. The public constructors build the view for their mesh kind and hand it here with the
// mesh's topology and geometry, which are then watched. Since the state is recorded at once,
// refresh leaves the view alone until one of the two changes.
KxMeshIjkViewKeeper::KxMeshIjkViewKeeper(const KiTopologyIjk& topology, const KiGeometry& geometry,
                                         std::unique_ptr<KxVolumeMeshUnstructuredFromMeshIjk> view)
    : m_topology(&topology), m_view(std::move(view)) {
  m_changes.watchMesh(&topology, &geometry);
  // The view reads the mesh as it is now.
  m_changes.record();
}

KxMeshIjkViewKeeper::KxMeshIjkViewKeeper(const KiVolumeMeshRegular& mesh)
    : KxMeshIjkViewKeeper(mesh.getTopology(), mesh.getGeometry(),
                          std::make_unique<KxVolumeMeshUnstructuredFromRegular>(mesh)) {}

KxMeshIjkViewKeeper::KxMeshIjkViewKeeper(const KiVolumeMeshRectilinear& mesh)
    : KxMeshIjkViewKeeper(mesh.getTopology(), mesh.getGeometry(),
                          std::make_unique<KxVolumeMeshUnstructuredFromRectilinear>(mesh)) {}

KxMeshIjkViewKeeper::KxMeshIjkViewKeeper(const KiVolumeMeshCurvilinear& mesh)
    : KxMeshIjkViewKeeper(mesh.getTopology(), mesh.getGeometry(),
                          std::make_unique<KxVolumeMeshUnstructuredFromCurvilinear>(mesh)) {}

KxMeshIjkViewKeeper::KxMeshIjkViewKeeper(const KiVolumeMeshUnstructuredIjk& mesh)
    : KxMeshIjkViewKeeper(mesh.getTopology(), mesh.getGeometry(),
                          std::make_unique<KxVolumeMeshUnstructuredFromUnstIjk>(mesh)) {}

// Shares its view class with the unstructured-ijk mesh; the mesh type selects the overload.
KxMeshIjkViewKeeper::KxMeshIjkViewKeeper(const KiVolumeMeshHexahedronIjk& mesh)
    : KxMeshIjkViewKeeper(mesh.getTopology(), mesh.getGeometry(),
                          std::make_unique<KxVolumeMeshUnstructuredFromUnstIjk>(mesh)) {}

KxMeshIjkViewKeeper::~KxMeshIjkViewKeeper() = default;

void KxMeshIjkViewKeeper::refresh(std::size_t& ni, std::size_t& nj, std::size_t& nk) {
  // The counts are read on each call, before the change test, so the caller gets them even when
  // the view needs no update.
  ni = m_topology->getNumCellsI();
  nj = m_topology->getNumCellsJ();
  nk = m_topology->getNumCellsK();
  if (m_changes.classify() != KxChange::None) {
    m_view->update();
    m_changes.record();
  }
}
