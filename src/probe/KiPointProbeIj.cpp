// Factories of the structured surface point probes.
#include "gridlux/KiPointProbeIj.h"

#include "probe/KxPointProbeSurfaceCurvilinear.h"
#include "probe/KxPointProbeSurfaceRectilinear.h"
#include "probe/KxPointProbeSurfaceRegular.h"

// Picks the surface probe from the static type of the mesh reference, so overload resolution
// settles regular, rectilinear or curvilinear at compile time. The probe comes from plain new,
// which leaves its release to the caller.
KiPointProbeIj* KiPointProbeIj::getNewInstance(const KiSurfaceMeshRegular& mesh, bool parallel) {
  return new KxPointProbeSurfaceRegular(mesh, parallel);
}

KiPointProbeIj* KiPointProbeIj::getNewInstance(const KiSurfaceMeshRectilinear& mesh,
                                               bool parallel) {
  return new KxPointProbeSurfaceRectilinear(mesh, parallel);
}

KiPointProbeIj* KiPointProbeIj::getNewInstance(const KiSurfaceMeshCurvilinear& mesh,
                                               bool parallel) {
  return new KxPointProbeSurfaceCurvilinear(mesh, parallel);
}
