// The result data sets on one index that the library itself builds, instantiated once here.
#include "gridlux/KeXtractedDataSetI.h"

template class KeXtractedDataSet<double, double>;
template class KeXtractedDataSet<KbVec3<double>, KbVec3<double>>;
template class KeXtractedScalarSet<double>;
template class KeXtractedVec3Set<KbVec3<double>>;
template class KeXtractedDataSetI<double, double>;
template class KeXtractedDataSetI<KbVec3<double>, KbVec3<double>>;
template class KeXtractedScalarSetI<double>;
template class KeXtractedVec3SetI<KbVec3<double>>;

// Integer sets (node and cell ids), read as doubles.
template class KeXtractedDataSet<int, double>;
template class KeXtractedScalarSet<int>;
template class KeXtractedDataSetI<int, double>;
template class KeXtractedScalarSetI<int>;
