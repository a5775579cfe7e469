// Plane slices of structured volume meshes.
#include "isovalue/KxPlaneSliceExtractIjk.h"

// The parallel flag and the tessellator are ignored: the views hand out one shared cell object,
// so the slice runs serially, and the result is the polygons before tessellation.

KiPlaneSliceExtractIjk* KiPlaneSliceExtractIjk::getNewInstance(const KiVolumeMeshRegular& mesh,
                                                               bool, KiTessellator*) {
  return new KxPlaneSliceExtractRegular(mesh);
}

KiPlaneSliceExtractIjk* KiPlaneSliceExtractIjk::getNewInstance(const KiVolumeMeshRectilinear& mesh,
                                                               bool, KiTessellator*) {
  return new KxPlaneSliceExtractRectilinear(mesh);
}

KiPlaneSliceExtractIjk* KiPlaneSliceExtractIjk::getNewInstance(const KiVolumeMeshCurvilinear& mesh,
                                                               bool, KiTessellator*) {
  return new KxPlaneSliceExtractCurvilinear(mesh);
}

const KiSurfaceMeshUnstructured& KxPlaneSliceExtractIjk::extractPlaneSlice(
    const KbVec3<double>& normal, double distance, const KiCellFilterIjk* cellFilter) {
  m_functor.setPlane(normal, distance);
  return slice(cellFilter);
}
