// Structured, hexahedron-ijk and unstructured-ijk volume meshes seen as unstructured volume meshes.
#include "structured/KxVolumeMeshUnstructuredFromMeshIjk.h"

#include <utility>

#include "structured/KxGeometryIFromVolumeRectilinear.h"
#include "structured/KxGeometryIFromVolumeRegular.h"

// Presents a volume mesh through the one-id interface by pairing a topology view with a geometry
// view. Structured kinds start with both pointers null and fill them in their constructor bodies,
// while the ijk kinds pass a topology view here and leave the geometry view null, serving the
// mesh's own geometry instead. The update call refreshes the topology view and then, where there
// is one, the geometry view.
KxVolumeMeshUnstructuredFromMeshIjk::KxVolumeMeshUnstructuredFromMeshIjk(
    std::unique_ptr<KxGeometryIFromIjk> geometryView,
    std::unique_ptr<KxVolumeTopologyExplicitIFromIjk> topologyView)
    : m_geometryView(std::move(geometryView)), m_topologyView(std::move(topologyView)) {}

KxVolumeMeshUnstructuredFromMeshIjk::~KxVolumeMeshUnstructuredFromMeshIjk() = default;

void KxVolumeMeshUnstructuredFromMeshIjk::update() {
  m_topologyView->update();
  // Null for the ijk meshes, whose own geometry needs no counts from here.
  if (m_geometryView) {
    const KxVolumeTopologyExplicitIjk& ijk = *m_topologyView;
    m_geometryView->update(ijk.getNumCellsI(), ijk.getNumCellsJ(), ijk.getNumCellsK());
  }
}

// Needs a geometry view; the class for ijk meshes, which has none, overrides this.
const KiGeometryI& KxVolumeMeshUnstructuredFromMeshIjk::getGeometry() const {
  return *m_geometryView;
}

const KiVolumeTopologyExplicitI& KxVolumeMeshUnstructuredFromMeshIjk::getTopology() const {
  return *m_topologyView;
}

// Each constructor builds the geometry view first; the unique_ptr frees it if the application
// throws while the topology view is built.

KxVolumeMeshUnstructuredFromRegular::KxVolumeMeshUnstructuredFromRegular(
    const KiVolumeMeshRegular& mesh)
    : KxVolumeMeshUnstructuredFromMeshIjk(nullptr, nullptr) {
  const KiTopologyIjk& t = mesh.getTopology();
  // The counts come from the mesh's topology, as the topology view does not exist yet.
  m_geometryView = std::make_unique<KxGeometryIFromVolumeRegular>(
      mesh.getGeometry(), t.getNumCellsI(), t.getNumCellsJ(), t.getNumCellsK());
  m_topologyView = std::make_unique<KxVolumeTopologyExplicitIFromIjk>(t);
}

KxVolumeMeshUnstructuredFromRectilinear::KxVolumeMeshUnstructuredFromRectilinear(
    const KiVolumeMeshRectilinear& mesh)
    : KxVolumeMeshUnstructuredFromMeshIjk(nullptr, nullptr) {
  const KiTopologyIjk& t = mesh.getTopology();
  m_geometryView = std::make_unique<KxGeometryIFromVolumeRectilinear>(
      mesh.getGeometry(), t.getNumCellsI(), t.getNumCellsJ(), t.getNumCellsK());
  m_topologyView = std::make_unique<KxVolumeTopologyExplicitIFromIjk>(t);
}

KxVolumeMeshUnstructuredFromCurvilinear::KxVolumeMeshUnstructuredFromCurvilinear(
    const KiVolumeMeshCurvilinear& mesh)
    : KxVolumeMeshUnstructuredFromMeshIjk(nullptr, nullptr) {
  const KiTopologyIjk& t = mesh.getTopology();
  // The mesh already has (i, j, k) coordinates, so the base geometry view is used directly.
  m_geometryView = std::make_unique<KxGeometryIFromIjk>(mesh.getGeometry(), t.getNumCellsI(),
                                                        t.getNumCellsJ(), t.getNumCellsK());
  m_topologyView = std::make_unique<KxVolumeTopologyExplicitIFromIjk>(t);
}

// The topology view hands out the mesh's own hexahedra, whose node ids refer to the mesh's own
// geometry, so that geometry is kept as it is.
KxVolumeMeshUnstructuredFromUnstIjk::KxVolumeMeshUnstructuredFromUnstIjk(
    const KiVolumeMeshHexahedronIjk& mesh)
    : KxVolumeMeshUnstructuredFromMeshIjk(
          nullptr, std::make_unique<KxVolumeTopologyExplicitIFromHexaIjk>(mesh.getTopology())),
      m_meshGeometry(&mesh.getGeometry()) {}

// As for hexahedra, but the topology view also takes its first node id from the mesh.
KxVolumeMeshUnstructuredFromUnstIjk::KxVolumeMeshUnstructuredFromUnstIjk(
    const KiVolumeMeshUnstructuredIjk& mesh)
    : KxVolumeMeshUnstructuredFromMeshIjk(
          nullptr, std::make_unique<KxVolumeTopologyExplicitIFromExplicitIjk>(mesh.getTopology())),
      m_meshGeometry(&mesh.getGeometry()) {}

// Replaces the base version, which would dereference the null geometry view. The pointer is
// borrowed, so the geometry must outlive this object.
const KiGeometryI& KxVolumeMeshUnstructuredFromUnstIjk::getGeometry() const {
  return *m_meshGeometry;
}
