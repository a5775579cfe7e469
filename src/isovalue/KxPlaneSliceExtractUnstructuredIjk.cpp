// Plane slices of unstructured-ijk and hexahedron-ijk volume meshes.
#include "isovalue/KxPlaneSliceExtractUnstructuredIjk.h"

// The parallel flag goes to the inner slice; the tessellator is ignored, as for the structured
// meshes.

KiPlaneSliceExtractUnstructuredIjk* KiPlaneSliceExtractUnstructuredIjk::getNewInstance(
    const KiVolumeMeshUnstructuredIjk& mesh, bool parallel, KiTessellator*) {
  return new KxPlaneSliceExtractUnstructuredIjk(mesh, parallel);
}

KiPlaneSliceExtractUnstructuredIjk* KiPlaneSliceExtractUnstructuredIjk::getNewInstance(
    const KiVolumeMeshHexahedronIjk& mesh, bool parallel, KiTessellator*) {
  return new KxPlaneSliceExtractUnstructuredIjk(mesh, parallel);
}

const KiSurfaceMeshUnstructured& KxPlaneSliceExtractUnstructuredIjk::extractPlaneSlice(
    const KbVec3<double>& normal, double distance, const KiCellFilterIjk* cellFilter) {
  m_functor.setPlane(normal, distance);
  return slice(cellFilter);
}
