// World axes of a plane given by its normal.
#include "framework/KxPlaneAxes.h"

#include <cmath>

// Gives the distance to the axis of the largest absolute component and the plane to the other two:
// (0.6, -0.8, 0) yields distance y, in-plane x and z.
KxPlaneAxes KxPlaneAxes::fromNormal(const KbVec3<double>& normal) {
  double weight[3];
  for (std::size_t a = 0; a < 3; ++a) {
    const double c = std::fabs(normal[a]);
    weight[a] = std::isnan(c) ? 0.0 : c;
  }
  std::size_t d = 0;
  for (std::size_t a = 1; a < 3; ++a)
    if (weight[a] >= weight[d]) d = a;
  KxPlaneAxes axes;
  axes.distanceAxis = d;
  axes.xAxis = d == 0 ? 1 : 0;
  axes.yAxis = d == 2 ? 1 : 2;
  return axes;
}
