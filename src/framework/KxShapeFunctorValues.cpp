// Per-node shape-functor values.
#include "framework/KxShapeFunctorValues.h"

#include <algorithm>

#include <tbb/blocked_range.h>
#include <tbb/partitioner.h>

#include "framework/KxParallel.h"

KxShapeFunctorValues::KxShapeFunctorValues(const KiMeshUnstructuredI& mesh) : m_mesh(&mesh) {
  m_changes.watch(KxInput::Topology, &mesh.getTopology(), KxChange::Rebuild);
  m_changes.watch(KxInput::Geometry, &mesh.getGeometry(), KxChange::Rebuild);
  m_changes.watch(KxInput::Functor, static_cast<const KxShapeFunctor*>(nullptr), KxChange::Rebuild);
}

void KxShapeFunctorValues::update(const KxShapeFunctor& functor,
                                  KeXtractedScalarSetI<double>& values, bool parallel) {
  m_changes.setInput(KxInput::Functor, &functor);
  if (m_changes.classify() == KxChange::None) return;
  const KiGeometryI& geometry = m_mesh->getGeometry();
  const KiTopologyExplicitI& topology = m_mesh->getTopology();
  const std::size_t end = topology.getEndNodeId();
  const std::size_t begin = topology.getBeginNodeId();
  // Every value from begin on is written below, so only those under begin are cleared.
  values.resize(end);
  for (std::size_t i = 0; i < std::min(begin, end); ++i) values.set(i, 0.0);
  auto fill = [&](const tbb::blocked_range<std::size_t>& range) {
    for (std::size_t i = range.begin(); i < range.end(); ++i) {
      values.set(i, functor.getValue(geometry.getCoord(i)));
    }
  };
  // Below this many nodes the threads cost more than they save.
  const std::size_t grain = 4096;
  if (parallel && begin < end && end - begin > grain) {
    tbb::static_partitioner partitioner;
    KxParallel::parallelFor(tbb::blocked_range<std::size_t>(begin, end, grain), fill, partitioner);
  } else if (begin < end) {
    fill(tbb::blocked_range<std::size_t>(begin, end));
  }
  m_changes.record();
}
