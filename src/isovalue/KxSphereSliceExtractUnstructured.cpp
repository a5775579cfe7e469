// Sphere slice of unstructured volume meshes.
#include "isovalue/KxSphereSliceExtractUnstructured.h"

// Serves sphere slices by loading the sphere into the functor and slicing with it.
KiSphereSliceExtractUnstructured* KiSphereSliceExtractUnstructured::getNewInstance(
    const KiVolumeMeshUnstructured& mesh, bool parallel, KiTessellator* tessellator) {
  return new KxSphereSliceExtractUnstructured(mesh, parallel, tessellator);
}

const KiSurfaceMeshUnstructured& KxSphereSliceExtractUnstructured::extractSphereSlice(
    const KbVec3<double>& center, double radius, const KiCellFilterI* cellFilter) {
  // Precedes extractSlice, which evaluates the functor; an unchanged sphere keeps its stamp, so
  // the node values can be reused.
  m_functor.setSphere(center, radius);
  return extractSlice(m_functor, cellFilter);
}
