// Cylinder slices of structured and hexahedron-ijk volume meshes.
#include "isovalue/KxCylinderSliceExtractIjk.h"

// The parallel flag goes to the inner unstructured slice, whose parallel result is the serial
// one; the tessellator is ignored: the result is the polygons before tessellation.

KiCylinderSliceExtractIjk* KiCylinderSliceExtractIjk::getNewInstance(
    const KiVolumeMeshRegular& mesh, bool parallel, KiTessellator*) {
  return new KxCylinderSliceExtractRegular(mesh, parallel);
}

KiCylinderSliceExtractIjk* KiCylinderSliceExtractIjk::getNewInstance(
    const KiVolumeMeshRectilinear& mesh, bool parallel, KiTessellator*) {
  return new KxCylinderSliceExtractRectilinear(mesh, parallel);
}

KiCylinderSliceExtractIjk* KiCylinderSliceExtractIjk::getNewInstance(
    const KiVolumeMeshCurvilinear& mesh, bool parallel, KiTessellator*) {
  return new KxCylinderSliceExtractCurvilinear(mesh, parallel);
}

const KiSurfaceMeshUnstructured& KxCylinderSliceExtractIjk::extractCylinderSlice(
    const KbVec3<double>& center, double radius, const KbVec3<double>& axis,
    const KiCellFilterIjk* cellFilter) {
  m_functor.setCylinder(center, axis, radius);
  return slice(cellFilter);
}

KiCylinderSliceExtractUnstructuredIjk* KiCylinderSliceExtractUnstructuredIjk::getNewInstance(
    const KiVolumeMeshHexahedronIjk& mesh, bool parallel, KiTessellator*) {
  return new KxCylinderSliceExtractUnstructuredIjk(mesh, parallel);
}
