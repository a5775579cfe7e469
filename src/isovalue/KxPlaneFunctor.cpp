// Shape functor of a plane.
#include "isovalue/KxPlaneFunctor.h"

#include <limits>

#include "isovalue/KxShapeFunctorStart.h"

KxPlaneFunctor::KxPlaneFunctor()
    : m_normal(randomStartVector()), m_distance(std::numeric_limits<double>::quiet_NaN()) {}

void KxPlaneFunctor::setPlane(const KbVec3<double>& normal, double distance) {
  if (normal != m_normal) {
    m_normal = normal;
    updateTimeStamp();
  }
  if (distance != m_distance) {
    m_distance = distance;
    updateTimeStamp();
  }
}

double KxPlaneFunctor::getValue(const KbVec3<double>& p) const {
  return valueAt(m_normal, m_distance, p);
}

void KxPlaneFunctor::getValues(const KbVec3<double>* points, std::size_t count,
                               double* values) const {
  const KbVec3<double> normal = m_normal;
  const double distance = m_distance;
  for (std::size_t n = 0; n < count; ++n) values[n] = valueAt(normal, distance, points[n]);
}
