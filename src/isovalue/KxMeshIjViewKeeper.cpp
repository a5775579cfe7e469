// An unstructured view of a structured surface mesh, kept up to date with the mesh.
#include "isovalue/KxMeshIjViewKeeper.h"

#include <utility>

// Pairs an owned unstructured view with change stamps on the topology and geometry it is built
// from, so that refresh updates the view only when the stamps report a change. The keeper holds
// the topology by address and does not own it, so the topology must outlive the keeper.
KxMeshIjViewKeeper::KxMeshIjViewKeeper(const KiTopologyIj& topology, const KiGeometry& geometry,
                                       std::unique_ptr<KxSurfaceMeshUnstructuredFromMeshIj> view)
    : m_topology(&topology), m_stamps(&topology, &geometry), m_view(std::move(view)) {}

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
  if (m_stamps.isMeshChanged(nullptr)) {
    m_view->update();
    // Stamped only after the view's update has returned: if that update throws, the stamps are not
    // advanced here, so the change is not recorded as handled and a later refresh can try again.
    m_stamps.update(nullptr);
  }
}
