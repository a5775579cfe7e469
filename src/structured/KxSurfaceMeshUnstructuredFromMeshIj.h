// Regular, rectilinear and curvilinear surface meshes seen as unstructured surface meshes.
#pragma once

#include <memory>

#include "gridlux/KiGeometry.h"
#include "gridlux/KiMesh.h"
#include "structured/KxGeometryIFromIj.h"
#include "structured/KxSurfaceTopologyExplicitIFromIj.h"

// An embedded quadrangle topology view and an owned one-id geometry view over a borrowed ij
// mesh. Both hold the counts of construction or of the last update, which the owner calls when
// the topology or geometry stamp changed. Const calls may come from several threads at once
// (cells are per thread); update from one thread between them.
class KxSurfaceMeshUnstructuredFromMeshIj : public KiSurfaceMeshUnstructured {
 public:
  KxSurfaceMeshUnstructuredFromMeshIj(const KxSurfaceMeshUnstructuredFromMeshIj&) = delete;
  KxSurfaceMeshUnstructuredFromMeshIj& operator=(const KxSurfaceMeshUnstructuredFromMeshIj&) =
      delete;
  ~KxSurfaceMeshUnstructuredFromMeshIj() override;

  /// Re-reads the cell counts into the topology view, then hands them to the geometry view.
  virtual void update();

  const KiGeometryI& getGeometry() const override;
  const KiSurfaceTopologyExplicitI& getTopology() const override;

 protected:
  explicit KxSurfaceMeshUnstructuredFromMeshIj(const KiMeshIj& mesh);

  std::unique_ptr<KxGeometryIFromIj> m_geometryView;
  KxSurfaceTopologyExplicitIFromIj m_topologyView;
};

// A regular surface mesh: plane steps over the flat box, implicit quadrangles.
class KxSurfaceMeshUnstructuredFromRegular : public KxSurfaceMeshUnstructuredFromMeshIj {
 public:
  explicit KxSurfaceMeshUnstructuredFromRegular(const KiSurfaceMeshRegular& mesh);
};

// A rectilinear plane mesh: axis arrays laid out by the plane normal, implicit quadrangles.
class KxSurfaceMeshUnstructuredFromRectilinear : public KxSurfaceMeshUnstructuredFromMeshIj {
 public:
  explicit KxSurfaceMeshUnstructuredFromRectilinear(const KiSurfaceMeshRectilinear& mesh);
};

// A curvilinear surface mesh: the application's (i, j) coordinates, implicit quadrangles.
class KxSurfaceMeshUnstructuredFromCurvilinear : public KxSurfaceMeshUnstructuredFromMeshIj {
 public:
  explicit KxSurfaceMeshUnstructuredFromCurvilinear(const KiSurfaceMeshCurvilinear& mesh);
};
