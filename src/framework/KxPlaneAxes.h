// World axes of a plane given by its normal: which axis carries the distance, which the two
// in-plane coordinates.
#pragma once

#include <cstddef>

#include "gridlux/KbVec3.h"

// Axes are 0 = x, 1 = y, 2 = z. The distance axis is the one with the largest |normal component|
// (ties go to the later axis, a NaN component counts as 0, so a zero normal gives z); the two
// in-plane axes are the other two in increasing order. Every axis-aligned normal of either sign
// thus lays the plane out perpendicular to its own axis.
struct KxPlaneAxes {
  std::size_t xAxis = 0;
  std::size_t yAxis = 1;
  std::size_t distanceAxis = 2;

  static KxPlaneAxes fromNormal(const KbVec3<double>& normal);
};
