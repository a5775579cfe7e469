// Where the nodes of a grid-plane slice lie.
#pragma once

#include <cstddef>

#include "gridlux/KbVec3.h"

// Node (i, j), i and j from 0 to cells, at (origin + stepI i) + stepJ j as the slice computes it;
// normal is the plane's unit normal (0 for a zero one).
struct KxGridPlaneFrame {
  KbVec3<double> origin, stepI, stepJ, normal;
  std::size_t cells;
};
