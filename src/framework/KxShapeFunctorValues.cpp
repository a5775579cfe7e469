// Per-node shape-functor values.
#include "framework/KxShapeFunctorValues.h"

namespace {

KxShapeInputTimeStamps makeStamps(const KiMeshUnstructuredI& mesh) {
  const KiGeometryI& geometry = mesh.getGeometry();
  const KiTopologyExplicitI& topology = mesh.getTopology();
  return KxShapeInputTimeStamps(&topology, &geometry, nullptr);
}

}  // namespace

KxShapeFunctorValues::KxShapeFunctorValues(const KiMeshUnstructuredI& mesh)
    : m_mesh(&mesh), m_stamps(makeStamps(mesh)) {}

void KxShapeFunctorValues::update(const KxShapeFunctor& functor,
                                  KeXtractedScalarSetI<double>& values) {
  if (m_stamps.getTopology()->getTimeStamp() == m_stamps.topologyStamp &&
      m_stamps.getGeometry()->getTimeStamp() == m_stamps.geometryStamp &&
      m_stamps.cellFilterStamp == SIZE_MAX && !m_stamps.isFunctorChanged(functor)) {
    return;
  }
  const KiGeometryI& geometry = m_mesh->getGeometry();
  const KiTopologyExplicitI& topology = m_mesh->getTopology();
  const std::size_t end = topology.getEndNodeId();
  values.assign(end, 0.0);
  for (std::size_t i = topology.getBeginNodeId(); i < end; ++i) {
    values.set(i, functor.getValue(geometry.getCoord(i)));
  }
  m_stamps.update(functor, nullptr);
}
