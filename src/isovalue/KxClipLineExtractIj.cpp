// Clip line of structured surface meshes and its factories.
#include "isovalue/KxClipLineExtractIj.h"

#include "structured/KxCellFilterIFromIj.h"
#include "structured/KxDataSetIFromIj.h"

KiClipLineExtractIj* KiClipLineExtractIj::getNewInstance(const KiSurfaceMeshRegular& mesh,
                                                         bool parallel, KiTessellator*) {
  return new KxClipLineExtractRegular(mesh, parallel);
}

KiClipLineExtractIj* KiClipLineExtractIj::getNewInstance(const KiSurfaceMeshCurvilinear& mesh,
                                                         bool parallel, KiTessellator*) {
  return new KxClipLineExtractCurvilinear(mesh, parallel);
}

KiClipLineExtractIj* KiClipLineExtractIj::getNewInstance(const KiSurfaceMeshRectilinear& mesh,
                                                         bool parallel, KiTessellator*) {
  return new KxClipLineExtractRectilinear(mesh, parallel);
}

void KxClipLineExtractIj::setExtractorCallback(KiExtractorCallback* callback) {
  KxExtractor::setExtractorCallback(callback);
  m_inner.setExtractorCallback(callback);
}

const KiLineMeshUnstructured& KxClipLineExtractIj::extractClipLine(
    const KbVec3<double>& normal, double distance, const KiCellFilterIj* cellFilter) {
  const std::size_t ni = m_keeper.getTopologyIj().getNumCellsI();
  m_keeper.refresh();
  if (cellFilter == nullptr) return m_inner.extractClipLine(normal, distance, nullptr);
  const KxCellFilterIFromIj filter(*cellFilter, ni);
  return m_inner.extractClipLine(normal, distance, &filter);
}

const KiScalardSetI& KxClipLineExtractIj::extractScalarSet(const KiScalardSetIj& dataSet) {
  const KiTopologyIj& topology = m_keeper.getTopologyIj();
  const KxDataSetIFromIj<double> set(dataSet, topology.getNumCellsI(), topology.getNumCellsJ());
  return m_inner.extractScalarSet(set);
}

const KiVec3dSetI& KxClipLineExtractIj::extractVec3Set(const KiVec3dSetIj& dataSet) {
  const KiTopologyIj& topology = m_keeper.getTopologyIj();
  const KxDataSetIFromIj<KbVec3<double>> set(dataSet, topology.getNumCellsI(),
                                             topology.getNumCellsJ());
  return m_inner.extractVec3Set(set);
}
