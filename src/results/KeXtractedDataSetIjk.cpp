// The result data sets on two and three indices that the library builds, instantiated once here.
#include "gridlux/KeXtractedDataSetIjk.h"
#include "gridlux/KeXtractedDataSetIj.h"

template class KeXtractedDataSetIj<double, double>;
template class KeXtractedDataSetIj<KbVec3<double>, KbVec3<double>>;
template class KeXtractedScalarSetIj<double>;
template class KeXtractedVec3SetIj<KbVec3<double>>;

template class KeXtractedDataSetIjk<double, double>;
template class KeXtractedDataSetIjk<KbVec3<double>, KbVec3<double>>;
template class KeXtractedDataSetIjk<int, double>;
template class KeXtractedScalarSetIjk<double>;
template class KeXtractedVec3SetIjk<KbVec3<double>>;
template class KeXtractedScalarSetIjk<int>;
