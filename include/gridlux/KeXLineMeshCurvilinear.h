// Extension interface of the library's polyline results.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KeXMeshUnstructured.h"
#include "gridlux/KiMesh.h"

/// A polyline result of the library.
class GRIDLUX_API KeXLineMeshCurvilinear : public KiLineMeshCurvilinear,
                                           public virtual KeXMeshUnstructured {
 public:
  /// A new copy owned by the caller. @throw KiAbstractMethodError unless overridden.
  KeXLineMeshCurvilinear* getNewClone() const override;
};
