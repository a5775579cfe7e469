// Point probe of rectilinear volume meshes: a bisection per axis.
#pragma once

#include "probe/KxPointProbeIjk.h"
#include "probe/KxPointProbeOf.h"

// Coordinates may increase or decrease along each axis; a point exactly on interior grid line m
// is in cell m - 1 at local 1. Hints are ignored; dead or refused cells give "not found". Nothing
// runs in parallel: `parallel` is kept only.
class KxPointProbeVolumeRectilinear
    : public KxPointProbeOf<KxPointProbeIjk, KiVolumeMeshRectilinear> {
 public:
  explicit KxPointProbeVolumeRectilinear(const KiVolumeMeshRectilinear& mesh, bool parallel = false)
      : KxPointProbeOf(&mesh, parallel) {}

 protected:
  bool locate(const KbVec3<double>& point, const KiCellFilterIjk* cellFilter) override;
};
