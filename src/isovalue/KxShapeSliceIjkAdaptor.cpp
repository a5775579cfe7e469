// The shape slice of a structured or ijk volume mesh.
#include "isovalue/KxShapeSliceIjkAdaptor.h"

#include "cells/KxCellFilterIFromIjk.h"
#include "cells/KxDataSetIFromIjk.h"

KxShapeSliceIjkAdaptor::KxShapeSliceIjkAdaptor(const KiVolumeMeshRegular& mesh) : m_keeper(mesh) {
  init();
}

KxShapeSliceIjkAdaptor::KxShapeSliceIjkAdaptor(const KiVolumeMeshRectilinear& mesh)
    : m_keeper(mesh) {
  init();
}

KxShapeSliceIjkAdaptor::KxShapeSliceIjkAdaptor(const KiVolumeMeshCurvilinear& mesh)
    : m_keeper(mesh) {
  init();
}

KxShapeSliceIjkAdaptor::KxShapeSliceIjkAdaptor(const KiVolumeMeshUnstructuredIjk& mesh)
    : m_keeper(mesh) {
  init();
}

KxShapeSliceIjkAdaptor::KxShapeSliceIjkAdaptor(const KiVolumeMeshHexahedronIjk& mesh)
    : m_keeper(mesh) {
  init();
}

KxShapeSliceIjkAdaptor::~KxShapeSliceIjkAdaptor() = default;

void KxShapeSliceIjkAdaptor::init() {
  // The view hands out one shared cell object, so the inner slice must run serially.
  m_inner = std::make_unique<KxShapeSliceExtractUnstructured>(m_keeper.getView(), false, nullptr);
}

const KiSurfaceMeshUnstructured& KxShapeSliceIjkAdaptor::extract(
    const KxShapeFunctor& functor, const KiCellFilterIjk* cellFilter) {
  std::size_t ni, nj, nk;
  m_keeper.refresh(ni, nj, nk);
  if (cellFilter == nullptr) return m_inner->extractSlice(functor, nullptr);
  const KxCellFilterIFromIjk filter(*cellFilter, ni, nj);
  return m_inner->extractSlice(functor, &filter);
}

const KiScalardSetI& KxShapeSliceIjkAdaptor::extractScalarSet(const KiScalardSetIjk& scalarSet) {
  const KiTopologyIjk& t = m_keeper.getTopologyIjk();
  return m_inner->extractScalarSet(
      KxDataSetIFromIjk<double>(scalarSet, t.getNumCellsI(), t.getNumCellsJ(), t.getNumCellsK()));
}

const KiVec3dSetI& KxShapeSliceIjkAdaptor::extractVec3Set(const KiVec3dSetIjk& vec3Set) {
  const KiTopologyIjk& t = m_keeper.getTopologyIjk();
  return m_inner->extractVec3Set(KxDataSetIFromIjk<KbVec3<double>>(
      vec3Set, t.getNumCellsI(), t.getNumCellsJ(), t.getNumCellsK()));
}

const KiScalardSetI& KxShapeSliceIjkAdaptor::extractScalarSet(const KiScalardSetI& scalarSet) {
  return m_inner->extractScalarSet(scalarSet);
}

const KiVec3dSetI& KxShapeSliceIjkAdaptor::extractVec3Set(const KiVec3dSetI& vec3Set) {
  return m_inner->extractVec3Set(vec3Set);
}

const KiSurfaceMeshUnstructured& KxShapeSliceIjkAdaptor::getExtract() const {
  return m_inner->getExtract();
}

void KxShapeSliceIjkAdaptor::setExtractorCallback(KiExtractorCallback* callback) {
  m_inner->setExtractorCallback(callback);
}
