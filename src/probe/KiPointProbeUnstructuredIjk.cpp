// Factories of the unstructured-ijk and hexahedron-ijk point probes.
#include "gridlux/KiPointProbeUnstructuredIjk.h"

#include "probe/KxPointProbeVolumeHexahedronIjk.h"
#include "probe/KxPointProbeVolumeUnstructuredIjk.h"

// Creates a heap-allocated probe, released by the caller, whose class follows from the mesh's
// static type; mesh and parallel flag are handed on unchanged in both overloads.
KiPointProbeUnstructuredIjk* KiPointProbeUnstructuredIjk::getNewInstance(
    const KiVolumeMeshUnstructuredIjk& mesh, bool parallel) {
  return new KxPointProbeVolumeUnstructuredIjk(mesh, parallel);
}

KiPointProbeUnstructuredIjk* KiPointProbeUnstructuredIjk::getNewInstance(
    const KiVolumeMeshHexahedronIjk& mesh, bool parallel) {
  return new KxPointProbeVolumeHexahedronIjk(mesh, parallel);
}
