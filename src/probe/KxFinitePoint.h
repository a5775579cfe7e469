// Whether a point can lie in a cell at all.
#pragma once

#include <cmath>

#include "gridlux/KbVec3.h"

// A NaN or infinite coordinate lies in no cell; probes answer "not found" without asking cells.
inline bool kxIsFinitePoint(const KbVec3<double>& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}
