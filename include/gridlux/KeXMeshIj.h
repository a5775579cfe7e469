// Extension interfaces of the library's structured (two-index) result meshes.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KiGeometry.h"
#include "gridlux/KiMesh.h"
#include "gridlux/KiTopology.h"

/// Marks a structured result mesh of the library; adds no operation.
class GRIDLUX_API KeXMeshIj : public virtual KiMeshIj {};

/// The Ij topology of a structured result mesh; adds no operation.
class GRIDLUX_API KeXTopologyIj : public KiTopologyIj {};

/// A regular result surface.
class GRIDLUX_API KeXSurfaceMeshRegular : public KiSurfaceMeshRegular, public virtual KeXMeshIj {
 public:
  /// A new copy owned by the caller. @throw KiAbstractMethodError unless overridden.
  KeXSurfaceMeshRegular* getNewClone() const override;
};

/// The geometry of a regular result surface; adds no operation.
class GRIDLUX_API KeXGeometryRegular : public KiGeometryRegular {};

/// A rectilinear result surface.
class GRIDLUX_API KeXSurfaceMeshRectilinear : public KiSurfaceMeshRectilinear,
                                              public virtual KeXMeshIj {
 public:
  /// A new copy owned by the caller. @throw KiAbstractMethodError unless overridden.
  KeXSurfaceMeshRectilinear* getNewClone() const override;
};

/// The geometry of a rectilinear result surface; adds no operation.
class GRIDLUX_API KeXSurfaceGeometryRectilinear : public KiSurfaceGeometryRectilinear {};

/// A curvilinear result surface.
class GRIDLUX_API KeXSurfaceMeshCurvilinear : public KiSurfaceMeshCurvilinear,
                                              public virtual KeXMeshIj {
 public:
  /// A new copy owned by the caller. @throw KiAbstractMethodError unless overridden.
  KeXSurfaceMeshCurvilinear* getNewClone() const override;
};

/// The point grid of a curvilinear result surface; adds no operation.
class GRIDLUX_API KeXGeometryIj : public KiGeometryIj {};
