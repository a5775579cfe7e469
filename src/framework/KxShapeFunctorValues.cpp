// Per-node shape-functor values.
#include "framework/KxShapeFunctorValues.h"

#include <algorithm>

#include <tbb/blocked_range.h>
#include <tbb/partitioner.h>

#include "framework/KxIdRunReader.h"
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
  // A view that reads runs of ids gives the coordinates a slice at a time.
  const auto* runs = dynamic_cast<const KxCoordRunReader*>(&geometry);
  auto fill = [&](const tbb::blocked_range<std::size_t>& range) {
    if (runs == nullptr) {
      for (std::size_t i = range.begin(); i < range.end(); ++i) {
        values.set(i, functor.getValue(geometry.getCoord(i)));
      }
      return;
    }
    constexpr std::size_t kRun = 256;
    KbVec3<double> coords[kRun];
    double run[kRun];
    for (std::size_t first = range.begin(); first < range.end(); first += kRun) {
      const std::size_t count = std::min(kRun, range.end() - first);
      runs->getCoordRun(first, count, coords);
      functor.getValues(coords, count, run);
      for (std::size_t n = 0; n < count; ++n) values.set(first + n, run[n]);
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
