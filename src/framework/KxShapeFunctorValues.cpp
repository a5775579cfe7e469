// Per-node shape-functor values.
#include "framework/KxShapeFunctorValues.h"

#include <algorithm>
#include <new>

#include <tbb/blocked_range.h>
#include <tbb/partitioner.h>

#include "framework/KxIdRunReader.h"
#include "framework/KxLargeArray.h"
#include "framework/KxParallel.h"

KxShapeFunctorValues::KxShapeFunctorValues(const KiMeshUnstructuredI& mesh) : m_mesh(&mesh) {
  m_changes.watch(KxInput::Topology, &mesh.getTopology(), KxChange::Rebuild);
  m_changes.watch(KxInput::Geometry, &mesh.getGeometry(), KxChange::Rebuild);
  m_changes.watch(KxInput::Functor, static_cast<const KxShapeFunctor*>(nullptr), KxChange::Rebuild);
}

bool KxShapeFunctorValues::needsUpdate(const KxShapeFunctor& functor) {
  m_changes.setInput(KxInput::Functor, &functor);
  return m_changes.classify() != KxChange::None;
}

void KxShapeFunctorValues::update(const KxShapeFunctor& functor,
                                  KeXtractedScalarSetI<double>& values, bool parallel) {
  if (!needsUpdate(functor)) return;
  const KiTopologyExplicitI& topology = m_mesh->getTopology();
  const std::size_t end = topology.getEndNodeId();
  const std::size_t begin = topology.getBeginNodeId();
  // Every value from begin on is written below, so only those under begin are cleared. A first
  // sizing asks for huge pages before the values are written.
  if (end > values.getValues().capacity()) {
    values.reserve(end);
    kxAdviseHugePages(values.getValues().data(), end * sizeof(double));
  }
  values.resize(end);
  for (std::size_t i = 0; i < std::min(begin, end); ++i) values.set(i, 0.0);
  compute(functor, begin, end, parallel,
          [&](std::size_t first, std::size_t n, const double* batch) {
            for (std::size_t j = 0; j < n; ++j) values.set(first + j, batch[j]);
          });
}

void KxShapeFunctorValues::update(const KxShapeFunctor& functor, KxNodeValueSet& values,
                                  bool parallel) {
  if (!needsUpdate(functor)) return;
  const KiTopologyExplicitI& topology = m_mesh->getTopology();
  const std::size_t end = topology.getEndNodeId();
  const std::size_t begin = std::min(topology.getBeginNodeId(), end);
  // Storage reused from an earlier set holds its values: every one is written here.
  double* out = values.resize(end);
  std::fill(out, out + begin, 0.0);
  compute(functor, begin, end, parallel,
          [out](std::size_t first, std::size_t n, const double* batch) {
            std::copy(batch, batch + n, out + first);
          });
}

template <typename Store>
void KxShapeFunctorValues::compute(const KxShapeFunctor& functor, std::size_t begin,
                                   std::size_t end, bool parallel, const Store& store) {
  const KiGeometryI& geometry = m_mesh->getGeometry();
  // The coordinates of a batch of nodes are read first (a view that reads runs of ids gives them
  // at once) and the functor then evaluates them all in one call.
  const auto* runs = dynamic_cast<const KxCoordRunReader*>(&geometry);
  auto fill = [&](const tbb::blocked_range<std::size_t>& range) {
    constexpr std::size_t kBatch = 256;
    KbVec3<double> points[kBatch];
    double batch[kBatch];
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
      functor.getValues(points, n, batch);
      store(first, n, batch);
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
