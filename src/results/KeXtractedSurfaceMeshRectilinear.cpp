// The rectilinear result surface.
#include "gridlux/KeXtractedSurfaceMeshRectilinear.h"

#include <cassert>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "framework/KxPlaneAxes.h"
#include "gridlux/KxTimeStamp.h"

namespace {

// Describes a flat surface by two lists of grid-line values, a normal and a distance, with no
// stored points. The normal decides which space axes the two lists and the distance belong to, and
// computeBox uses that mapping to build the bounds. The setters renew the stamp but do not compare
// the list lengths with the cell counts, so the caller keeps them in agreement.
double coordAt(const std::vector<double>& coords, std::size_t i, const char* axis) {
  assert(i < coords.size() && "KeXtractedSurfaceMeshRectilinear: grid line outside the array");
  if (i >= coords.size())
    throw std::out_of_range(std::string("KeXtractedSurfaceMeshRectilinear: ") + axis + "(" +
                            std::to_string(i) + ") outside the " + std::to_string(coords.size()) +
                            " values");
  return coords[i];
}

// Lowers lo and raises hi by strict comparisons, so NaN never becomes a bound.
void widen(double v, double& lo, double& hi) {
  // Two separate tests, since the first value has to replace both ends of an inverted range: 5
  // turns (big, -big) into (5, 5).
  if (lo > v) lo = v;
  if (v > hi) hi = v;
}

}  // namespace

KeXtractedSurfaceMeshRectilinear* KeXtractedSurfaceMeshRectilinear::getNewClone() const {
  return new KeXtractedSurfaceMeshRectilinear(*this);
}

double KeXtractedSurfaceMeshRectilinear::getX(std::size_t i) const {
  return coordAt(m_xCoords, i, "X");
}

double KeXtractedSurfaceMeshRectilinear::getY(std::size_t j) const {
  return coordAt(m_yCoords, j, "Y");
}

// If the normal maps the lists to axes 0 and 1 and the distance to axis 2, x values 1 and 4, y
// values 0 and 2 and distance 5 give (1,0,5) and (4,2,5). Whole lists are scanned, so the values
// need not be sorted. If either list is empty, the inverted box is returned.
void KeXtractedSurfaceMeshRectilinear::computeBox(KbVec3<double>& lo, KbVec3<double>& hi) const {
  const double big = std::numeric_limits<double>::max();
  lo = KbVec3<double>(big, big, big);
  hi = KbVec3<double>(-big, -big, -big);
  if (m_xCoords.empty() || m_yCoords.empty()) return;
  const KxPlaneAxes axes = KxPlaneAxes::fromNormal(m_normal);
  for (double x : m_xCoords) widen(x, lo[axes.xAxis], hi[axes.xAxis]);
  for (double y : m_yCoords) widen(y, lo[axes.yAxis], hi[axes.yAxis]);
  widen(m_distance, lo[axes.distanceAxis], hi[axes.distanceAxis]);
}

// The box is worked out anew on each call, with nothing cached, so no setter has to invalidate it;
// getMin and getMax each scan both lists.
KbVec3<double> KeXtractedSurfaceMeshRectilinear::getMin() const {
  KbVec3<double> lo, hi;
  computeBox(lo, hi);
  return lo;
}

KbVec3<double> KeXtractedSurfaceMeshRectilinear::getMax() const {
  KbVec3<double> lo, hi;
  computeBox(lo, hi);
  return hi;
}

// Taken by value and moved in, so a caller that moves its vector in avoids copying the values.
void KeXtractedSurfaceMeshRectilinear::setXCoords(std::vector<double> xCoords) {
  m_xCoords = std::move(xCoords);
  m_timeStamp = KxTimeStamp::getTimeStamp();
}

void KeXtractedSurfaceMeshRectilinear::setYCoords(std::vector<double> yCoords) {
  m_yCoords = std::move(yCoords);
  m_timeStamp = KxTimeStamp::getTimeStamp();
}

void KeXtractedSurfaceMeshRectilinear::setNormal(const KbVec3<double>& normal) {
  m_normal = normal;
  m_timeStamp = KxTimeStamp::getTimeStamp();
}

void KeXtractedSurfaceMeshRectilinear::setDistance(double distance) {
  m_distance = distance;
  m_timeStamp = KxTimeStamp::getTimeStamp();
}

// The normal, the distance and the cell counts stay as they were; only the lists, data sets and
// dead flags are reset. The base class renews the stamp.
void KeXtractedSurfaceMeshRectilinear::clear() {
  KeXtractedSurfaceMeshIj::clear();
  m_xCoords.clear();
  m_yCoords.clear();
}

std::ostream& KeXtractedSurfaceMeshRectilinear::toStream(std::ostream& os) const {
  os << "#KiSurfaceMeshRectilinear" << std::endl;
  KiTopologyIj::toStream(os);
  os << "#KiSurfaceGeometryRectilinear" << std::endl;
  os << "#normal : " << std::endl << m_normal << std::endl;
  os << "#distance : " << std::endl << m_distance << std::endl;
  for (std::size_t i = 0; i < m_xCoords.size(); ++i)
    os << "#X(" << i << ")=" << m_xCoords[i] << std::endl;
  for (std::size_t j = 0; j < m_yCoords.size(); ++j)
    os << "#Y(" << j << ")=" << m_yCoords[j] << std::endl;
  os << std::endl;
  return toStreamDataSets(os);
}
