// Factories of the structured volume point probes.
#include "gridlux/KiPointProbeIjk.h"

#include "probe/KxPointProbeVolumeCurvilinear.h"
#include "probe/KxPointProbeVolumeRectilinear.h"
#include "probe/KxPointProbeVolumeRegular.h"

KiPointProbeIjk* KiPointProbeIjk::getNewInstance(const KiVolumeMeshRegular& mesh, bool) {
  return new KxPointProbeVolumeRegular(mesh);
}

KiPointProbeIjk* KiPointProbeIjk::getNewInstance(const KiVolumeMeshRectilinear& mesh, bool) {
  return new KxPointProbeVolumeRectilinear(mesh);
}

KiPointProbeIjk* KiPointProbeIjk::getNewInstance(const KiVolumeMeshCurvilinear& mesh, bool) {
  return new KxPointProbeVolumeCurvilinear(mesh);
}
