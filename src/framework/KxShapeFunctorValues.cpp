// Per-node shape-functor values.
#include "framework/KxShapeFunctorValues.h"

#include <algorithm>
#include <new>

#include <tbb/blocked_range.h>
#include <tbb/partitioner.h>

#include "framework/KxIdRunReader.h"
#include "framework/KxParallel.h"

KxShapeFunctorValues::KxShapeFunctorValues(const KiMeshUnstructuredI& mesh) : m_mesh(&mesh) {
  m_changes.watch(KxInput::Topology, &mesh.getTopology(), KxChange::Rebuild);
  m_changes.watch(KxInput::Geometry, &mesh.getGeometry(), KxChange::Rebuild);
  m_changes.watch(KxInput::Functor, static_cast<const KxShapeFunctor*>(nullptr), KxChange::Rebuild);
}

void KxShapeFunctorValues::update(const KxShapeFunctor& functor, KxNodeValueSet& values,
                                  bool parallel) {
  m_changes.setInput(KxInput::Functor, &functor);
  if (m_changes.classify() == KxChange::None) return;
  const KiTopologyExplicitI& topology = m_mesh->getTopology();
  const std::size_t end = topology.getEndNodeId();
  const std::size_t begin = std::min(topology.getBeginNodeId(), end);
  // Storage reused from an earlier set holds its values: every one is written here.
  double* out = values.resize(end);
  std::fill(out, out + begin, 0.0);
  compute(functor, begin, end, parallel, out);
}

void KxShapeFunctorValues::compute(const KxShapeFunctor& functor, std::size_t begin,
                                   std::size_t end, bool parallel, double* out) {
  const KiGeometryI& geometry = m_mesh->getGeometry();
  // The coordinates of a batch of nodes are read first (a view that reads runs of ids gives them
  // at once) and the functor then evaluates them all in one call.
  const auto* runs = dynamic_cast<const KxCoordRunReader*>(&geometry);
  auto fill = [&](const tbb::blocked_range<std::size_t>& range) {
    constexpr std::size_t kBatch = 256;
    KbVec3<double> points[kBatch];
    for (std::size_t first = range.begin(); first < range.end(); first += kBatch) {
      const std::size_t n = std::min(kBatch, range.end() - first);
      if (runs != nullptr) {
        runs->getCoordRun(first, n, points);
      } else {
        // Built in place by the call: a copy through a temporary read the callee's three stores
        // back as wider loads, which stalled on every node.
        for (std::size_t j = 0; j < n; ++j) {
          ::new (static_cast<void*>(points + j)) KbVec3<double>(geometry.getCoord(first + j));
        }
      }
      functor.getValues(points, n, out + first);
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
