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

KxPlaneSliceExtractIjk::~KxPlaneSliceExtractIjk() = default;

const KiSurfaceMeshUnstructured& KxPlaneSliceExtractIjk::extractPlaneSlice(
    const KbVec3<double>& normal, double distance, const KiCellFilterIjk* cellFilter) {
  m_functor.setPlane(normal, distance);
  return m_adaptor->extract(m_functor, cellFilter);
}

const KiScalardSetI& KxPlaneSliceExtractIjk::extractScalarSet(const KiScalardSetIjk& scalarSet) {
  return m_adaptor->extractScalarSet(scalarSet);
}

const KiVec3dSetI& KxPlaneSliceExtractIjk::extractVec3Set(const KiVec3dSetIjk& vec3Set) {
  return m_adaptor->extractVec3Set(vec3Set);
}

const KiSurfaceMeshUnstructured& KxPlaneSliceExtractIjk::getExtract() const {
  return m_adaptor->getExtract();
}

void KxPlaneSliceExtractIjk::setExtractorCallback(KiExtractorCallback* callback) {
  KxExtractor::setExtractorCallback(callback);
  m_adaptor->setExtractorCallback(callback);
}
