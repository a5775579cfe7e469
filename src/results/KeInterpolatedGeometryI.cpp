// Interpolated geometry: edge deduplication through the hash, factors, coordinates, data.
#include "results/KeInterpolatedGeometryI.h"

#include <cassert>

#include <tbb/blocked_range.h>
#include <tbb/partitioner.h>

#include "framework/KxNodeValueSet.h"
#include "framework/KxParallel.h"

namespace {

constexpr float kLoadFactor = 1.0f;
constexpr float kGrowthFactor = 0.33f;
// Nodes per task of the parallel loops.
constexpr std::size_t kGrain = 4096;

// body(first, end) over [0, n): serially in one call, else in parallel on the module's arena.
template <typename Body>
void forRanges(std::size_t n, bool parallel, const Body& body) {
  if (!parallel || n <= kGrain) {
    body(std::size_t{0}, n);
    return;
  }
  tbb::auto_partitioner partitioner;
  KxParallel::parallelFor(
      tbb::blocked_range<std::size_t>(0, n, kGrain),
      [&body](const tbb::blocked_range<std::size_t>& r) { body(r.begin(), r.end()); }, partitioner);
}

}  // namespace

KeInterpolatedGeometryI::KeInterpolatedGeometryI(std::size_t expectedEdges)
    : m_edgeHash(kLoadFactor, kGrowthFactor) {
  m_edgeHash.reset(expectedEdges);
}

// Re-inserting the records gives the copy records that its own hash owns and frees, so no
// ownership flag is needed and the copy can even be extended safely.
KeInterpolatedGeometryI::KeInterpolatedGeometryI(const KeInterpolatedGeometryI& other)
    : KiGeometry(other), KeXtractedGeometryI(other), m_edgeHash(kLoadFactor, kGrowthFactor) {
  m_edgeHash.reset(other.m_edges.size());
  m_edges.reserve(other.m_edges.size());
  for (const KxInterpolatedEdge* edge : other.m_edges) insertEdge(*edge);
}

KeInterpolatedGeometryI::~KeInterpolatedGeometryI() = default;

std::size_t KeInterpolatedGeometryI::insertEdge(const KxInterpolatedEdge& key) {
  if (!m_hashHoldsEdges) rehashRecords();
  const auto result = m_edgeHash.findOrInsert(key);
  KxInterpolatedEdge& record = *result.first;
  if (result.second) {
    record.nodeIndex = m_edges.size();
    m_edges.push_back(&record);
  }
  return record.nodeIndex;
}

const KxInterpolatedEdge& KeInterpolatedGeometryI::getEdge(std::size_t k) const {
  assert(k < m_edges.size());
  return *m_edges.at(k);
}

void KeInterpolatedGeometryI::assignEdges(std::size_t numEdges) {
  // Storage of the size held is reused without being written: only new room is filled.
  resizeCoords(numEdges);
  // An empty hash is left as it is: a reset walks its whole node pool.
  if (m_edgeHash.size() != 0) m_edgeHash.reset(0);
  m_records.resize(numEdges);
  // Every slot is set by setEdge before it is read.
  m_edges.clear();
  m_edges.resize(numEdges);
  m_hashHoldsEdges = false;
  m_recent.clear();
}

void KeInterpolatedGeometryI::rehashRecords() {
  m_edgeHash.reset(m_edges.size());
  for (KxInterpolatedEdge*& edge : m_edges) edge = m_edgeHash.findOrInsert(*edge).first;
  m_records.clear();
  m_hashHoldsEdges = true;
}

void KeInterpolatedGeometryI::computeEdgeFactors(double isovalue, const KiScalardSetI& values,
                                                 bool parallel) {
  // A set of this library's own (a shape slice's node values) is read from its array, without a
  // call per value; an id past its end still goes to get, which throws.
  std::size_t size = 0;
  const double* array = kxScalarArray(values, size);
  auto valueOf = [&](std::size_t id) { return id < size ? array[id] : values.get(id); };
  forRanges(m_edges.size(), parallel, [&](std::size_t first, std::size_t end) {
    for (std::size_t k = first; k < end; ++k) {
      KxInterpolatedEdge* edge = m_edges[k];
      const double va = valueOf(edge->id0);
      const double vb = valueOf(edge->id1);
      edge->factor = va != vb ? (va - isovalue) / (va - vb) : 0.0;
    }
  });
}

void KeInterpolatedGeometryI::setEdgeFactors(double factor) {
  for (KxInterpolatedEdge* edge : m_edges) edge->factor = factor;
}

void KeInterpolatedGeometryI::computeCoords(const KiGeometryI& inputGeometry, bool parallel) {
  if (m_edges.empty()) return;
  if (parallel && m_edges.size() > kGrain) {
    // Each task writes its own slots; the resize takes the new stamp and drops the box.
    resizeCoords(m_edges.size());
    KbVec3<double>* coords = m_coords.data();
    forRanges(m_edges.size(), true, [&](std::size_t first, std::size_t end) {
      for (std::size_t k = first; k < end; ++k) {
        const KbVec3<double> a = inputGeometry.getCoord(m_edges[k]->id0);
        const KbVec3<double> b = inputGeometry.getCoord(m_edges[k]->id1);
        coords[k] = a - (a - b) * m_edges[k]->factor;
      }
    });
    return;
  }
  // Appended into room reserved once, rather than written over a zero-filled array.
  eraseCoords();
  reserveCoords(m_edges.size());
  for (const KxInterpolatedEdge* edge : m_edges) {
    const KbVec3<double> a = inputGeometry.getCoord(edge->id0);
    const KbVec3<double> b = inputGeometry.getCoord(edge->id1);
    appendCoord(a - (a - b) * edge->factor);
  }
}

void KeInterpolatedGeometryI::interpolateDataSet(const KiScalardSetI& input,
                                                 KeXtractedScalarSetI<double>& output,
                                                 bool parallel) const {
  output.resize(m_edges.size());
  forRanges(m_edges.size(), parallel, [&](std::size_t first, std::size_t end) {
    for (std::size_t k = first; k < end; ++k) {
      const KxInterpolatedEdge* edge = m_edges[k];
      const double va = input.get(edge->id0);
      const double vb = input.get(edge->id1);
      output.set(edge->nodeIndex, va - (va - vb) * edge->factor);
    }
  });
}

void KeInterpolatedGeometryI::interpolateDataSet(const KiVec3dSetI& input,
                                                 KeXtractedVec3SetI<KbVec3<double>>& output,
                                                 bool parallel) const {
  output.resize(m_edges.size());
  forRanges(m_edges.size(), parallel, [&](std::size_t first, std::size_t end) {
    for (std::size_t k = first; k < end; ++k) {
      const KxInterpolatedEdge* edge = m_edges[k];
      const KbVec3<double> va = input.get(edge->id0);
      const KbVec3<double> vb = input.get(edge->id1);
      output.set(edge->nodeIndex, va - (va - vb) * edge->factor);
    }
  });
}

void KeInterpolatedGeometryI::reset(std::size_t expectedEdges) {
  eraseCoords();
  m_edges.clear();
  m_records.clear();
  m_hashHoldsEdges = true;
  m_recent.clear();
  m_edgeHash.reset(expectedEdges);
}

void KeInterpolatedGeometryI::expectEdges(std::size_t expectedEdges) {
  if (!m_edges.empty() || !m_hashHoldsEdges) return;
  if (KxHashTablePrimes::getBucketCount(expectedEdges) > m_edgeHash.getNumBuckets()) {
    m_edgeHash.reset(expectedEdges);
  }
  m_edges.reserve(expectedEdges);
}
