// A cell box in floats, rounded outwards, that settles most point-in-box tests of its double box.
#pragma once

#include <cmath>
#include <cstdint>

#include "gridlux/KbVec3.h"
#include "probe/KxBox3d.h"

struct KxCompactBox {
  enum Answer { OUTSIDE, INSIDE, UNDECIDED };

  // Minimum x, y, z then maximum x, y, z; each bound encloses the double bound.
  float v[6];
  // Bit a is set when v[a] differs from the double bound it was made from.
  std::uint32_t inexact;

  // The smallest float box holding box (an inverted box stays inverted).
  static KxCompactBox enclosing(const KxBox3d& box) {
    KxCompactBox c;
    c.inexact = 0;
    for (int a = 0; a < 6; ++a) {
      const double d = box.v[a];
      float f = static_cast<float>(d);
      if (a < 3) {
        if (!(static_cast<double>(f) <= d)) f = std::nextafter(f, -INFINITY);
      } else {
        if (!(static_cast<double>(f) >= d)) f = std::nextafter(f, INFINITY);
      }
      // A NaN bound stays NaN and, as in the double box, holds no point.
      if (static_cast<double>(f) != d) c.inexact |= 1u << a;
      c.v[a] = f;
    }
    return c;
  }

  // The answer of the double box's inclusive test for p when the floats decide it: a point outside
  // the float box is outside the double box; a point inside it at least one float step away from
  // every inexact bound is inside the double box.
  Answer classify(const KbVec3<double>& p) const {
    const double x = p.x, y = p.y, z = p.z;
    if (!(v[0] <= x && x <= v[3] && v[1] <= y && y <= v[4] && v[2] <= z && z <= v[5])) {
      return OUTSIDE;
    }
    if (inexact == 0) return INSIDE;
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
