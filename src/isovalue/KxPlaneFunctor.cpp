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
  return ((m_normal.y * p.y + m_normal.x * p.x) + m_normal.z * p.z) - m_distance;
}

void KxPlaneFunctor::getValues(const KbVec3<double>* points, std::size_t n, double* values) const {
  const KbVec3<double> normal = m_normal;
  const double distance = m_distance;
  for (std::size_t i = 0; i < n; ++i) {
    const KbVec3<double>& p = points[i];
    values[i] = ((normal.y * p.y + normal.x * p.x) + normal.z * p.z) - distance;
  }
}
