// Parameters shared by the streamline extractors of every mesh kind.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KiBaseExtractor.h"

/// Streamlines follow a vector data set from seed points with a second-order predictor-corrector
/// scheme on the normalised velocity; each step is the size of the cell that holds the current
/// point times a factor. A line ends when it leaves the accepted cells, when its speed is no
/// longer above the minimum (or is 0 or not finite), when a step would not move it, or when a
/// limit on steps, length or travel time is reached. The limits are tested before each step,
/// in the order steps, length, time, so the last step may carry length or time past its limit;
/// the travel time of a step is its length divided by the speed at its start.
///
/// Every setter that stores a different value (a NaN always differs) makes the next extraction
/// recompute every line; storing the current value changes nothing. Parameters start from the
/// defaults given below.
///
/// What the application provides:
/// - The application provides what the probe of the mesh kind needs (see KiPointProbeUnstructured,
///   KiPointProbeIjk, KiPointProbeUnstructuredIjk), the vector set, and each cell's getRelativeSize
///   where the cells are its own; the concrete headers say which.
class GRIDLUX_API KiStreamlineExtractBase : public virtual KiBaseExtractor {
 public:
  /// FORWARD follows the vectors, BACKWARD their opposite; any value other than 0 is backward.
  enum IntegrationDirection { FORWARD = 0, BACKWARD = 1 };

  KiStreamlineExtractBase() = default;
  KiStreamlineExtractBase(const KiStreamlineExtractBase&) : KiBaseExtractor() {}
  KiStreamlineExtractBase& operator=(const KiStreamlineExtractBase&) { return *this; }
  ~KiStreamlineExtractBase() override = default;

  /// Limit of the travel time of a line; 0 or below means none (the default).
  virtual void setMaxLifeTime(double) {}
  /// Limit of the length of a line; 0 or below means none (the default).
  virtual void setMaxLength(double) {}
  /// A line goes on only while its speed is above this; default 0.
  virtual void setMinSpeed(double) {}
  /// Step length = size of the current cell (its getRelativeSize) times this factor; default
  /// 0.3. Cells that keep the interface's getRelativeSize (1.0) make every step this factor in
  /// mesh units, 0.3 by default, whatever the cell size: set a factor that fits the mesh, or give
  /// the cells a size. A step that is not positive and finite ends the line.
  virtual void setIntegrationStepLengthFactor(double) {}
  /// Limit of the number of steps, i.e. of the points after the seed; 0 or below means none (the
  /// default).
  virtual void setIntegrationMaxStepNumber(int) {}
  /// FORWARD by default.
  virtual void setIntegrationDirection(IntegrationDirection) {}
};
