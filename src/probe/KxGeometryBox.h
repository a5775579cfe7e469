// The geometry's box as a caller read it, for an octree build of the same geometry and stamp.
#pragma once

#include <cstddef>

#include "gridlux/KbVec3.h"
#include "gridlux/KiGeometry.h"

// getMin and getMax of geometry at its stamp: a build for the same geometry and stamp takes them
// instead of asking the geometry again.
struct KxGeometryBox {
  const KiGeometry* geometry;
  std::size_t stamp;
  KbVec3<double> min, max;
};
