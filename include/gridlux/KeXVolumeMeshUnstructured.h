// Extension interface of the library's unstructured volume result meshes.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KeXMeshUnstructured.h"
#include "gridlux/KiMesh.h"

/// An unstructured result volume mesh.
class GRIDLUX_API KeXVolumeMeshUnstructured : public KiVolumeMeshUnstructured,
                                              public virtual KeXMeshUnstructured {
 public:
  /// A new copy owned by the caller. @throw KiAbstractMethodError unless overridden.
  KeXVolumeMeshUnstructured* getNewClone() const override;
};
