// Axis-aligned box of doubles with inclusive bounds, as the cell octree stores cell extents.
#pragma once

#include <cfloat>
#include <cstddef>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gridlux/KbVec3.h"

struct KxBox3d {
  // Minimum x, y, z then maximum x, y, z.
  double v[6];

  // The value of a box that was never computed.
  static KxBox3d empty() { return {{32767.0, 32767.0, 32767.0, -32768.0, -32768.0, -32768.0}}; }
  // The start of a box grown from points: holds no point until the first one is added.
  static KxBox3d inverted() { return {{DBL_MAX, DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX, -DBL_MAX}}; }

  void extend(const KbVec3<double>& p) {
    for (int a = 0; a < 3; ++a) {
      if (p[a] < v[a]) v[a] = p[a];
      if (p[a] > v[a + 3]) v[a + 3] = p[a];
    }
  }

  // extend over points[0, count) in order, the bounds held in locals meanwhile; each select is a
  // minimum or maximum instruction that keeps the bound when the coordinate is NaN, as extend does.
  void extend(const KbVec3<double>* points, std::size_t count) {
#if defined(__SSE2__)
    // The bounds are read and written as the pairs (0, 1), (2, 3) and (4, 5), as the compact box
    // and the quantiser read them right after: a load spanning two stores waits until both reach
    // the cache. x and y as a pair: min(p, bound) keeps its second operand, the bound, for NaN.
    const __m128d v23 = _mm_loadu_pd(v + 2), v45 = _mm_loadu_pd(v + 4);
    __m128d loXY = _mm_loadu_pd(v), loZ = v23;
    __m128d hiXY = _mm_shuffle_pd(v23, v45, 1), hiZ = _mm_unpackhi_pd(v45, v45);
    for (std::size_t n = 0; n < count; ++n) {
      const __m128d xy = _mm_loadu_pd(&points[n].x), z = _mm_load_sd(&points[n].z);
      loXY = _mm_min_pd(xy, loXY);
      hiXY = _mm_max_pd(xy, hiXY);
      loZ = _mm_min_sd(z, loZ);
      hiZ = _mm_max_sd(z, hiZ);
    }
    _mm_storeu_pd(v, loXY);
    _mm_storeu_pd(v + 2, _mm_unpacklo_pd(loZ, hiXY));
    _mm_storeu_pd(v + 4, _mm_shuffle_pd(hiXY, hiZ, 1));
#else
    double x0 = v[0], y0 = v[1], z0 = v[2], x1 = v[3], y1 = v[4], z1 = v[5];
    for (std::size_t n = 0; n < count; ++n) {
      const KbVec3<double>& p = points[n];
      x0 = p.x < x0 ? p.x : x0;
      y0 = p.y < y0 ? p.y : y0;
      z0 = p.z < z0 ? p.z : z0;
      x1 = p.x > x1 ? p.x : x1;
      y1 = p.y > y1 ? p.y : y1;
      z1 = p.z > z1 ? p.z : z1;
    }
    v[0] = x0, v[1] = y0, v[2] = z0, v[3] = x1, v[4] = y1, v[5] = z1;
#endif
  }

  // Inclusive on every axis; a NaN coordinate is outside.
  bool contains(const KbVec3<double>& p) const {
    return v[0] <= p.x && p.x <= v[3] && v[1] <= p.y && p.y <= v[4] && v[2] <= p.z && p.z <= v[5];
  }

  KbVec3<double> getMin() const { return KbVec3<double>(v[0], v[1], v[2]); }
  KbVec3<double> getMax() const { return KbVec3<double>(v[3], v[4], v[5]); }
};

// Room for up to N points asked one after another and folded into a box at once, unwritten until
// each is placed (a KbVec3 zeroes itself otherwise): new (block.slot(n)) KbVec3<double>(call())
// has the call write the point in place.
template <std::size_t N>
class KxPointBlock {
 public:
  KxPointBlock() {}
  void* slot(std::size_t n) { return &m_points[n]; }
  const KbVec3<double>* data() const { return m_points; }

 private:
  union {
    KbVec3<double> m_points[N];
  };
};
