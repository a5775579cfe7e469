// Isolines of structured surface meshes and their factories.
#include "isovalue/KxIsolineExtractIj.h"

#include "structured/KxCellFilterIFromIj.h"
#include "structured/KxDataSetIFromIj.h"

KiIsolineExtractIj* KiIsolineExtractIj::getNewInstance(const KiSurfaceMeshRegular& mesh,
                                                       bool parallel) {
  return new KxIsolineExtractRegular(mesh, parallel);
}

KiIsolineExtractIj* KiIsolineExtractIj::getNewInstance(const KiSurfaceMeshRectilinear& mesh,
                                                       bool parallel) {
  return new KxIsolineExtractRectilinear(mesh, parallel);
}

KiIsolineExtractIj* KiIsolineExtractIj::getNewInstance(const KiSurfaceMeshCurvilinear& mesh,
                                                       bool parallel) {
  return new KxIsolineExtractCurvilinear(mesh, parallel);
}

void KxIsolineExtractIj::setExtractorCallback(KiExtractorCallback* callback) {
  KxExtractor::setExtractorCallback(callback);
  m_inner.setExtractorCallback(callback);
}

const std::vector<const KiLineMeshUnstructured*>& KxIsolineExtractIj::extractIsoline(
    std::vector<double>& isovalues, const KiScalardSetIj& scalars,
    const KiCellFilterIj* cellFilter) {
  const KiTopologyIj& topology = m_keeper.getTopologyIj();
  const std::size_t ni = topology.getNumCellsI();
  const KxDataSetIFromIj<double> set(scalars, ni, topology.getNumCellsJ());
  m_keeper.refresh();
  if (cellFilter == nullptr) return m_inner.extractIsoline(isovalues, set, nullptr);
  const KxCellFilterIFromIj filter(*cellFilter, ni);
  return m_inner.extractIsoline(isovalues, set, &filter);
}

const std::vector<const KiScalardSetI*>& KxIsolineExtractIj::extractScalarSet(
    const KiScalardSetIj& dataSet) {
  const KiTopologyIj& topology = m_keeper.getTopologyIj();
  const KxDataSetIFromIj<double> set(dataSet, topology.getNumCellsI(), topology.getNumCellsJ());
  return m_inner.extractScalarSet(set);
}

const std::vector<const KiVec3dSetI*>& KxIsolineExtractIj::extractVec3Set(
    const KiVec3dSetIj& dataSet) {
  const KiTopologyIj& topology = m_keeper.getTopologyIj();
  const KxDataSetIFromIj<KbVec3<double>> set(dataSet, topology.getNumCellsI(),
                                             topology.getNumCellsJ());
  return m_inner.extractVec3Set(set);
}
