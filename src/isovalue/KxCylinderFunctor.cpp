// Shape functor of an infinite cylinder.
#include "isovalue/KxCylinderFunctor.h"

#include <cmath>
#include <limits>

#include "isovalue/KxShapeFunctorStart.h"

namespace {

const double kTurnTolerance = 1e-6;

bool isZero(const KbVec3<double>& v) { return v.x == 0.0 && v.y == 0.0 && v.z == 0.0; }

bool hasNaN(const KbVec3<double>& v) {
  return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z);
}

// v divided by its length, (0,0,0) for a zero v. When the squared length under- or overflows
// (components beyond about 1e154 or below about 1e-154), v is first scaled by its largest
// component, so that such an axis is not taken for a zero one.
KbVec3<double> unitOf(const KbVec3<double>& v) {
  KbVec3<double> unit = v;
  const double length = unit.normalize();
  if (length == 0.0 || std::isinf(length)) {
    const double largest = std::fmax(std::fabs(v.x), std::fmax(std::fabs(v.y), std::fabs(v.z)));
    if (largest > 0.0 && std::isfinite(largest)) {
      unit = v / largest;
      unit.normalize();
    }
  }
  return unit;
}

}  // namespace

KxCylinderFunctor::KxCylinderFunctor()
    : m_center(randomStartVector()),
      m_axis(0.0, 0.0, 0.0),
      m_radius(std::numeric_limits<double>::quiet_NaN()) {}

bool KxCylinderFunctor::isAxisTurned(const KbVec3<double>& axis) const {
  // A NaN on either side turns. Every test below is false against a stored NaN axis: without
  // this, that axis and its empty slice would stay until the centre or the radius changed.
  if (hasNaN(axis) || hasNaN(m_axis)) return true;
  if (axis.cross(m_axis).sqrLength() > kTurnTolerance) return true;
  if (isZero(axis) != isZero(m_axis)) return true;
  return unitOf(axis).cross(m_axis).sqrLength() > kTurnTolerance;
}

void KxCylinderFunctor::setCylinder(const KbVec3<double>& center, const KbVec3<double>& axis,
                                    double radius) {
  if (center != m_center || isAxisTurned(axis) || radius != m_radius) {
    m_center = center;
    m_axis = unitOf(axis);
    m_radius = radius;
    updateTimeStamp();
  }
}

double KxCylinderFunctor::getValue(const KbVec3<double>& p) const {
  const double dx = p.x - m_center.x;
  const double dy = p.y - m_center.y;
  const double dz = p.z - m_center.z;
  const double t = (dy * m_axis.y + dx * m_axis.x) + dz * m_axis.z;
  const double qx = t * m_axis.x - dx;
  const double qy = t * m_axis.y - dy;
  const double qz = t * m_axis.z - dz;
  return std::sqrt((qy * qy + qx * qx) + qz * qz) - m_radius;
}
