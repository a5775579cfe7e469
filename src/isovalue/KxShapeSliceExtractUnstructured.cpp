// Shape slices of unstructured volume meshes.
#include "isovalue/KxShapeSliceExtractUnstructured.h"

#include "framework/KxParallel.h"

// Turns a shape slice into an isosurface request: the functor is evaluated at the mesh nodes into
// m_values, and the inner extractor cuts the mesh where those values are 0. Results and data sets
// are then asked of the inner extractor, so this class keeps no surface of its own.
KxShapeSliceExtractUnstructured::KxShapeSliceExtractUnstructured(
    const KiVolumeMeshUnstructured& mesh, bool parallel, KiTessellator* tessellator)
    : KxShapeExtractUnstructured(mesh),
      m_mesh(&mesh),
      m_inner(KiIsosurfExtractUnstructured::getNewInstance(mesh, parallel, tessellator)),
      m_parallel(parallel) {}

KxShapeSliceExtractUnstructured::~KxShapeSliceExtractUnstructured() = default;

const KiSurfaceMeshUnstructured& KxShapeSliceExtractUnstructured::extractSlice(
    const KxShapeFunctor& functor, const KiCellFilterI* cellFilter) {
  const KxParallel::SizeScope small(m_mesh->getTopology().getNumCells());
  // Has to come before the cut, which reads m_values.
  m_functorValues.update(functor, m_values, m_parallel);
  return m_inner->extractIsosurf(0.0, m_values, cellFilter);
}

const KiScalardSetI& KxShapeSliceExtractUnstructured::extractScalarSet(
    const KiScalardSetI& scalarSet) {
  return m_inner->extractScalarSet(scalarSet);
}

const KiVec3dSetI& KxShapeSliceExtractUnstructured::extractVec3Set(const KiVec3dSetI& vec3Set) {
  return m_inner->extractVec3Set(vec3Set);
}

const KiSurfaceMeshUnstructured& KxShapeSliceExtractUnstructured::getExtract() const {
  return m_inner->getExtract();
}

void KxShapeSliceExtractUnstructured::setExtractorCallback(KiExtractorCallback* callback) {
  // The base and the inner extractor both receive the callback, because the cutting itself happens
  // in the inner one.
  KxExtractor::setExtractorCallback(callback);
  m_inner->setExtractorCallback(callback);
}
