// Factories of the structured volume point probes.
#include "gridlux/KiPointProbeIjk.h"

#include "probe/KxPointProbeVolumeCurvilinear.h"
#include "probe/KxPointProbeVolumeRectilinear.h"
#include "probe/KxPointProbeVolumeRegular.h"

// Maps each kind of structured volume mesh to its own probe class through overloads, without a
// run-time type test. The mesh and the parallel flag go straight to the constructor, and the
// caller receives a heap object to release.
KiPointProbeIjk* KiPointProbeIjk::getNewInstance(const KiVolumeMeshRegular& mesh, bool parallel) {
  return new KxPointProbeVolumeRegular(mesh, parallel);
}

KiPointProbeIjk* KiPointProbeIjk::getNewInstance(const KiVolumeMeshRectilinear& mesh,
                                                 bool parallel) {
  return new KxPointProbeVolumeRectilinear(mesh, parallel);
}

KiPointProbeIjk* KiPointProbeIjk::getNewInstance(const KiVolumeMeshCurvilinear& mesh,
                                                 bool parallel) {
  return new KxPointProbeVolumeCurvilinear(mesh, parallel);
}
