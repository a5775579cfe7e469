// Default of the volume result-mesh extension interface.
#include "gridlux/KeXVolumeMeshUnstructured.h"

#include "gridlux/KiAbstractMethodError.h"

KeXVolumeMeshUnstructured* KeXVolumeMeshUnstructured::getNewClone() const {
  throw KiAbstractMethodError("KeXVolumeMeshUnstructured::getNewClone()");
}
