// Clip line of unstructured surface meshes.
#include "isovalue/KxClipLineExtractUnstructured.h"

#include <vector>

// Cuts a surface mesh with a plane by turning the plane into one value per node and asking an
// inner isoline extractor for the isovalue 0. That extractor answers with lists, so the methods
// here hand out the front entry, and the accessors fall back to an empty member when the list has
// none.
KiClipLineExtractUnstructured* KiClipLineExtractUnstructured::getNewInstance(
    const KiSurfaceMeshUnstructured& mesh, bool parallel, KiTessellator*) {
  return new KxClipLineExtractUnstructured(mesh, parallel);
}

KxClipLineExtractUnstructured::KxClipLineExtractUnstructured(const KiSurfaceMeshUnstructured& mesh,
                                                             bool parallel)
    : KxShapeExtractUnstructured(mesh),
      m_parallel(parallel),
      m_inner(KiIsolineExtractUnstructured::getNewInstance(mesh, parallel)) {}

KxClipLineExtractUnstructured::~KxClipLineExtractUnstructured() = default;

const KiLineMeshUnstructured& KxClipLineExtractUnstructured::extractClipLine(
    const KbVec3<double>& normal, double distance, const KiCellFilterI* cellFilter) {
  // The order is fixed: the functor needs the new plane before update evaluates it, and m_values
  // must be current before the isoline is cut from it.
  m_functor.setPlane(normal, distance);
  m_functorValues.update(m_functor, m_values, m_parallel);
  std::vector<double> isovalues(1, 0.0);
  // A single isovalue is requested, so its line is the front entry.
  return *m_inner->extractIsoline(isovalues, m_values, cellFilter).front();
}

const KiScalardSetI& KxClipLineExtractUnstructured::extractScalarSet(const KiScalardSetI& dataSet) {
  const auto& sets = m_inner->extractScalarSet(dataSet);
  if (sets.empty()) return m_emptyScalars;
  return *sets.front();
}

const KiVec3dSetI& KxClipLineExtractUnstructured::extractVec3Set(const KiVec3dSetI& dataSet) {
  const auto& sets = m_inner->extractVec3Set(dataSet);
  if (sets.empty()) return m_emptyVec3s;
  return *sets.front();
}

const KiLineMeshUnstructured& KxClipLineExtractUnstructured::getExtract() const {
  const auto& meshes = m_inner->getExtract();
  if (meshes.empty()) return m_empty;
  return *meshes.front();
}

void KxClipLineExtractUnstructured::setExtractorCallback(KiExtractorCallback* callback) {
  KxExtractor::setExtractorCallback(callback);
  m_inner->setExtractorCallback(callback);
}
