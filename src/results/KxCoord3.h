// A point used as an exact key: three doubles ordered by x, then y, then z.
#pragma once

#include "gridlux/KbVec3.h"

// Strict, exact comparison: two points are one key when no coordinate differs. NaN breaks the
// order, so callers keep NaN out of ordered containers.
template <typename T>
struct KxCoord3 {
  T x = 0, y = 0, z = 0;

  KxCoord3() = default;
  KxCoord3(T px, T py, T pz) : x(px), y(py), z(pz) {}
  explicit KxCoord3(const KbVec3<T>& v) : x(v[0]), y(v[1]), z(v[2]) {}

  KbVec3<T> toVec3() const { return KbVec3<T>(x, y, z); }
  bool operator<(const KxCoord3& o) const {
    if (x != o.x) return x < o.x;
    if (y != o.y) return y < o.y;
    return z < o.z;
  }
  bool operator==(const KxCoord3& o) const { return x == o.x && y == o.y && z == o.z; }
  bool operator!=(const KxCoord3& o) const { return !(*this == o); }
};
