// Defaults and dumps of the geometry interfaces.
#include "gridlux/KiGeometry.h"

#include <new>
#include <stdexcept>
#include <string>

#include "gridlux/KiAbstractMethodError.h"

// Gives geometries their defaults: bounds throw until a derived class provides them, the plain
// dump writes nothing, and a regular geometry dumps its bounds. Structured geometries also get a
// row reader built on single-point getCoord calls.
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

void KiGeometryIjk::getCoordRow(std::size_t i, std::size_t j, std::size_t k, int axis,
                                std::size_t count, KbVec3<double>* out) const {
  // Each point is made in place: the call returns straight into it, with no copy through a
  // temporary (whose reload stalls on store forwarding).
  using Point = KbVec3<double>;
  switch (axis) {
    case 0:
      // The caller provides room for count points at out. With axis 0, i = 2 and count = 3 the
      // points are those at i = 2, 3, 4; a count of 0 writes nothing.
      for (std::size_t n = 0; n < count; ++n) ::new (out + n) Point(getCoord(i + n, j, k));
      break;
    case 1:
      for (std::size_t n = 0; n < count; ++n) ::new (out + n) Point(getCoord(i, j + n, k));
      break;
    case 2:
      for (std::size_t n = 0; n < count; ++n) ::new (out + n) Point(getCoord(i, j, k + n));
      break;
    default:
      // Reached for a bad axis even when count is 0.
      throw std::invalid_argument("KiGeometryIjk::getCoordRow: axis " + std::to_string(axis) +
                                  " is not 0, 1 or 2");
  }
}

// Together with the distance of 0 below, this describes the plane z = 0.
KbVec3<double> KiSurfaceGeometryRectilinear::getNormal() const { return KbVec3<double>(0, 0, 1); }

double KiSurfaceGeometryRectilinear::getDistance() const { return 0.0; }
