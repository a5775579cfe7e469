// Interpolated geometry: edge deduplication through the hash, factors, coordinates, data.
#include "results/KeInterpolatedGeometryI.h"

#include <cassert>

namespace {

constexpr float kLoadFactor = 1.0f;
constexpr float kGrowthFactor = 0.33f;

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

std::size_t KeInterpolatedGeometryI::addEdge(std::size_t a, std::size_t b) {
  return insertEdge(KxInterpolatedEdge(a, b));
}

std::size_t KeInterpolatedGeometryI::insertEdge(const KxInterpolatedEdge& key) {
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

void KeInterpolatedGeometryI::computeEdgeFactors(double isovalue, const KiScalardSetI& values) {
  for (KxInterpolatedEdge* edge : m_edges) {
    const double va = values.get(edge->id0);
    const double vb = values.get(edge->id1);
    edge->factor = va != vb ? (va - isovalue) / (va - vb) : 0.0;
  }
}

void KeInterpolatedGeometryI::setEdgeFactors(double factor) {
  for (KxInterpolatedEdge* edge : m_edges) edge->factor = factor;
}

void KeInterpolatedGeometryI::computeCoords(const KiGeometryI& inputGeometry) {
  if (m_edges.empty()) return;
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
                                                 KeXtractedScalarSetI<double>& output) const {
  output.resize(m_edges.size());
  for (const KxInterpolatedEdge* edge : m_edges) {
    const double va = input.get(edge->id0);
    const double vb = input.get(edge->id1);
    output.set(edge->nodeIndex, va - (va - vb) * edge->factor);
  }
}

void KeInterpolatedGeometryI::interpolateDataSet(const KiVec3dSetI& input,
                                                 KeXtractedVec3SetI<KbVec3<double>>& output) const {
  output.resize(m_edges.size());
  for (const KxInterpolatedEdge* edge : m_edges) {
    const KbVec3<double> va = input.get(edge->id0);
    const KbVec3<double> vb = input.get(edge->id1);
    output.set(edge->nodeIndex, va - (va - vb) * edge->factor);
  }
}

void KeInterpolatedGeometryI::reset(std::size_t expectedEdges) {
  eraseCoords();
  m_edges.clear();
  m_edgeHash.reset(expectedEdges);
}
