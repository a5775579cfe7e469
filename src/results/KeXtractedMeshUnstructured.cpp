// The data-set part of the library's unstructured result meshes, instantiated once here.
#include "gridlux/KeXtractedMeshUnstructured.h"

template class KeXtractedMeshUnstructured<double, KbVec3<double>>;
