// An unstructured view of a structured surface mesh, kept up to date with the mesh.
#include "structured/KxMeshIjViewKeeper.h"

#include <utility>

// Keeps an unstructured view of a borrowed surface mesh in step with that mesh. The public
// constructors build the view for their mesh kind and hand it here, where topology and geometry
// are put under watch without recording their state, so the first refresh updates the view. Later
// refreshes update it only after a change.
KxMeshIjViewKeeper::KxMeshIjViewKeeper(const KiTopologyIj& topology, const KiGeometry& geometry,
                                       std::unique_ptr<KxSurfaceMeshUnstructuredFromMeshIj> view)
    : m_topology(&topology), m_view(std::move(view)) {
  m_changes.watchMesh(&topology, &geometry);
}

KxMeshIjViewKeeper::KxMeshIjViewKeeper(const KiSurfaceMeshRegular& mesh)
    : KxMeshIjViewKeeper(mesh.getTopology(), mesh.getGeometry(),
                         std::make_unique<KxSurfaceMeshUnstructuredFromRegular>(mesh)) {}

KxMeshIjViewKeeper::KxMeshIjViewKeeper(const KiSurfaceMeshRectilinear& mesh)
    : KxMeshIjViewKeeper(mesh.getTopology(), mesh.getGeometry(),
                         std::make_unique<KxSurfaceMeshUnstructuredFromRectilinear>(mesh)) {}

KxMeshIjViewKeeper::KxMeshIjViewKeeper(const KiSurfaceMeshCurvilinear& mesh)
    : KxMeshIjViewKeeper(mesh.getTopology(), mesh.getGeometry(),
                         std::make_unique<KxSurfaceMeshUnstructuredFromCurvilinear>(mesh)) {}

KxMeshIjViewKeeper::~KxMeshIjViewKeeper() = default;

void KxMeshIjViewKeeper::refresh() {
  if (m_changes.classify() != KxChange::None) {
    m_view->update();
    // Recorded only after update returns: if update throws, the change stays pending for the next
    // refresh.
    m_changes.record();
  }
}
