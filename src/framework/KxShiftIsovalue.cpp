// Isovalue nudge: a 1% step towards the nearest different data value, repeated until it moves.
#include "framework/KxShiftIsovalue.h"

#include <cfloat>
#include <cmath>
#include <limits>

double shiftIsovalue(double isovalue, const KiScalardSetI& values, std::size_t begin,
                     std::size_t end) {
  if (begin >= end) return isovalue;
  std::size_t equal = 0;
  for (std::size_t i = begin; i < end; ++i) {
    if (values.get(i) == isovalue) ++equal;
  }
  if (equal == 0 || equal == end - begin) return isovalue;

  const double s = isovalue == values.getMax() ? -1.0 : 1.0;
  double below = 0.0;
  double base = isovalue;
  for (;;) {
    double nearest = DBL_MAX;
    for (std::size_t i = begin; i < end; ++i) {
      const double d = std::fabs(values.get(i) - base);
      if (d > below && d < nearest) nearest = d;
    }
    if (nearest == DBL_MAX) {
      // No finite data value lies beyond: a step of 1% of the largest double would throw the
      // isovalue out of the data range, so take the smallest step that still moves it.
      return std::nextafter(base, s > 0.0 ? std::numeric_limits<double>::infinity()
                                          : -std::numeric_limits<double>::infinity());
    }
    double f = 0.01;
    double candidate = base + nearest * 0.01 * s;
    if (candidate != base) return candidate;
    while (f < 0.1) {
      f = f + 0.01;
      candidate = candidate + f * nearest * s;
      if (candidate != base) return candidate;
    }
    base = base + nearest;
    below = nearest;
  }
}
