// Defaults and dumps of the geometry interfaces.
#include "gridlux/KiGeometry.h"

#include "gridlux/KiAbstractMethodError.h"

KbVec3<double> KiGeometry::getMin() const { throw KiAbstractMethodError("KiGeometry::getMin()"); }

KbVec3<double> KiGeometry::getMax() const { throw KiAbstractMethodError("KiGeometry::getMax()"); }

std::ostream& KiGeometry::toStream(std::ostream& os) const { return os; }

std::ostream& operator<<(std::ostream& os, const KiGeometry& g) { return g.toStream(os); }

std::ostream& KiGeometryRegular::toStream(std::ostream& os) const {
  os << "#KiGeometryRegular" << std::endl;
  os << "#Min :" << getMin() << std::endl;
  os << "#Max :" << getMax() << std::endl;
  return os;
}

KbVec3<double> KiSurfaceGeometryRectilinear::getNormal() const { return KbVec3<double>(0, 0, 1); }

double KiSurfaceGeometryRectilinear::getDistance() const { return 0.0; }
