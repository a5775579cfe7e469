// Maps coordinates inside the octree's box to integer cells of a 2^d grid per axis.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gridlux/KbVec3.h"
#include "probe/KxBox3d.h"

// Six signed 16-bit integers, minimum x, y, z then maximum x, y, z, both inclusive.
struct KxTileBox {
  std::int16_t v[6];
  static KxTileBox empty() { return {{32767, 32767, 32767, -32768, -32768, -32768}}; }
  bool isEmpty() const { return v[3] < v[0]; }
  // Inclusive overlap on every axis.
  bool overlaps(const KxTileBox& o) const {
    return v[3] >= o.v[0] && o.v[3] >= v[0] && v[4] >= o.v[1] && o.v[4] >= v[1] && v[5] >= o.v[2] &&
           o.v[5] >= v[2];
  }
#if defined(__SSE2__)
  // The bounds in the 16-bit lanes 0 to 5 (lanes 6 and 7 zero), and back.
  __m128i packed() const {
    std::int32_t last;
    std::memcpy(&last, v + 4, sizeof last);
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v)),
                              _mm_cvtsi32_si128(last));
  }
  static KxTileBox unpacked(__m128i lanes) {
    KxTileBox q;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(q.v), lanes);
    const std::int32_t last = _mm_cvtsi128_si32(_mm_srli_si128(lanes, 8));
    std::memcpy(q.v + 4, &last, sizeof last);
    return q;
  }
#endif
};

// Every result lies in [0, 2^d - 1], whatever the input: the product is formed in double, NaN
// maps to 0 and the clamp happens before the conversion. An axis whose extent is zero, negative,
// not a number or too small to scale quantises every coordinate to 0.
class KxCellOctreeQuantiser {
 public:
  // box is the tree's box (minimum x, y, z, maximum x, y, z), read at every setUp.
  explicit KxCellOctreeQuantiser(const KxBox3d& box) : m_box(&box) {}

  void setUp(int depth) {
    m_depth = depth;
    const double cells = std::ldexp(1.0, depth);
    m_top = cells - 1.0;
    for (int a = 0; a < 3; ++a) {
      const double extent = m_box->v[a + 3] - m_box->v[a];
      const double scale = cells / extent;
      const double offset = scale * m_box->v[a];
      if (extent > 0.0 && std::isfinite(scale) && std::isfinite(offset)) {
        m_scale[a] = scale;
        m_offset[a] = offset;
      } else {
        m_scale[a] = 0.0;
        m_offset[a] = 0.0;
      }
    }
    for (int a = 0; a < 6; ++a) {
      m_boxScale[a] = m_scale[a % 3];
      m_boxOffset[a] = m_offset[a % 3];
    }
    m_boxTop[0] = m_boxTop[1] = m_top;
  }

  int getDepth() const { return m_depth; }

  std::int16_t quantise(double v, int axis) const {
    return clampToGrid(m_scale[axis] * v - m_offset[axis]);
  }

  void quantise(const KbVec3<double>& p, std::int16_t out[3]) const {
    out[0] = quantise(p.x, 0);
    out[1] = quantise(p.y, 1);
    out[2] = quantise(p.z, 2);
  }

  // The six bounds at once, as quantise(v, axis) gives each.
  KxTileBox quantise(const KxBox3d& box) const {
#if defined(__SSE2__)
    return quantise(_mm_loadu_pd(box.v), _mm_loadu_pd(box.v + 2), _mm_loadu_pd(box.v + 4));
#else
    KxTileBox q;
    for (int a = 0; a < 6; ++a) q.v[a] = quantise(box.v[a], a % 3);
    return q;
#endif
  }

#if defined(__SSE2__)
  // quantise(box) of the bounds (0, 1), (2, 3) and (4, 5) of a box in registers.
  KxTileBox quantise(__m128d d01, __m128d d23, __m128d d45) const {
    return KxTileBox::unpacked(quantisePacked(d01, d23, d45));
  }

  // The six quantised bounds in the 16-bit lanes 0 to 5 (lanes 6 and 7 zero).
  __m128i quantisePacked(__m128d d01, __m128d d23, __m128d d45) const {
    const __m128d zero = _mm_setzero_pd(), top = _mm_load_pd(m_boxTop);
    // max keeps its second operand, 0, for NaN; both as clampToGrid's selects.
    const auto grid = [&](__m128d d, int a) {
      const __m128d scaled =
          _mm_sub_pd(_mm_mul_pd(d, _mm_load_pd(m_boxScale + a)), _mm_load_pd(m_boxOffset + a));
      return _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(scaled, zero), top));
    };
    const __m128i g01 = grid(d01, 0), g23 = grid(d23, 2), g45 = grid(d45, 4);
    return _mm_packs_epi32(_mm_unpacklo_epi64(g01, g23), g45);
  }
#endif

  // The smallest float t (by value) whose coordinate on axis quantises to j or above; NaN when no
  // float reaches j. The quantisation is monotonic, so for every float f, quantise(f, axis) >= j
  // exactly when f >= t (false for a NaN f, which quantises to 0, and for a NaN t). Found by
  // bisection over the floats in value order, from a bracket around the unrounded inverse.
  float threshold(int j, int axis) const {
    const auto reaches = [&](std::uint32_t key) {
      return quantise(static_cast<double>(floatOfKey(key)), axis) >= j;
    };
    std::uint32_t below = keyOfFloat(-std::numeric_limits<float>::infinity());
    std::uint32_t above = keyOfFloat(std::numeric_limits<float>::infinity());
    if (!reaches(above)) return std::numeric_limits<float>::quiet_NaN();
    if (reaches(below)) return floatOfKey(below);
    const double guess = (j + m_offset[axis]) / m_scale[axis];
    if (std::isfinite(guess)) {
      // Steps of 1, 2, 4, ... floats from the guess until the answer is bracketed.
      const std::uint32_t start = keyOfFloat(static_cast<float>(std::clamp<double>(
          guess, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max())));
      const bool up = !reaches(start);
      (up ? below : above) = start;
      for (std::uint64_t step = 1; above - below > step; step *= 2) {
        const std::uint32_t next = static_cast<std::uint32_t>(up ? below + step : above - step);
        if (reaches(next) == up) {
          (up ? above : below) = next;
          break;
        }
        (up ? below : above) = next;
      }
    }
    while (above - below > 1) {
      const std::uint32_t middle = below + (above - below) / 2;
      (reaches(middle) ? above : below) = middle;
    }
    return floatOfKey(above);
  }

 private:
  // Floats that are not NaN as unsigned keys in the order of their values (-0 just below +0).
  static std::uint32_t keyOfFloat(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
  }
  static float floatOfKey(std::uint32_t key) {
    const std::uint32_t bits = (key & 0x80000000u) != 0 ? key & 0x7fffffffu : ~key;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }

  // A scaled coordinate to [0, 2^d - 1], truncated; a NaN (an infinite coordinate on an axis that
  // does not scale, whose scale and offset are 0) gives 0, as every other coordinate there does.
  // Both selects compile to a minimum and a maximum instruction, without branches.
  std::int16_t clampToGrid(double q) const {
    q = 0.0 < q ? q : 0.0;
    q = m_top < q ? m_top : q;
    return static_cast<std::int16_t>(q);
  }

  const KxBox3d* m_box;
  int m_depth = 0;
  double m_top = 0.0;
  double m_scale[3] = {0.0, 0.0, 0.0};
  double m_offset[3] = {0.0, 0.0, 0.0};
  // The scale and offset of bound a (minimum x, y, z, maximum x, y, z) at a, and the top twice;
  // aligned, so that the pairs' loads fold into the arithmetic.
  alignas(16) double m_boxScale[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  alignas(16) double m_boxOffset[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  alignas(16) double m_boxTop[2] = {0.0, 0.0};
};
