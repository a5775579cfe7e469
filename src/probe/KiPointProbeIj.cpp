// Factories of the structured surface point probes.
#include "gridlux/KiPointProbeIj.h"

#include "probe/KxPointProbeSurfaceCurvilinear.h"
#include "probe/KxPointProbeSurfaceRectilinear.h"
#include "probe/KxPointProbeSurfaceRegular.h"

KiPointProbeIj* KiPointProbeIj::getNewInstance(const KiSurfaceMeshRegular& mesh, bool) {
  return new KxPointProbeSurfaceRegular(mesh);
}

KiPointProbeIj* KiPointProbeIj::getNewInstance(const KiSurfaceMeshRectilinear& mesh, bool) {
  return new KxPointProbeSurfaceRectilinear(mesh);
}

KiPointProbeIj* KiPointProbeIj::getNewInstance(const KiSurfaceMeshCurvilinear& mesh, bool) {
  return new KxPointProbeSurfaceCurvilinear(mesh);
}
