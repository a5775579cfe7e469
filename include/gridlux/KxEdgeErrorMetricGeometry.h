// The library's edge error metric: the sine between the chord and the curve.
#pragma once

#include <cstddef>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiEdgeErrorMetric.h"

/// An edge is linear when the sine of the angle between its chord A-B and the longer of the half
/// segments A-M and M-B is below maxError: 0 accepts no curvature, 1 or more accepts every edge.
/// Edges shorter than 1e-6, and edges whose sine is not a number (non-finite coordinates), are
/// linear.
class GRIDLUX_API KxEdgeErrorMetricGeometry : public KiEdgeErrorMetric<KbVec3<double>> {
 public:
  /// @throw std::invalid_argument when maxError is NaN
  explicit KxEdgeErrorMetricGeometry(double maxError);
  /// Copies maxError and the stamp.
  KxEdgeErrorMetricGeometry(const KxEdgeErrorMetricGeometry&) = default;
  KxEdgeErrorMetricGeometry& operator=(const KxEdgeErrorMetricGeometry&) = default;
  ~KxEdgeErrorMetricGeometry() override = default;

  /// Sets the bound and takes a new stamp. @throw std::invalid_argument when maxError is NaN
  void setMaxError(double maxError);
  double getMaxError() const { return m_maxError; }
  std::size_t getTimeStamp() const override { return m_timeStamp; }
  bool isEdgeLinear(const KbVec3<double>& a, const KbVec3<double>& b,
                    const KbVec3<double>& m) const override;

 private:
  double m_maxError;
  std::size_t m_timeStamp;
};
