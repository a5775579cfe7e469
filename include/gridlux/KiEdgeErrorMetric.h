// Edge error metrics: decide whether a straight edge is close enough to the curve it stands for.
#pragma once

#include <cstddef>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"

/// Judges an edge of a curved cell: A and B are its ends, M the point of the curve at its
/// parametric midpoint. The stamp changes whenever the metric's settings change, so extractors
/// re-tessellate. Only read during a tessellation.
template <typename P>
class KiEdgeErrorMetric {
 public:
  KiEdgeErrorMetric() = default;
  KiEdgeErrorMetric(const KiEdgeErrorMetric&) {}
  KiEdgeErrorMetric& operator=(const KiEdgeErrorMetric&) { return *this; }
  virtual ~KiEdgeErrorMetric() = default;

  /// True when the segment A-B is close enough to the curve through M.
  virtual bool isEdgeLinear(const P& a, const P& b, const P& m) const = 0;
  virtual std::size_t getTimeStamp() const = 0;
};
