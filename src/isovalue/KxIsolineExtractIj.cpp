// Isolines of structured surface meshes and their factories.
#include "isovalue/KxIsolineExtractIj.h"

#include <utility>

#include "cells/KxCellFilterIFromIj.h"
#include "cells/KxDataSetIFromIj.h"

KiIsolineExtractIj* KiIsolineExtractIj::getNewInstance(const KiSurfaceMeshRegular& mesh, bool) {
  return new KxIsolineExtractRegular(mesh);
}

KiIsolineExtractIj* KiIsolineExtractIj::getNewInstance(const KiSurfaceMeshRectilinear& mesh, bool) {
  return new KxIsolineExtractRectilinear(mesh);
}

KiIsolineExtractIj* KiIsolineExtractIj::getNewInstance(const KiSurfaceMeshCurvilinear& mesh, bool) {
  return new KxIsolineExtractCurvilinear(mesh);
}

KxIsolineExtractIj::KxIsolineExtractIj(const KiMeshIj& mesh, const KiGeometry& geometry,
                                       std::unique_ptr<KxSurfaceMeshUnstructuredFromMeshIj> view)
    : m_mesh(&mesh),
      m_stamps(std::make_unique<KxInputTimeStamps>(&mesh.getTopology(), &geometry)),
      m_view(std::move(view)),
      m_inner(std::make_unique<KxIsolineExtractUnstructured>(*m_view)) {}

KxIsolineExtractIj::~KxIsolineExtractIj() {
  // The inner extractor borrows the view.
  m_stamps.reset();
  m_inner.reset();
  m_view.reset();
}

void KxIsolineExtractIj::setExtractorCallback(KiExtractorCallback* callback) {
  KxExtractor::setExtractorCallback(callback);
  m_inner->setExtractorCallback(callback);
}

const std::vector<const KiLineMeshUnstructured*>& KxIsolineExtractIj::extractIsoline(
    std::vector<double>& isovalues, const KiScalardSetIj& scalars,
    const KiCellFilterIj* cellFilter) {
  const KiTopologyIj& topology = m_mesh->getTopology();
  const std::size_t ni = topology.getNumCellsI();
  const KxDataSetIFromIj<double> set(scalars, ni, topology.getNumCellsJ());
  if (m_stamps->isMeshChanged(nullptr)) {
    m_view->update();
    m_stamps->update(nullptr);
  }
  if (cellFilter == nullptr) return m_inner->extractIsoline(isovalues, set, nullptr);
  const KxCellFilterIFromIj filter(*cellFilter, ni);
  return m_inner->extractIsoline(isovalues, set, &filter);
}

const std::vector<const KiScalardSetI*>& KxIsolineExtractIj::extractScalarSet(
    const KiScalardSetIj& dataSet) {
  const KiTopologyIj& topology = m_mesh->getTopology();
  const KxDataSetIFromIj<double> set(dataSet, topology.getNumCellsI(), topology.getNumCellsJ());
  return m_inner->extractScalarSet(set);
}

const std::vector<const KiVec3dSetI*>& KxIsolineExtractIj::extractVec3Set(
    const KiVec3dSetIj& dataSet) {
  const KiTopologyIj& topology = m_mesh->getTopology();
  const KxDataSetIFromIj<KbVec3<double>> set(dataSet, topology.getNumCellsI(),
                                             topology.getNumCellsJ());
  return m_inner->extractVec3Set(set);
}

KxIsolineExtractRegular::KxIsolineExtractRegular(const KiSurfaceMeshRegular& mesh)
    : KxIsolineExtractIj(mesh, mesh.getGeometry(),
                         std::make_unique<KxSurfaceMeshUnstructuredFromRegular>(mesh)) {}

KxIsolineExtractRectilinear::KxIsolineExtractRectilinear(const KiSurfaceMeshRectilinear& mesh)
    : KxIsolineExtractIj(mesh, mesh.getGeometry(),
                         std::make_unique<KxSurfaceMeshUnstructuredFromRectilinear>(mesh)) {}

KxIsolineExtractCurvilinear::KxIsolineExtractCurvilinear(const KiSurfaceMeshCurvilinear& mesh)
    : KxIsolineExtractIj(mesh, mesh.getGeometry(),
                         std::make_unique<KxSurfaceMeshUnstructuredFromCurvilinear>(mesh)) {}
