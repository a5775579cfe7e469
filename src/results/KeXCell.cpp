// Defaults of the result-cell extension interfaces.
#include "gridlux/KeXCell.h"

#include "gridlux/KiAbstractMethodError.h"

// Makes the area, normal and length queries throw KiAbstractMethodError with their own signature
// as text, so a cell class without its own answer fails at the call.
double KeXSurfaceCell::getArea(const KiGeometryI*) const {
  throw KiAbstractMethodError("KeXSurfaceCell::getArea(const KiGeometryI* meshGeometry)");
}

KbVec3<double> KeXSurfaceCell::getNormal(const KiGeometryI*) const {
  throw KiAbstractMethodError("KeXSurfaceCell::getNormal(const KiGeometryI* meshGeometry)");
}

double KeXLineCell::getLength(const KiGeometryI*) const {
  throw KiAbstractMethodError("KeXLineCell::getLength(const KiGeometryI* meshGeometry)");
}
