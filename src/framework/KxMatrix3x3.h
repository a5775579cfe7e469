// 3 x 3 double matrix used to invert the affine map of a tetrahedron.
#pragma once

#include "gridlux/KbVec3.h"

// Entries are stored column by column: the element of row r and column c is m[3c + r].
class KxMatrix3x3 {
 public:
  double m[9];

  KxMatrix3x3(const KbVec3<double>& c0, const KbVec3<double>& c1, const KbVec3<double>& c2);

  double get(int row, int col) const { return m[3 * col + row]; }

  // Grouped as (m5 m6 - m3 m8) m1 + (m4 m8 - m7 m5) m0 + (m7 m3 - m4 m6) m2.
  double determinant() const;

  // Replaces the matrix by its inverse and returns true; returns false and leaves the matrix
  // unchanged when the determinant is negligible against the size of its terms.
  bool invert();

  // out = M v.
  void multiply(const KbVec3<double>& v, KbVec3<double>& out) const;
};
