// Sphere slices of structured and hexahedron-ijk volume meshes.
#include "isovalue/KxSphereSliceExtractIjk.h"

#include "structured/KxBindingCheck.h"

// The parallel flag goes to the inner unstructured slice, whose parallel result is the serial
// one; the tessellator is ignored: the result is the polygons before tessellation.

KiSphereSliceExtractIjk* KiSphereSliceExtractIjk::getNewInstance(const KiVolumeMeshRegular& mesh,
                                                                 bool parallel, KiTessellator*) {
  return new KxSphereSliceExtractRegular(mesh, parallel);
}

KiSphereSliceExtractIjk* KiSphereSliceExtractIjk::getNewInstance(
    const KiVolumeMeshRectilinear& mesh, bool parallel, KiTessellator*) {
  return new KxSphereSliceExtractRectilinear(mesh, parallel);
}

KiSphereSliceExtractIjk* KiSphereSliceExtractIjk::getNewInstance(
    const KiVolumeMeshCurvilinear& mesh, bool parallel, KiTessellator*) {
  return new KxSphereSliceExtractCurvilinear(mesh, parallel);
}

const KiSurfaceMeshUnstructured& KxSphereSliceExtractIjk::extractSphereSlice(
    const KbVec3<double>& center, double radius, const KiCellFilterIjk* cellFilter) {
  m_functor.setSphere(center, radius);
  return slice(cellFilter);
}

KiSphereSliceExtractUnstructuredIjk* KiSphereSliceExtractUnstructuredIjk::getNewInstance(
    const KiVolumeMeshHexahedronIjk& mesh, bool parallel, KiTessellator*) {
  return new KxSphereSliceExtractUnstructuredIjk(mesh, parallel);
}

const KiScalardSetI& KxSphereSliceExtractUnstructuredIjk::extractScalarSet(
    const KiScalardSetIjk& scalarSet) {
  checkBindingOf(scalarSet);
  return KxSphereSliceExtractIjk::extractScalarSet(scalarSet);
}

const KiVec3dSetI& KxSphereSliceExtractUnstructuredIjk::extractVec3Set(
    const KiVec3dSetIjk& vec3Set) {
  checkBindingOf(vec3Set);
  return KxSphereSliceExtractIjk::extractVec3Set(vec3Set);
}

const KiScalardSetI& KxSphereSliceExtractUnstructuredIjk::extractScalarSet(
    const KiScalardSetI& scalarSet) {
  checkBindingOf(scalarSet);
  return m_adaptor.extractScalarSet(scalarSet);
}

const KiVec3dSetI& KxSphereSliceExtractUnstructuredIjk::extractVec3Set(const KiVec3dSetI& vec3Set) {
  checkBindingOf(vec3Set);
  return m_adaptor.extractVec3Set(vec3Set);
}
