// Plane slice of unstructured volume meshes.
#include "isovalue/KxPlaneSliceExtractUnstructured.h"

// Creates the unstructured plane slice, passing the tessellator on, and answers each request by
// setting the plane first, since extractSlice reads it from the shared functor.
KiPlaneSliceExtractUnstructured* KiPlaneSliceExtractUnstructured::getNewInstance(
    const KiVolumeMeshUnstructured& mesh, bool parallel, KiTessellator* tessellator) {
  return new KxPlaneSliceExtractUnstructured(mesh, parallel, tessellator);
}

const KiSurfaceMeshUnstructured& KxPlaneSliceExtractUnstructured::extractPlaneSlice(
    const KbVec3<double>& normal, double distance, const KiCellFilterI* cellFilter) {
  m_functor.setPlane(normal, distance);
  return extractSlice(m_functor, cellFilter);
}
