// Plane slices of unstructured-ijk and hexahedron-ijk volume meshes.
#include "isovalue/KxPlaneSliceExtractUnstructuredIjk.h"

#include "isovalue/KxBindingCheck.h"

// The parallel flag and the tessellator are ignored, as for the structured meshes.

KiPlaneSliceExtractUnstructuredIjk* KiPlaneSliceExtractUnstructuredIjk::getNewInstance(
    const KiVolumeMeshUnstructuredIjk& mesh, bool, KiTessellator*) {
  return new KxPlaneSliceExtractUnstructuredIjk(mesh);
}

KiPlaneSliceExtractUnstructuredIjk* KiPlaneSliceExtractUnstructuredIjk::getNewInstance(
    const KiVolumeMeshHexahedronIjk& mesh, bool, KiTessellator*) {
  return new KxPlaneSliceExtractUnstructuredIjk(mesh);
}

KxPlaneSliceExtractUnstructuredIjk::KxPlaneSliceExtractUnstructuredIjk(
    const KiVolumeMeshUnstructuredIjk& mesh)
    : m_adaptor(std::make_unique<KxShapeSliceIjkAdaptor>(mesh)) {}

KxPlaneSliceExtractUnstructuredIjk::KxPlaneSliceExtractUnstructuredIjk(
    const KiVolumeMeshHexahedronIjk& mesh)
    : m_adaptor(std::make_unique<KxShapeSliceIjkAdaptor>(mesh)) {}

KxPlaneSliceExtractUnstructuredIjk::~KxPlaneSliceExtractUnstructuredIjk() = default;

const KiSurfaceMeshUnstructured& KxPlaneSliceExtractUnstructuredIjk::extractPlaneSlice(
    const KbVec3<double>& normal, double distance, const KiCellFilterIjk* cellFilter) {
  m_functor.setPlane(normal, distance);
  return m_adaptor->extract(m_functor, cellFilter);
}

const KiScalardSetI& KxPlaneSliceExtractUnstructuredIjk::extractScalarSet(
    const KiScalardSetIjk& scalarSet) {
  checkBindingOf(scalarSet);
  return m_adaptor->extractScalarSet(scalarSet);
}

const KiScalardSetI& KxPlaneSliceExtractUnstructuredIjk::extractScalarSet(
    const KiScalardSetI& scalarSet) {
  checkBindingOf(scalarSet);
  return m_adaptor->extractScalarSet(scalarSet);
}

const KiVec3dSetI& KxPlaneSliceExtractUnstructuredIjk::extractVec3Set(
    const KiVec3dSetIjk& vec3Set) {
  checkBindingOf(vec3Set);
  return m_adaptor->extractVec3Set(vec3Set);
}

const KiVec3dSetI& KxPlaneSliceExtractUnstructuredIjk::extractVec3Set(const KiVec3dSetI& vec3Set) {
  checkBindingOf(vec3Set);
  return m_adaptor->extractVec3Set(vec3Set);
}

const KiSurfaceMeshUnstructured& KxPlaneSliceExtractUnstructuredIjk::getExtract() const {
  return m_adaptor->getExtract();
}

void KxPlaneSliceExtractUnstructuredIjk::setExtractorCallback(KiExtractorCallback* callback) {
  KxExtractor::setExtractorCallback(callback);
  m_adaptor->setExtractorCallback(callback);
}
