// Point probe of rectilinear surface meshes: a bisection per in-plane axis.
#pragma once

#include "probe/KxPointProbeIj.h"
#include "probe/KxPointProbeOf.h"

// The surface lies where the rectilinear surface view puts it: X along one world axis, Y along
// another and the distance along the axis of the normal's largest component (KxPlaneAxes), read
// at every query; a surface in z = 0 has X along x and Y along y. Only points exactly at the
// distance are on the surface. Hints are ignored. Nothing runs in parallel: `parallel` is kept
// only.
class KxPointProbeSurfaceRectilinear
    : public KxPointProbeOf<KxPointProbeIj, KiSurfaceMeshRectilinear> {
 public:
  explicit KxPointProbeSurfaceRectilinear(const KiSurfaceMeshRectilinear& mesh,
                                          bool parallel = false)
      : KxPointProbeOf(&mesh, parallel) {}

 protected:
  bool locate(const KbVec3<double>& point, const KiCellFilterIj* cellFilter) override;
};
