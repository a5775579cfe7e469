// Point probe of regular volume meshes: the cell follows from the coordinates by arithmetic.
#pragma once

#include <cstddef>

#include "probe/KxPointProbeIjk.h"
#include "probe/KxPointProbeOf.h"

// The box is read at every query; hints are ignored; dead or refused cells holding the point give
// "not found" without looking further. Nothing runs in parallel: `parallel` is kept only.
class KxPointProbeVolumeRegular : public KxPointProbeOf<KxPointProbeIjk, KiVolumeMeshRegular> {
 public:
  explicit KxPointProbeVolumeRegular(const KiVolumeMeshRegular& mesh, bool parallel = false)
      : KxPointProbeOf(&mesh, parallel) {}

  // Cell of x among n equal cells over [min, max], with its local coordinate; x equal to max, or
  // below it by less than the rounding of the position, is in the last cell at 1. UNDEFINED_ID
  // (local untouched) outside, for n = 0, and when x, min or max is NaN or the position is not
  // finite.
  static std::size_t locateOnAxis(double x, std::size_t n, double min, double max, double& local);

 protected:
  bool locate(const KbVec3<double>& point, const KiCellFilterIjk* cellFilter) override;
};
