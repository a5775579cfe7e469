// 2 x 2 double matrix used to invert the affine map of a triangle.
#pragma once

#include <array>

#include "gridlux/KbVec3.h"

using KxVec2d = std::array<double, 2>;

// Entries are stored row by row.
class KxMatrix2x2 {
 public:
  double a00 = 0.0, a01 = 0.0, a10 = 0.0, a11 = 0.0;

  KxMatrix2x2() = default;
  // rows true: u and w are the rows; false: they are the columns.
  KxMatrix2x2(const KxVec2d& u, const KxVec2d& w, bool rows);
  // As above with the two axes of p and q other than droppedAxis (0, 1 or 2), in increasing order.
  KxMatrix2x2(const KbVec3<double>& p, const KbVec3<double>& q, int droppedAxis, bool rows);
  // Diagonal matrix.
  explicit KxMatrix2x2(const KxVec2d& diagonal);

  void setIdentity() { setScaledIdentity(1.0); }
  void setScaledIdentity(double s);

  double determinant() const { return a11 * a00 - a10 * a01; }
  // Refuses (false, unchanged) only an exactly zero determinant.
  bool invert();

  void multiply(const KxVec2d& v, KxVec2d& out) const;
  void multiplyTransposed(const KxVec2d& v, KxVec2d& out) const;
  KxMatrix2x2 transpose() const { return fromRows(a00, a10, a01, a11); }

  friend bool operator==(const KxMatrix2x2& a, const KxMatrix2x2& b) {
    return a.a00 == b.a00 && a.a01 == b.a01 && a.a10 == b.a10 && a.a11 == b.a11;
  }
  friend bool operator!=(const KxMatrix2x2& a, const KxMatrix2x2& b) { return !(a == b); }
  // True when an entry differs from other's by strictly more than tolerance; NaN differences
  // never count.
  bool differs(const KxMatrix2x2& other, double tolerance) const;

  static KxMatrix2x2 fromRows(double b00, double b01, double b10, double b11);
};
