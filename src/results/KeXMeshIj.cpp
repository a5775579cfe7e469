// Defaults of the structured result-mesh extension interfaces.
#include "gridlux/KeXMeshIj.h"

#include "gridlux/KiAbstractMethodError.h"

// Makes cloning through the three structured surface mesh interfaces throw KiAbstractMethodError
// naming the interface, so a mesh class must supply its own getNewClone to be copied this way.
KeXSurfaceMeshRegular* KeXSurfaceMeshRegular::getNewClone() const {
  throw KiAbstractMethodError("KeXSurfaceMeshRegular::getNewClone()");
}

KeXSurfaceMeshRectilinear* KeXSurfaceMeshRectilinear::getNewClone() const {
  throw KiAbstractMethodError("KeXSurfaceMeshRectilinear::getNewClone()");
}

KeXSurfaceMeshCurvilinear* KeXSurfaceMeshCurvilinear::getNewClone() const {
  throw KiAbstractMethodError("KeXSurfaceMeshCurvilinear::getNewClone()");
}
