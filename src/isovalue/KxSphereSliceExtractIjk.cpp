// Sphere slices of structured and hexahedron-ijk volume meshes.
#include "isovalue/KxSphereSliceExtractIjk.h"

// The parallel flag goes to the inner unstructured slice, whose parallel result is the serial
// one; the tessellator is ignored: the result is the polygons before tessellation.

KiSphereSliceExtractIjk* KiSphereSliceExtractIjk::getNewInstance(const KiVolumeMeshRegular& mesh,
                                                                 bool parallel, KiTessellator*) {
  return new KxSphereSliceExtractRegular(mesh, parallel);
}

KiSphereSliceExtractIjk* KiSphereSliceExtractIjk::getNewInstance(
    const KiVolumeMeshRectilinear& mesh, bool parallel, KiTessellator*) {
  return new KxSphereSliceExtractRectilinear(mesh, parallel);
}

KiSphereSliceExtractIjk* KiSphereSliceExtractIjk::getNewInstance(
    const KiVolumeMeshCurvilinear& mesh, bool parallel, KiTessellator*) {
  return new KxSphereSliceExtractCurvilinear(mesh, parallel);
}

const KiSurfaceMeshUnstructured& KxSphereSliceExtractIjk::extractSphereSlice(
    const KbVec3<double>& center, double radius, const KiCellFilterIjk* cellFilter) {
  m_functor.setSphere(center, radius);
  return slice(cellFilter);
}

KiSphereSliceExtractUnstructuredIjk* KiSphereSliceExtractUnstructuredIjk::getNewInstance(
    const KiVolumeMeshHexahedronIjk& mesh, bool parallel, KiTessellator*) {
  return new KxSphereSliceExtractUnstructuredIjk(mesh, parallel);
}
