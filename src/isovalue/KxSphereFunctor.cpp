// Shape functor of a sphere.
#include "isovalue/KxSphereFunctor.h"

#include <cmath>
#include <limits>

#include "isovalue/KxShapeFunctorStart.h"

KxSphereFunctor::KxSphereFunctor()
    : m_center(randomStartVector()), m_radius(std::numeric_limits<double>::quiet_NaN()) {}

void KxSphereFunctor::setSphere(const KbVec3<double>& center, double radius) {
  if (center != m_center || radius != m_radius) {
    m_center = center;
    m_radius = radius;
    updateTimeStamp();
  }
}

double KxSphereFunctor::getValue(const KbVec3<double>& p) const {
  const double dx = p.x - m_center.x;
  const double dy = p.y - m_center.y;
  const double dz = p.z - m_center.z;
  return std::sqrt((dx * dx + dy * dy) + dz * dz) - m_radius;
}
