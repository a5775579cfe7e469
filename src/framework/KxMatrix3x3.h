// 3 x 3 double matrix used to invert the affine map of a tetrahedron.
#pragma once

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gridlux/KbVec3.h"

// Entries are stored column by column: the element of row r and column c is m[3c + r]. Defined
// here so that a kernel's inversion inlines them.
class KxMatrix3x3 {
 public:
  double m[9];

  KxMatrix3x3(const KbVec3<double>& c0, const KbVec3<double>& c1, const KbVec3<double>& c2)
      : m{c0.x, c0.y, c0.z, c1.x, c1.y, c1.z, c2.x, c2.y, c2.z} {}

  double get(int row, int col) const { return m[3 * col + row]; }

  // Grouped as (m5 m6 - m3 m8) m1 + (m4 m8 - m7 m5) m0 + (m7 m3 - m4 m6) m2.
  double determinant() const {
    return (m[5] * m[6] - m[3] * m[8]) * m[1] + (m[4] * m[8] - m[7] * m[5]) * m[0] +
           (m[7] * m[3] - m[4] * m[6]) * m[2];
  }

  // Replaces the matrix by its inverse and returns true; returns false and leaves the matrix
  // unchanged when the determinant is negligible against the size of its terms.
  bool invert() {
    if (m[0] == 1.0 && m[4] == 1.0 && m[8] == 1.0 && m[1] == 0.0 && m[2] == 0.0 && m[3] == 0.0 &&
        m[5] == 0.0 && m[6] == 0.0 && m[7] == 0.0) {
      return true;
    }
    const double terms[6] = {m[4] * m[0] * m[8],    m[5] * m[1] * m[6],    m[3] * m[2] * m[7],
                             -(m[4] * m[2] * m[6]), -(m[3] * m[1] * m[8]), -(m[5] * m[0] * m[7])};
    // The sums of the terms t >= 0 and of the others (a NaN among them), in order.
    double pos = 0.0;
    double neg = 0.0;
#if defined(__SSE2__)
    // Without a branch on the signs: every term goes to both sums, as its maximum and its minimum
    // with 0 (each instruction returns its second operand when one is NaN or both are zero). The
    // sum that does not take the term receives +0 or -0, which changes neither: no sum can be -0.
    const __m128d zero = _mm_setzero_pd();
#pragma GCC unroll 6
    for (double t : terms) {
      const __m128d term = _mm_set_sd(t);
      pos += _mm_cvtsd_f64(_mm_max_sd(term, zero));
      neg += _mm_cvtsd_f64(_mm_min_sd(zero, term));
    }
#else
    for (double t : terms) {
      if (t >= 0.0) {
        pos += t;
      } else {
        neg += t;
      }
    }
#endif
    const double det = neg + pos;
    // Written so that a ratio that is not a number (all terms zero, or non-finite entries)
    // refuses the matrix instead of dividing by a zero determinant.
    const double ratio = std::fabs(det / (pos - neg));
    if (!(ratio >= 1e-15)) return false;

    const double a[9] = {m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]};
    m[0] = (a[8] * a[4] - a[7] * a[5]) / det;
    m[1] = -(a[8] * a[1] - a[7] * a[2]) / det;
    m[2] = (a[5] * a[1] - a[4] * a[2]) / det;
    m[3] = -(a[8] * a[3] - a[6] * a[5]) / det;
    m[4] = (a[8] * a[0] - a[6] * a[2]) / det;
    m[5] = -(a[5] * a[0] - a[3] * a[2]) / det;
    m[6] = (a[7] * a[3] - a[6] * a[4]) / det;
    m[7] = -(a[7] * a[0] - a[6] * a[1]) / det;
    m[8] = (a[4] * a[0] - a[3] * a[1]) / det;
    return true;
  }

  // out = M v.
  void multiply(const KbVec3<double>& v, KbVec3<double>& out) const {
    const double x = m[0] * v.x + m[3] * v.y + m[6] * v.z;
    const double y = m[1] * v.x + m[4] * v.y + m[7] * v.z;
    const double z = m[2] * v.x + m[5] * v.y + m[8] * v.z;
    out.setValue(x, y, z);
  }
};
