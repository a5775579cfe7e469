// Clip line of structured surface meshes and its factories.
#include "isovalue/KxClipLineExtractIj.h"

#include <utility>

#include "cells/KxCellFilterIFromIj.h"
#include "cells/KxDataSetIFromIj.h"

KiClipLineExtractIj* KiClipLineExtractIj::getNewInstance(const KiSurfaceMeshRegular& mesh, bool,
                                                         KiTessellator*) {
  return new KxClipLineExtractRegular(mesh);
}

KiClipLineExtractIj* KiClipLineExtractIj::getNewInstance(const KiSurfaceMeshCurvilinear& mesh, bool,
                                                         KiTessellator*) {
  return new KxClipLineExtractCurvilinear(mesh);
}

KiClipLineExtractIj* KiClipLineExtractIj::getNewInstance(const KiSurfaceMeshRectilinear& mesh, bool,
                                                         KiTessellator*) {
  return new KxClipLineExtractRectilinear(mesh);
}

KxClipLineExtractIj::KxClipLineExtractIj(const KiMeshIj& mesh, const KiGeometry& geometry,
                                         std::unique_ptr<KxSurfaceMeshUnstructuredFromMeshIj> view)
    : m_mesh(&mesh),
      m_stamps(std::make_unique<KxInputTimeStamps>(&mesh.getTopology(), &geometry)),
      m_view(std::move(view)),
      m_inner(std::make_unique<KxClipLineExtractUnstructured>(*m_view)) {}

KxClipLineExtractIj::~KxClipLineExtractIj() {
  // The inner clip line borrows the view.
  m_stamps.reset();
  m_inner.reset();
  m_view.reset();
}

void KxClipLineExtractIj::setExtractorCallback(KiExtractorCallback* callback) {
  KxExtractor::setExtractorCallback(callback);
  m_inner->setExtractorCallback(callback);
}

const KiLineMeshUnstructured& KxClipLineExtractIj::extractClipLine(
    const KbVec3<double>& normal, double distance, const KiCellFilterIj* cellFilter) {
  const std::size_t ni = m_mesh->getTopology().getNumCellsI();
  if (m_stamps->isMeshChanged(nullptr)) {
    m_view->update();
    m_stamps->update(nullptr);
  }
  if (cellFilter == nullptr) return m_inner->extractClipLine(normal, distance, nullptr);
  const KxCellFilterIFromIj filter(*cellFilter, ni);
  return m_inner->extractClipLine(normal, distance, &filter);
}

const KiScalardSetI& KxClipLineExtractIj::extractScalarSet(const KiScalardSetIj& dataSet) {
  const KiTopologyIj& topology = m_mesh->getTopology();
  const KxDataSetIFromIj<double> set(dataSet, topology.getNumCellsI(), topology.getNumCellsJ());
  return m_inner->extractScalarSet(set);
}

const KiVec3dSetI& KxClipLineExtractIj::extractVec3Set(const KiVec3dSetIj& dataSet) {
  const KiTopologyIj& topology = m_mesh->getTopology();
  const KxDataSetIFromIj<KbVec3<double>> set(dataSet, topology.getNumCellsI(),
                                             topology.getNumCellsJ());
  return m_inner->extractVec3Set(set);
}

KxClipLineExtractRegular::KxClipLineExtractRegular(const KiSurfaceMeshRegular& mesh)
    : KxClipLineExtractIj(mesh, mesh.getGeometry(),
                          std::make_unique<KxSurfaceMeshUnstructuredFromRegular>(mesh)) {}

KxClipLineExtractRectilinear::KxClipLineExtractRectilinear(const KiSurfaceMeshRectilinear& mesh)
    : KxClipLineExtractIj(mesh, mesh.getGeometry(),
                          std::make_unique<KxSurfaceMeshUnstructuredFromRectilinear>(mesh)) {}

KxClipLineExtractCurvilinear::KxClipLineExtractCurvilinear(const KiSurfaceMeshCurvilinear& mesh)
    : KxClipLineExtractIj(mesh, mesh.getGeometry(),
                          std::make_unique<KxSurfaceMeshUnstructuredFromCurvilinear>(mesh)) {}
