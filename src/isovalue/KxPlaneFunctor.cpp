// Shape functor of a plane.
#include "isovalue/KxPlaneFunctor.h"

#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "isovalue/KxShapeFunctorStart.h"

// Evaluates a plane's signed value n.P - distance at single points or over arrays, from a normal
// and distance that setPlane replaces. A new time stamp is taken only for a parameter that
// differs, so repeating the same finite plane leaves the stamp alone. Both evaluation paths follow
// valueAt's order of operations.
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
  // Local copies, because values also points to doubles and a store through it could otherwise
  // force the members to be reloaded in the loop.
  const KbVec3<double> normal = m_normal;
  const double distance = m_distance;
  std::size_t n = 0;
#if defined(__SSE2__)
  // Two points at a time, each lane doing valueAt's operations in valueAt's order, so every value
  // is the same bit for bit.
  static_assert(sizeof(KbVec3<double>) == 3 * sizeof(double), "points are packed coordinates");
  const auto* coords = reinterpret_cast<const double*>(points);
  const __m128d nx = _mm_set1_pd(normal.x);
  const __m128d ny = _mm_set1_pd(normal.y);
  const __m128d nz = _mm_set1_pd(normal.z);
  const __m128d d = _mm_set1_pd(distance);
  for (; n + 2 <= count; n += 2) {
    const double* p = coords + 3 * n;
    const __m128d xy = _mm_loadu_pd(p);
    const __m128d zx = _mm_loadu_pd(p + 2);
    const __m128d yz = _mm_loadu_pd(p + 4);
    // The loads hold (x0, y0), (z0, x1) and (y1, z1); the shuffles regroup them by axis as (x0,
    // x1), (y0, y1), (z0, z1).
    const __m128d x = _mm_shuffle_pd(xy, zx, 2);
    const __m128d y = _mm_shuffle_pd(xy, yz, 1);
    const __m128d z = _mm_shuffle_pd(zx, yz, 2);
    const __m128d value = _mm_sub_pd(
        _mm_add_pd(_mm_add_pd(_mm_mul_pd(ny, y), _mm_mul_pd(nx, x)), _mm_mul_pd(nz, z)), d);
    _mm_storeu_pd(values + n, value);
  }
#endif
  // Takes the odd last point, or all points without SSE2: with count 5, the pairs cover 0 to 3 and
  // this does 4.
  for (; n < count; ++n) values[n] = valueAt(normal, distance, points[n]);
}
