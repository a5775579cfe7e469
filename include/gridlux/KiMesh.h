// Mesh interfaces: one geometry tied to one topology.
#pragma once

#include <ostream>

#include "gridlux/Export.h"
#include "gridlux/KiGeometry.h"
#include "gridlux/KiTopology.h"

/// Root of the mesh family.
class GRIDLUX_API KiMesh {
 public:
  KiMesh() = default;
  KiMesh(const KiMesh&) = default;
  KiMesh& operator=(const KiMesh&) { return *this; }
  virtual ~KiMesh() = default;

  friend GRIDLUX_API std::ostream& operator<<(std::ostream& os, const KiMesh& m);

 protected:
  virtual std::ostream& toStream(std::ostream& os) const = 0;
};

/// A mesh whose nodes are addressed by one id.
class GRIDLUX_API KiMeshUnstructured : public virtual KiMesh {
 public:
  virtual const KiGeometryI& getGeometry() const = 0;
};

/// A mesh of explicit cells on one index.
class GRIDLUX_API KiMeshUnstructuredI : public virtual KiMeshUnstructured {
 public:
  virtual const KiTopologyExplicitI& getTopology() const = 0;
};

/// A mesh whose cells are addressed by (i, j).
class GRIDLUX_API KiMeshIj : public virtual KiMesh {
 public:
  virtual const KiTopologyIj& getTopology() const = 0;
};

/// A mesh whose cells are addressed by (i, j, k).
class GRIDLUX_API KiMeshIjk : public virtual KiMesh {
 public:
  virtual const KiTopologyIjk& getTopology() const = 0;

 protected:
  std::ostream& toStream(std::ostream& os) const override;
};

/// A mesh on a regular grid.
class GRIDLUX_API KiMeshRegular : public virtual KiMesh {
 public:
  virtual const KiGeometryRegular& getGeometry() const = 0;
};

/// Unstructured mesh of surface cells.
class GRIDLUX_API KiSurfaceMeshUnstructured : public virtual KiMeshUnstructuredI {
 public:
  /// A new copy owned by the caller. @throw KiAbstractMethodError unless overridden.
  virtual KiSurfaceMeshUnstructured* getNewClone() const;
  const KiSurfaceTopologyExplicitI& getTopology() const override = 0;

 protected:
  std::ostream& toStream(std::ostream& os) const override;
};

/// Unstructured mesh of volume cells.
class GRIDLUX_API KiVolumeMeshUnstructured : public virtual KiMeshUnstructuredI {
 public:
  /// A new copy owned by the caller. @throw KiAbstractMethodError unless overridden.
  virtual KiVolumeMeshUnstructured* getNewClone() const;
  const KiVolumeTopologyExplicitI& getTopology() const override = 0;

 protected:
  std::ostream& toStream(std::ostream& os) const override;
};

/// Unstructured mesh of line cells.
class GRIDLUX_API KiLineMeshUnstructured : public virtual KiMeshUnstructuredI {
 public:
  /// A new copy owned by the caller. @throw KiAbstractMethodError unless overridden.
  virtual KiLineMeshUnstructured* getNewClone() const;
  const KiLineTopologyExplicitI& getTopology() const override = 0;

 protected:
  std::ostream& toStream(std::ostream& os) const override;
};

/// Explicit volume cells addressed by (i, j, k) over nodes addressed by one id.
class GRIDLUX_API KiVolumeMeshUnstructuredIjk : public virtual KiMeshUnstructured,
                                                public virtual KiMeshIjk {
 public:
  /// A new copy owned by the caller. @throw KiAbstractMethodError unless overridden.
  virtual KiVolumeMeshUnstructuredIjk* getNewClone() const;
  const KiVolumeTopologyExplicitIjk& getTopology() const override = 0;

 protected:
  std::ostream& toStream(std::ostream& os) const override;
};

/// Regular surface grid.
class GRIDLUX_API KiSurfaceMeshRegular : public virtual KiMeshIj, public virtual KiMeshRegular {
 public:
  /// A new copy owned by the caller. @throw KiAbstractMethodError unless overridden.
  virtual KiSurfaceMeshRegular* getNewClone() const;

 protected:
  std::ostream& toStream(std::ostream& os) const override;
};

/// Rectilinear surface grid.
class GRIDLUX_API KiSurfaceMeshRectilinear : public virtual KiMeshIj {
 public:
  virtual const KiSurfaceGeometryRectilinear& getGeometry() const = 0;
  /// A new copy owned by the caller. @throw KiAbstractMethodError unless overridden.
  virtual KiSurfaceMeshRectilinear* getNewClone() const;

 protected:
  std::ostream& toStream(std::ostream& os) const override;
};

/// Curvilinear surface grid.
class GRIDLUX_API KiSurfaceMeshCurvilinear : public virtual KiMeshIj {
 public:
  virtual const KiGeometryIj& getGeometry() const = 0;
  /// A new copy owned by the caller. @throw KiAbstractMethodError unless overridden.
  virtual KiSurfaceMeshCurvilinear* getNewClone() const;

 protected:
  std::ostream& toStream(std::ostream& os) const override;
};

/// Polyline: n cells over n + 1 nodes.
class GRIDLUX_API KiLineMeshCurvilinear : public virtual KiMeshUnstructured {
 public:
  virtual const KiTopologyI& getTopology() const = 0;
  /// A new copy owned by the caller. @throw KiAbstractMethodError unless overridden.
  virtual KiLineMeshCurvilinear* getNewClone() const;

 protected:
  std::ostream& toStream(std::ostream& os) const override;
};

/// Regular volume grid.
class GRIDLUX_API KiVolumeMeshRegular : public virtual KiMeshIjk, public virtual KiMeshRegular {};

/// Rectilinear volume grid.
class GRIDLUX_API KiVolumeMeshRectilinear : public virtual KiMeshIjk {
 public:
  virtual const KiGeometryRectilinear& getGeometry() const = 0;
};

/// Curvilinear volume grid.
class GRIDLUX_API KiVolumeMeshCurvilinear : public virtual KiMeshIjk {
 public:
  virtual const KiGeometryIjk& getGeometry() const = 0;
};

/// Hexahedra addressed by (i, j, k) through their node ids, over nodes addressed by one id.
class GRIDLUX_API KiVolumeMeshHexahedronIjk : public virtual KiMeshUnstructured,
                                              public virtual KiMeshIjk {
 public:
  const KiHexahedronTopologyExplicitIjk& getTopology() const override = 0;
};

/// Hexahedra addressed by (i, j, k), each giving its own eight corner coordinates.
class GRIDLUX_API KiVolumeMeshVertexHexahedronIjk : public virtual KiMeshIjk {
 public:
  virtual const KiGeometryHexahedronIjk& getGeometry() const = 0;
};
