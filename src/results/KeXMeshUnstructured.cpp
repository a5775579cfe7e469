// Defaults of the result-mesh extension interfaces.
#include "gridlux/KeXMeshUnstructured.h"

#include "gridlux/KiAbstractMethodError.h"

// Makes cloning through the unstructured surface and line mesh interfaces throw
// KiAbstractMethodError, so a concrete mesh must override getNewClone to be cloneable.
KeXSurfaceMeshUnstructured* KeXSurfaceMeshUnstructured::getNewClone() const {
  throw KiAbstractMethodError("KeXSurfaceMeshUnstructured::getNewClone()");
}

KeXLineMeshUnstructured* KeXLineMeshUnstructured::getNewClone() const {
  throw KiAbstractMethodError("KeXLineMeshUnstructured::getNewClone()");
}
