// Plane slices of regular volume meshes.
#include "isovalue/KxPlaneSliceExtractRegular.h"

#include "structured/KxCellFilterIFromIjk.h"
#include "structured/KxDataSetIFromIjk.h"

KxPlaneSliceExtractRegular::KxPlaneSliceExtractRegular(const KiVolumeMeshRegular& mesh,
                                                       bool parallel)
    : m_keeper(mesh), m_cut(m_keeper.getView(), parallel) {}

KxPlaneSliceExtractRegular::~KxPlaneSliceExtractRegular() = default;

const KiSurfaceMeshUnstructured& KxPlaneSliceExtractRegular::extractPlaneSlice(
    const KbVec3<double>& normal, double distance, const KiCellFilterIjk* cellFilter) {
  m_functor.setPlane(normal, distance);
  std::size_t ni, nj, nk;
  m_keeper.refresh(ni, nj, nk);
  if (cellFilter == nullptr) return m_cut.extractSlice(m_functor, nullptr);
  const KxCellFilterIFromIjk filter(*cellFilter, ni, nj);
  return m_cut.extractSlice(m_functor, &filter);
}

const KiScalardSetI& KxPlaneSliceExtractRegular::extractScalarSet(
    const KiScalardSetIjk& scalarSet) {
  const KiTopologyIjk& t = m_keeper.getTopologyIjk();
  return m_cut.extractScalarSet(
      KxDataSetIFromIjk<double>(scalarSet, t.getNumCellsI(), t.getNumCellsJ(), t.getNumCellsK()));
}

const KiVec3dSetI& KxPlaneSliceExtractRegular::extractVec3Set(const KiVec3dSetIjk& vec3Set) {
  const KiTopologyIjk& t = m_keeper.getTopologyIjk();
  return m_cut.extractVec3Set(KxDataSetIFromIjk<KbVec3<double>>(
      vec3Set, t.getNumCellsI(), t.getNumCellsJ(), t.getNumCellsK()));
}

void KxPlaneSliceExtractRegular::setExtractorCallback(KiExtractorCallback* callback) {
  KxExtractor::setExtractorCallback(callback);
  m_cut.setExtractorCallback(callback);
}
