// Axis-aligned box of doubles with inclusive bounds, as the cell octree stores cell extents.
#pragma once

#include <cfloat>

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

  // Inclusive on every axis; a NaN coordinate is outside.
  bool contains(const KbVec3<double>& p) const {
    return v[0] <= p.x && p.x <= v[3] && v[1] <= p.y && p.y <= v[4] && v[2] <= p.z && p.z <= v[5];
  }

  KbVec3<double> getMin() const { return KbVec3<double>(v[0], v[1], v[2]); }
  KbVec3<double> getMax() const { return KbVec3<double>(v[3], v[4], v[5]); }
};
