// Shape functor of a sphere.
#include "isovalue/KxSphereFunctor.h"

#include <limits>

#include "isovalue/KxShapeFunctorStart.h"

// Measures the signed distance to a sphere, NaN until setSphere supplies a radius.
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
  // With centre (0, 0, 0) and radius 2, the point (3, 0, 4) gives 5 - 2 = 3.
  return (p - m_center).length() - m_radius;
}
