// 3 x 3 matrix: determinant, relative-singularity test and adjugate inversion.
#include "framework/KxMatrix3x3.h"

#include <cmath>

// Keeps three column vectors one after another in m and inverts the matrix in place, dividing its
// adjugate by the determinant. After a successful invert, multiply applies the inverse. After a
// refusal the entries are still the original ones, so the result of invert must be tested before
// multiply is used as an inverse.
KxMatrix3x3::KxMatrix3x3(const KbVec3<double>& c0, const KbVec3<double>& c1,
                         const KbVec3<double>& c2)
    : m{c0.x, c0.y, c0.z, c1.x, c1.y, c1.z, c2.x, c2.y, c2.z} {}

double KxMatrix3x3::determinant() const {
  return (m[5] * m[6] - m[3] * m[8]) * m[1] + (m[4] * m[8] - m[7] * m[5]) * m[0] +
         (m[7] * m[3] - m[4] * m[6]) * m[2];
}

bool KxMatrix3x3::invert() {
  if (m[0] == 1.0 && m[4] == 1.0 && m[8] == 1.0 && m[1] == 0.0 && m[2] == 0.0 && m[3] == 0.0 &&
      m[5] == 0.0 && m[6] == 0.0 && m[7] == 0.0) {
    return true;
  }
  // The signed products of the determinant's expansion, kept apart so that pos - neg below gives
  // the sum of their magnitudes.
  const double terms[6] = {m[4] * m[0] * m[8],    m[5] * m[1] * m[6],    m[3] * m[2] * m[7],
                           -(m[4] * m[2] * m[6]), -(m[3] * m[1] * m[8]), -(m[5] * m[0] * m[7])};
  double pos = 0.0;
  double neg = 0.0;
  for (double t : terms) {
    if (t >= 0.0) {
      pos += t;
    } else {
      neg += t;
    }
  }
  const double det = neg + pos;
  // Written so that a ratio that is not a number (all terms zero, or non-finite entries) refuses
  // the matrix instead of dividing by a zero determinant.
  const double ratio = std::fabs(det / (pos - neg));
  // The ratio does not depend on the scale of the entries: a diagonal of three 1e-9 has
  // determinant 1e-27 but ratio 1, and is inverted.
  if (!(ratio >= 1e-15)) return false;

  // Each new entry needs several old ones, so the formulas read this copy while m is overwritten.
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

void KxMatrix3x3::multiply(const KbVec3<double>& v, KbVec3<double>& out) const {
  const double x = m[0] * v.x + m[3] * v.y + m[6] * v.z;
  const double y = m[1] * v.x + m[4] * v.y + m[7] * v.z;
  const double z = m[2] * v.x + m[5] * v.y + m[8] * v.z;
  out.setValue(x, y, z);
}
