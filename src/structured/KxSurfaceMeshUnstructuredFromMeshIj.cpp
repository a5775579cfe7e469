// Regular, rectilinear and curvilinear surface meshes seen as unstructured surface meshes.
#include "structured/KxSurfaceMeshUnstructuredFromMeshIj.h"

#include "structured/KxGeometryIFromSurfaceRectilinear.h"
#include "structured/KxGeometryIFromSurfaceRegular.h"

// Presents a structured surface mesh through the one-id interface by pairing a topology view with
// a geometry view. This constructor sets only the topology view; each derived constructor then
// creates the geometry view for its mesh kind, which getGeometry and update dereference without a
// null test.
KxSurfaceMeshUnstructuredFromMeshIj::KxSurfaceMeshUnstructuredFromMeshIj(const KiMeshIj& mesh)
    : m_topologyView(mesh.getTopology()) {}

KxSurfaceMeshUnstructuredFromMeshIj::~KxSurfaceMeshUnstructuredFromMeshIj() = default;

void KxSurfaceMeshUnstructuredFromMeshIj::update() {
  // Topology first: the next line passes on the counts this call has just read.
  m_topologyView.update();
  m_geometryView->update(m_topologyView.getNumCellsI(), m_topologyView.getNumCellsJ());
}

const KiGeometryI& KxSurfaceMeshUnstructuredFromMeshIj::getGeometry() const {
  return *m_geometryView;
}

const KiSurfaceTopologyExplicitI& KxSurfaceMeshUnstructuredFromMeshIj::getTopology() const {
  return m_topologyView;
}

KxSurfaceMeshUnstructuredFromRegular::KxSurfaceMeshUnstructuredFromRegular(
    const KiSurfaceMeshRegular& mesh)
    : KxSurfaceMeshUnstructuredFromMeshIj(mesh) {
  // Built in the body because the counts come from the topology view, which the base constructor
  // has filled by now.
  m_geometryView = std::make_unique<KxGeometryIFromSurfaceRegular>(
      mesh.getGeometry(), m_topologyView.getNumCellsI(), m_topologyView.getNumCellsJ());
}

KxSurfaceMeshUnstructuredFromRectilinear::KxSurfaceMeshUnstructuredFromRectilinear(
    const KiSurfaceMeshRectilinear& mesh)
    : KxSurfaceMeshUnstructuredFromMeshIj(mesh) {
  m_geometryView = std::make_unique<KxGeometryIFromSurfaceRectilinear>(
      mesh.getGeometry(), m_topologyView.getNumCellsI(), m_topologyView.getNumCellsJ());
}

KxSurfaceMeshUnstructuredFromCurvilinear::KxSurfaceMeshUnstructuredFromCurvilinear(
    const KiSurfaceMeshCurvilinear& mesh)
    : KxSurfaceMeshUnstructuredFromMeshIj(mesh) {
  // The mesh already has (i, j) coordinates, so the base geometry view serves without a
  // specialised class.
  m_geometryView = std::make_unique<KxGeometryIFromIj>(
      mesh.getGeometry(), m_topologyView.getNumCellsI(), m_topologyView.getNumCellsJ());
}
