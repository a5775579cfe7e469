// Extension interfaces of the library's unstructured result meshes.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KiMesh.h"

/// Marks an unstructured result mesh of the library; adds no operation.
class GRIDLUX_API KeXMeshUnstructured : public virtual KiMeshUnstructured {};

/// An unstructured result surface.
class GRIDLUX_API KeXSurfaceMeshUnstructured : public KiSurfaceMeshUnstructured,
                                               public virtual KeXMeshUnstructured {
 public:
  /// A new copy owned by the caller. @throw KiAbstractMethodError unless overridden.
  KeXSurfaceMeshUnstructured* getNewClone() const override;
};

/// An unstructured result line mesh.
class GRIDLUX_API KeXLineMeshUnstructured : public KiLineMeshUnstructured,
                                            public virtual KeXMeshUnstructured {
 public:
  /// A new copy owned by the caller. @throw KiAbstractMethodError unless overridden.
  KeXLineMeshUnstructured* getNewClone() const override;
};
