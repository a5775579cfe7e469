// The data-set part of the library's structured result meshes, instantiated once here.
#include "gridlux/KeXtractedMeshIj.h"

template class KeXtractedMeshIj<double, KbVec3<double>>;
