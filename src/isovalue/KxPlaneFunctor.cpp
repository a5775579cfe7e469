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

namespace {

inline double planeValue(const KbVec3<double>& n, double distance, const KbVec3<double>& p) {
  return ((n.y * p.y + n.x * p.x) + n.z * p.z) - distance;
}

}  // namespace

double KxPlaneFunctor::getValue(const KbVec3<double>& p) const {
  return planeValue(m_normal, m_distance, p);
}

void KxPlaneFunctor::getValues(const KbVec3<double>* points, std::size_t count,
                               double* values) const {
  const KbVec3<double> normal = m_normal;
  const double distance = m_distance;
  for (std::size_t n = 0; n < count; ++n) values[n] = planeValue(normal, distance, points[n]);
}
