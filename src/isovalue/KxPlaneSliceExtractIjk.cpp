// Plane slices of structured volume meshes.
#include "isovalue/KxPlaneSliceExtractIjk.h"

#include "isovalue/KxPlaneSliceExtractRegular.h"

// The parallel flag goes to the inner unstructured slice, whose parallel result is the serial
// one; the tessellator is ignored: the result is the polygons before tessellation.

KiPlaneSliceExtractIjk* KiPlaneSliceExtractIjk::getNewInstance(const KiVolumeMeshRegular& mesh,
                                                               bool parallel, KiTessellator*) {
  return new KxPlaneSliceExtractRegular(mesh, parallel);
}

KiPlaneSliceExtractIjk* KiPlaneSliceExtractIjk::getNewInstance(const KiVolumeMeshRectilinear& mesh,
                                                               bool parallel, KiTessellator*) {
  return new KxPlaneSliceExtractRectilinear(mesh, parallel);
}

KiPlaneSliceExtractIjk* KiPlaneSliceExtractIjk::getNewInstance(const KiVolumeMeshCurvilinear& mesh,
                                                               bool parallel, KiTessellator*) {
  return new KxPlaneSliceExtractCurvilinear(mesh, parallel);
}

const KiSurfaceMeshUnstructured& KxPlaneSliceExtractIjk::extractPlaneSlice(
    const KbVec3<double>& normal, double distance, const KiCellFilterIjk* cellFilter) {
  m_functor.setPlane(normal, distance);
  return slice(cellFilter);
}
