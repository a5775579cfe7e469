// A cell box in floats, rounded outwards, that settles most point-in-box tests of its double box.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gridlux/KbVec3.h"
#include "probe/KxBox3d.h"

struct KxCompactBox {
  enum Answer { OUTSIDE, INSIDE, UNDECIDED };

  // Minimum x, y, z then maximum x, y, z; each bound encloses the double bound.
  float v[6];
  // Bit a is set when v[a] differs from the double bound it was made from (s_inexactBits); bits 8
  // and up belong to the box's owner (the cell octree keeps its quantised box's steps there), 0
  // from enclosing.
  std::uint32_t inexact;
  static constexpr std::uint32_t s_inexactBits = 0x3f;

  // The smallest float box holding box (an inverted box stays inverted). Each bound is rounded to
  // the nearest float and, when that lands on the wrong side of the double, moved one step outwards
  // by adding or taking one from its bits (floats of one sign are ordered as their bits): no
  // rounding mode, no branch. A NaN bound stays NaN and, as in the double box, holds no point.
  static KxCompactBox enclosing(const KxBox3d& box) {
#if defined(__SSE2__)
    return enclosing(_mm_loadu_pd(box.v), _mm_loadu_pd(box.v + 2), _mm_loadu_pd(box.v + 4));
#else
    KxCompactBox c;
    std::uint32_t inexact = 0;
    for (int a = 0; a < 6; ++a) {
      const double d = box.v[a];
      const float nearest = static_cast<float>(d);
      const double back = nearest;
      const bool isMax = a >= 3;
      const bool wrongSide = isMax ? back < d : back > d;
      std::uint32_t bits;
      std::memcpy(&bits, &nearest, sizeof bits);
      // Outwards is away from zero for a positive maximum or a negative minimum (-0 included; a +0
      // minimum is never on the wrong side).
      const std::uint32_t away = (bits >> 31) ^ static_cast<std::uint32_t>(isMax);
      bits += static_cast<std::uint32_t>(wrongSide) * (2u * away - 1u);
      std::memcpy(&c.v[a], &bits, sizeof bits);
      inexact |= static_cast<std::uint32_t>(back != d) << a;
    }
    c.inexact = inexact;
    return c;
#endif
  }

#if defined(__SSE2__)
  // enclosing of the bounds (0, 1), (2, 3) and (4, 5) of a box in registers.
  static KxCompactBox enclosing(__m128d d01, __m128d d23, __m128d d45) {
    KxCompactBox c;
    const __m128 f0123 = _mm_movelh_ps(_mm_cvtpd_ps(d01), _mm_cvtpd_ps(d23));
    const __m128 f45 = _mm_cvtpd_ps(d45);
    const __m128d b01 = _mm_cvtps_pd(f0123), b23 = _mm_cvtps_pd(_mm_movehl_ps(f0123, f0123));
    const __m128d b45 = _mm_cvtps_pd(f45);
    // Wrong side: above a minimum (0 to 2), below a maximum (3 to 5); bound 2 and 3 compared
    // with bound 2's signs flipped. False for NaN.
    const __m128d flip23 = _mm_set_pd(0.0, -0.0);
    const __m128d w01 = _mm_cmpgt_pd(b01, d01);
    const __m128d w23 = _mm_cmplt_pd(_mm_xor_pd(b23, flip23), _mm_xor_pd(d23, flip23));
    const __m128d w45 = _mm_cmplt_pd(b45, d45);
    const __m128i wrong0123 =
        _mm_castps_si128(_mm_shuffle_ps(_mm_castpd_ps(w01), _mm_castpd_ps(w23), 0x88));
    const __m128i wrong45 =
        _mm_castps_si128(_mm_shuffle_ps(_mm_castpd_ps(w45), _mm_castpd_ps(w45), 0x88));
    // One step outwards: 2 (sign ^ flip) + 1 with sign -1 for a negative float (-0 included) and
    // flip -1 on a minimum: +1 away from zero, -1 towards it (a +0 minimum is never wrong).
    const __m128i bits0123 = _mm_castps_si128(f0123), bits45 = _mm_castps_si128(f45);
    const __m128i one = _mm_set1_epi32(1);
    const __m128i u0123 = _mm_xor_si128(_mm_srai_epi32(bits0123, 31), _mm_set_epi32(0, -1, -1, -1));
    const __m128i u45 = _mm_srai_epi32(bits45, 31);
    const __m128i step0123 = _mm_add_epi32(_mm_add_epi32(u0123, u0123), one);
    const __m128i step45 = _mm_add_epi32(_mm_add_epi32(u45, u45), one);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(c.v),
                     _mm_add_epi32(bits0123, _mm_and_si128(step0123, wrong0123)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(c.v + 4),
                     _mm_add_epi32(bits45, _mm_and_si128(step45, wrong45)));
    // Inexact when the nearest float differs (NaN included).
    c.inexact = static_cast<std::uint32_t>(_mm_movemask_pd(_mm_cmpneq_pd(b01, d01)) |
                                           _mm_movemask_pd(_mm_cmpneq_pd(b23, d23)) << 2 |
                                           _mm_movemask_pd(_mm_cmpneq_pd(b45, d45)) << 4);
    return c;
  }
#endif

  // The answer of the double box's inclusive test for p when the floats decide it: a point outside
  // the float box is outside the double box; a point inside it at least one float step away from
  // every inexact bound is inside the double box.
  Answer classify(const KbVec3<double>& p) const { return misses(p) ? OUTSIDE : classifyMet(p); }

  // Whether p is outside the float box (classify's OUTSIDE; a NaN coordinate is outside), without
  // a branch where SSE2 is available.
  bool misses(const KbVec3<double>& p) const {
#if defined(__SSE2__)
    // The floats widened exactly, as the comparisons of the plain test widen them.
    const __m128d xy = _mm_set_pd(p.y, p.x), z = _mm_set_sd(p.z);
    const __m128d low = _mm_cvtps_pd(pairAt(0)), high = _mm_cvtps_pd(pairAt(3));
    const __m128d lowZ = _mm_cvtss_sd(z, _mm_load_ss(v + 2));
    const __m128d highZ = _mm_cvtss_sd(z, _mm_load_ss(v + 5));
    const __m128d inXY = _mm_and_pd(_mm_cmple_pd(low, xy), _mm_cmple_pd(xy, high));
    const __m128d inZ = _mm_and_pd(_mm_cmple_sd(lowZ, z), _mm_cmple_sd(z, highZ));
    return _mm_movemask_pd(_mm_and_pd(inXY, _mm_unpacklo_pd(inZ, inZ))) != 3;
#else
    const double x = p.x, y = p.y, z = p.z;
    return !(v[0] <= x && x <= v[3] && v[1] <= y && y <= v[4] && v[2] <= z && z <= v[5]);
#endif
  }

#if defined(__SSE2__)
  // v[a] and v[a + 1] in the low lanes.
  __m128 pairAt(int a) const {
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + a)));
  }
#endif

  // classify's answer for a point that the float box does not miss.
  Answer classifyMet(const KbVec3<double>& p) const {
    if ((inexact & s_inexactBits) == 0) return INSIDE;
    for (int a = 0; a < 3; ++a) {
      const double c = p[a];
      if (((inexact >> a) & 1u) && !(c >= std::nextafter(v[a], INFINITY))) return UNDECIDED;
      if (((inexact >> (a + 3)) & 1u) && !(c <= std::nextafter(v[a + 3], -INFINITY))) {
        return UNDECIDED;
      }
    }
    return INSIDE;
  }
};
