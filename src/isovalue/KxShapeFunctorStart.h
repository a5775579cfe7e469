// Start parameters of the shape functors, chosen so that no request matches them.
#pragma once

#include <cstdlib>

#include "gridlux/KbVec3.h"

// Three successive rand() values in z, y, x order.
inline KbVec3<double> randomStartVector() {
  KbVec3<double> v;
  v.z = static_cast<double>(std::rand());
  v.y = static_cast<double>(std::rand());
  v.x = static_cast<double>(std::rand());
  return v;
}
