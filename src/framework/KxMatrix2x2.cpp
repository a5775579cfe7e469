// 2 x 2 matrix: construction from vectors, exact-zero singularity test and products.
#include "framework/KxMatrix2x2.h"

#include <cmath>

// Stores four entries by row and routes the vector constructors, scaling and inversion through
// fromRows, so the entry order is decided in one place. With rows false, u and w become the
// columns.
KxMatrix2x2::KxMatrix2x2(const KxVec2d& u, const KxVec2d& w, bool rows) {
  if (rows) {
    *this = fromRows(u[0], u[1], w[0], w[1]);
  } else {
    *this = fromRows(u[0], w[0], u[1], w[1]);
  }
}

KxMatrix2x2::KxMatrix2x2(const KbVec3<double>& p, const KbVec3<double>& q, int droppedAxis,
                         bool rows) {
  // The kept axes stay in ascending order: dropping 0 keeps (1, 2), 1 keeps (0, 2), 2 keeps (0,
  // 1).
  const int i0 = droppedAxis == 0 ? 1 : 0;
  const int i1 = droppedAxis == 2 ? 1 : 2;
  *this = KxMatrix2x2(KxVec2d{p[i0], p[i1]}, KxVec2d{q[i0], q[i1]}, rows);
}

KxMatrix2x2::KxMatrix2x2(const KxVec2d& diagonal) : a00(diagonal[0]), a11(diagonal[1]) {}

void KxMatrix2x2::setScaledIdentity(double s) { *this = fromRows(s, 0.0, 0.0, s); }

bool KxMatrix2x2::invert() {
  const double e = a00 * a11 - a01 * a10;
  // Only an exactly zero determinant is refused, leaving the matrix unchanged; rows (1, 2), (3, 4)
  // give e = -2 and the inverse (-2, 1), (1.5, -0.5).
  if (e == 0.0) return false;
  *this = fromRows(a11 / e, -a01 / e, -a10 / e, a00 / e);
  return true;
}

void KxMatrix2x2::multiply(const KxVec2d& v, KxVec2d& out) const {
  const double x = a00 * v[0] + a01 * v[1];
  const double y = a10 * v[0] + a11 * v[1];
  // Written only after both sums are formed, so out may be v itself.
  out = {x, y};
}

void KxMatrix2x2::multiplyTransposed(const KxVec2d& v, KxVec2d& out) const {
  const double x = a00 * v[0] + a10 * v[1];
  const double y = a01 * v[0] + a11 * v[1];
  out = {x, y};
}

bool KxMatrix2x2::differs(const KxMatrix2x2& other, double tolerance) const {
  const double d[4] = {a00 - other.a00, a01 - other.a01, a10 - other.a10, a11 - other.a11};
  for (double x : d) {
    // Absolute, per entry and strict: a difference equal to tolerance does not count.
    if (std::fabs(x) > tolerance) return true;
  }
  return false;
}

KxMatrix2x2 KxMatrix2x2::fromRows(double b00, double b01, double b10, double b11) {
  KxMatrix2x2 r;
  r.a00 = b00;
  r.a01 = b01;
  r.a10 = b10;
  r.a11 = b11;
  return r;
}
