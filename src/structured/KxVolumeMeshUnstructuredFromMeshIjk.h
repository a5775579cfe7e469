// Structured, hexahedron-ijk and unstructured-ijk volume meshes seen as unstructured volume meshes.
#pragma once

#include <memory>

#include "gridlux/KiGeometry.h"
#include "gridlux/KiMesh.h"
#include "structured/KxGeometryIFromIjk.h"
#include "structured/KxVolumeTopologyExplicitIFromIjk.h"

// Pairs a one-id topology view with a one-id geometry view (none for the ijk meshes, which keep
// their own node numbering); both are owned, the application's mesh is borrowed. The views hold
// the counts of construction or of the last update, which the owner calls when the topology or
// geometry stamp changed. Const calls may come from several threads at once (cells are per
// thread); update from one thread between them.
class KxVolumeMeshUnstructuredFromMeshIjk : public KiVolumeMeshUnstructured {
 public:
  KxVolumeMeshUnstructuredFromMeshIjk(const KxVolumeMeshUnstructuredFromMeshIjk&) = delete;
  KxVolumeMeshUnstructuredFromMeshIjk& operator=(const KxVolumeMeshUnstructuredFromMeshIjk&) =
      delete;
  ~KxVolumeMeshUnstructuredFromMeshIjk() override;

  /// Re-reads the cell counts into the topology view, then into the geometry view.
  virtual void update();

  const KiGeometryI& getGeometry() const override;
  const KiVolumeTopologyExplicitI& getTopology() const override;

 protected:
  KxVolumeMeshUnstructuredFromMeshIjk(
      std::unique_ptr<KxGeometryIFromIjk> geometryView,
      std::unique_ptr<KxVolumeTopologyExplicitIFromIjk> topologyView);

  std::unique_ptr<KxGeometryIFromIjk> m_geometryView;
  std::unique_ptr<KxVolumeTopologyExplicitIFromIjk> m_topologyView;
};

// A regular volume mesh: grid coordinates and implicit hexahedra.
class KxVolumeMeshUnstructuredFromRegular : public KxVolumeMeshUnstructuredFromMeshIjk {
 public:
  explicit KxVolumeMeshUnstructuredFromRegular(const KiVolumeMeshRegular& mesh);
};

// A rectilinear volume mesh: axis-array coordinates and implicit hexahedra.
class KxVolumeMeshUnstructuredFromRectilinear : public KxVolumeMeshUnstructuredFromMeshIjk {
 public:
  explicit KxVolumeMeshUnstructuredFromRectilinear(const KiVolumeMeshRectilinear& mesh);
};

// A curvilinear volume mesh: the application's (i, j, k) coordinates and implicit hexahedra.
class KxVolumeMeshUnstructuredFromCurvilinear : public KxVolumeMeshUnstructuredFromMeshIjk {
 public:
  explicit KxVolumeMeshUnstructuredFromCurvilinear(const KiVolumeMeshCurvilinear& mesh);
};

// A hexahedron-ijk or unstructured-ijk mesh: the application's cells by one id over the geometry
// its getGeometry returned at construction, never asked again.
class KxVolumeMeshUnstructuredFromUnstIjk : public KxVolumeMeshUnstructuredFromMeshIjk {
 public:
  explicit KxVolumeMeshUnstructuredFromUnstIjk(const KiVolumeMeshHexahedronIjk& mesh);
  explicit KxVolumeMeshUnstructuredFromUnstIjk(const KiVolumeMeshUnstructuredIjk& mesh);

  const KiGeometryI& getGeometry() const override;

 private:
  const KiGeometryI* m_meshGeometry;
};
