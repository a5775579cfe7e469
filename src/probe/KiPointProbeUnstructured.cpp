// Factories of the unstructured point probes.
#include "gridlux/KiPointProbeUnstructured.h"

#include "probe/KxPointProbeSurfaceUnstructured.h"
#include "probe/KxPointProbeVolumeUnstructured.h"

// Creates the volume or surface probe that matches the mesh's static type, for the caller to
// release.
KiPointProbeUnstructured* KiPointProbeUnstructured::getNewInstance(
    const KiVolumeMeshUnstructured& mesh, bool parallel) {
  return new KxPointProbeVolumeUnstructured(mesh, parallel);
}

KiPointProbeUnstructured* KiPointProbeUnstructured::getNewInstance(
    const KiSurfaceMeshUnstructured& mesh, bool) {
  // This constructor takes no parallel flag, so the argument has no effect here.
  return new KxPointProbeSurfaceUnstructured(mesh);
}
