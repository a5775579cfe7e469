// Plane slices of unstructured-ijk and hexahedron-ijk volume meshes.
#include "isovalue/KxPlaneSliceExtractUnstructuredIjk.h"

#include "structured/KxBindingCheck.h"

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

const KiScalardSetI& KxPlaneSliceExtractUnstructuredIjk::extractScalarSet(
    const KiScalardSetIjk& scalarSet) {
  checkBindingOf(scalarSet);
  return m_adaptor.extractScalarSet(scalarSet);
}

const KiScalardSetI& KxPlaneSliceExtractUnstructuredIjk::extractScalarSet(
    const KiScalardSetI& scalarSet) {
  checkBindingOf(scalarSet);
  return m_adaptor.extractScalarSet(scalarSet);
}

const KiVec3dSetI& KxPlaneSliceExtractUnstructuredIjk::extractVec3Set(
    const KiVec3dSetIjk& vec3Set) {
  checkBindingOf(vec3Set);
  return m_adaptor.extractVec3Set(vec3Set);
}

const KiVec3dSetI& KxPlaneSliceExtractUnstructuredIjk::extractVec3Set(const KiVec3dSetI& vec3Set) {
  checkBindingOf(vec3Set);
  return m_adaptor.extractVec3Set(vec3Set);
}
