// Bisection over the grid-line coordinates of one axis.
#include "framework/KxRectilinearArray.h"

#include <cstddef>

std::size_t KxRectilinearArray::findInterval(double x, double& fraction) const {
  const std::size_t n = getSize();
  if (n < 2) return SIZE_MAX;
  const bool increasing = get(0) < get(1);
  std::ptrdiff_t lo = 0;
  std::ptrdiff_t hi = static_cast<std::ptrdiff_t>(n) - 1;
  std::ptrdiff_t interval = -1;
  while (hi >= lo) {
    const std::ptrdiff_t mid = (lo + hi) / 2;
    const double v = get(static_cast<std::size_t>(mid));
    if (x == v) {
      interval = mid > 0 ? mid - 1 : 0;
      break;
    }
    if (increasing ? x < v : x > v) {
      if (mid == 0) return SIZE_MAX;
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  if (interval < 0) interval = hi;
  const std::size_t i = static_cast<std::size_t>(interval);
  if (i >= n - 1) return SIZE_MAX;
  const double v0 = get(i);
  const double width = get(i + 1) - v0;
  // Equal neighbouring coordinates would divide by zero: the interval has no extent.
  fraction = width != 0.0 ? (x - v0) / width : 0.0;
  return i;
}
