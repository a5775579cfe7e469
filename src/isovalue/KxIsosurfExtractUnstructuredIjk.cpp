// Isosurfaces of unstructured-ijk and hexahedron-ijk volume meshes.
#include "isovalue/KxIsosurfExtractUnstructuredIjk.h"

#include "structured/KxBindingCheck.h"
#include "structured/KxCellFilterIFromIjk.h"
#include "structured/KxDataSetIFromIjk.h"

// The parallel flag goes to the inner extractor; the tessellator is ignored, as for the structured
// meshes.

KiIsosurfExtractUnstructuredIjk* KiIsosurfExtractUnstructuredIjk::getNewInstance(
    const KiVolumeMeshUnstructuredIjk& mesh, bool parallel, KiTessellator*) {
  return new KxIsosurfExtractUnstructuredIjk(mesh, parallel);
}

KiIsosurfExtractUnstructuredIjk* KiIsosurfExtractUnstructuredIjk::getNewInstance(
    const KiVolumeMeshHexahedronIjk& mesh, bool parallel, KiTessellator*) {
  return new KxIsosurfExtractUnstructuredIjk(mesh, parallel);
}

KxIsosurfExtractUnstructuredIjk::KxIsosurfExtractUnstructuredIjk(
    const KiVolumeMeshUnstructuredIjk& mesh, bool parallel)
    : m_keeper(mesh), m_inner(m_keeper.getView(), parallel, nullptr) {}

KxIsosurfExtractUnstructuredIjk::KxIsosurfExtractUnstructuredIjk(
    const KiVolumeMeshHexahedronIjk& mesh, bool parallel)
    : m_keeper(mesh), m_inner(m_keeper.getView(), parallel, nullptr) {}

KxIsosurfExtractUnstructuredIjk::~KxIsosurfExtractUnstructuredIjk() = default;

const KiSurfaceMeshUnstructured& KxIsosurfExtractUnstructuredIjk::extractIsosurf(
    double isovalue, const KiScalardSetI& scalarSet, const KiCellFilterIjk* cellFilter) {
  std::size_t ni, nj, nk;
  m_keeper.refresh(ni, nj, nk);
  if (cellFilter == nullptr) return m_inner.extractIsosurf(isovalue, scalarSet, nullptr);
  const KxCellFilterIFromIjk filter(*cellFilter, ni, nj);
  return m_inner.extractIsosurf(isovalue, scalarSet, &filter);
}

const KiScalardSetI& KxIsosurfExtractUnstructuredIjk::extractScalarSet(
    const KiScalardSetIjk& scalarSet) {
  checkBindingOf(scalarSet);
  const KiTopologyIjk& t = m_keeper.getTopologyIjk();
  return m_inner.extractScalarSet(
      KxDataSetIFromIjk<double>(scalarSet, t.getNumCellsI(), t.getNumCellsJ(), t.getNumCellsK()));
}

const KiScalardSetI& KxIsosurfExtractUnstructuredIjk::extractScalarSet(
    const KiScalardSetI& scalarSet) {
  checkBindingOf(scalarSet);
  return m_inner.extractScalarSet(scalarSet);
}

const KiVec3dSetI& KxIsosurfExtractUnstructuredIjk::extractVec3Set(const KiVec3dSetIjk& vec3Set) {
  checkBindingOf(vec3Set);
  const KiTopologyIjk& t = m_keeper.getTopologyIjk();
  return m_inner.extractVec3Set(KxDataSetIFromIjk<KbVec3<double>>(
      vec3Set, t.getNumCellsI(), t.getNumCellsJ(), t.getNumCellsK()));
}

const KiVec3dSetI& KxIsosurfExtractUnstructuredIjk::extractVec3Set(const KiVec3dSetI& vec3Set) {
  checkBindingOf(vec3Set);
  return m_inner.extractVec3Set(vec3Set);
}

const KiSurfaceMeshUnstructured& KxIsosurfExtractUnstructuredIjk::getExtract() const {
  return m_inner.getExtract();
}

void KxIsosurfExtractUnstructuredIjk::setExtractorCallback(KiExtractorCallback* callback) {
  KxExtractor::setExtractorCallback(callback);
  m_inner.setExtractorCallback(callback);
}
