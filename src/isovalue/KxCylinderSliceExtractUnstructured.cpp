// Cylinder slice of unstructured volume meshes.
#include "isovalue/KxCylinderSliceExtractUnstructured.h"

// Creates the cylinder slice with new and answers each request by loading the functor first, then
// slicing the mesh with it.
KiCylinderSliceExtractUnstructured* KiCylinderSliceExtractUnstructured::getNewInstance(
    const KiVolumeMeshUnstructured& mesh, bool parallel, KiTessellator* tessellator) {
  return new KxCylinderSliceExtractUnstructured(mesh, parallel, tessellator);
}

const KiSurfaceMeshUnstructured& KxCylinderSliceExtractUnstructured::extractCylinderSlice(
    const KbVec3<double>& center, double radius, const KbVec3<double>& axis,
    const KiCellFilterI* cellFilter) {
  // A cylinder whose axis is only negated or rescaled keeps the functor's time stamp.
  m_functor.setCylinder(center, axis, radius);
  return extractSlice(m_functor, cellFilter);
}
