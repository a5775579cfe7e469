// Straight and quadratic line cells before tessellation.
#include "results/KeLineCellBeforeTessellation.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Room for any honest triangulation of a cell of numNodes nodes.
std::size_t triangleRoom(std::size_t numNodes) { return std::max<std::size_t>(24, 6 * numNodes); }

// Keeps the 3 * numTriangles entries a cell wrote. @throw std::out_of_range on an overrun claim
void keepTriangles(std::vector<std::size_t>& nodes, std::size_t numTriangles) {
  // Three entries make one triangle: with 24 entries a claim of 8 triangles fits exactly, while 9
  // would need 27 and throws.
  if (3 * numTriangles > nodes.size()) {
    throw std::out_of_range("line cell: a parent reported more sub-triangles than it wrote");
  }
  // The buffer was filled with zeros, and 0 is also a local node index, so an uncut tail would let
  // setEndNodes match local node 0 although no triangle named it.
  nodes.resize(3 * numTriangles);
}

}  // namespace

// Turns a null parent into an exception naming the cell index, so the callers here can use the
// reference without a test of their own.
const KiCell& KeLineCellBeforeTessellation::requireParent() const {
  const KiCell* parent = getParentCell();
  if (parent == nullptr) {
    throw std::logic_error("line cell before tessellation: parent cell " +
                           std::to_string(m_parentCellIndex) + " is null");
  }
  return *parent;
}

void KeLineCellBeforeTessellation::getWeight(const KbVec3<double>& isoCoord,
                                             std::vector<double>& weights) const {
  requireParent().getWeight(isoCoord, weights);
}

KbVec3<double> KeLineCellBeforeTessellation::getIsoParametricCoord(std::size_t nodeIndex) const {
  return requireParent().getIsoParametricCoord(nodeIndex);
}

template <typename From, typename Topology>
KbVec3<double> KeSLineCellBeforeTessellation<From, Topology>::getIsoParametricCoord(
    std::size_t nodeIndex) const {
  const KiCell& parent = this->requireParent();
  // Indices 0 and 1 mean the edge's ends, not the parent's local nodes 0 and 1. With parent nodes
  // (4, 7, 9) and the edge (7, 9), index 0 answers for local node 1, and index 2 goes straight to
  // local node 2.
  if (nodeIndex > 1) return parent.getIsoParametricCoord(nodeIndex);
  const std::size_t id = nodeIndex == 0 ? m_a : m_b;
  const std::size_t n = parent.getNumNodes();
  for (std::size_t local = 0; local < n; ++local) {
    if (parent.getNodeIndex(local) == id) return parent.getIsoParametricCoord(local);
  }
  throw std::logic_error("line cell before tessellation: node " + std::to_string(id) +
                         " is not a node of its parent");
}

// Each end is overwritten in place, input id first, parent-local index after. When the second
// lookup fails, m_ends holds a mix of both kinds, which is why a cell that got false must not be
// used.
template <typename From, typename Topology>
bool KeQLineCellBeforeTessellation<From, Topology>::setEndNodes(std::size_t a, std::size_t b) {
  m_ends = {a, b};
  std::vector<std::size_t> candidates;
  getCandidateNodes(candidates);
  // A null parent leaves the candidates empty but throws std::logic_error here instead of
  // returning false.
  const KiCell& parent = this->requireParent();
  for (std::size_t& end : m_ends) {
    const auto found = std::find_if(candidates.begin(), candidates.end(),
                                    [&](std::size_t c) { return parent.getNodeIndex(c) == end; });
    if (found == candidates.end()) return false;
    end = *found;
  }
  return true;
}

template <typename From, typename Topology>
std::size_t KeQLineCellBeforeTessellation<From, Topology>::getSubEdgeNodesIndex(
    std::vector<std::size_t>& edgeNodes) const {
  // A longer vector keeps its size and its old tail, so callers read just the first two entries.
  if (edgeNodes.size() < m_ends.size()) edgeNodes.resize(m_ends.size());
  std::copy(m_ends.begin(), m_ends.end(), edgeNodes.begin());
  return m_ends.size() / 2;
}

// The member templates are defined in this file, so each pairing used elsewhere has to be
// instantiated here for the linker to find it.
template class KeSLineCellBeforeTessellation<KeLineCellBeforeTessellationFromVolume,
                                             KiVolumeTopologyExplicitI>;
template class KeSLineCellBeforeTessellation<KeLineCellBeforeTessellationFromSurface,
                                             KiSurfaceTopologyExplicitI>;
template class KeQLineCellBeforeTessellation<KeLineCellBeforeTessellationFromVolume,
                                             KiVolumeTopologyExplicitI>;
template class KeQLineCellBeforeTessellation<KeLineCellBeforeTessellationFromSurface,
                                             KiSurfaceTopologyExplicitI>;

KeQLineCellBeforeTessellationFromVolume::KeQLineCellBeforeTessellationFromVolume(
    const KiVolumeTopologyExplicitI* topology, std::size_t parentCellIndex, std::size_t facet,
    std::size_t a, std::size_t b)
    : KeQLineCellBeforeTessellation(topology, parentCellIndex), m_facet(facet) {
  // Called from the body of the final class, so the virtual getCandidateNodes resolves to the
  // override below, which already needs m_facet set.
  m_valid = setEndNodes(a, b);
}

void KeQLineCellBeforeTessellationFromVolume::getCandidateNodes(
    std::vector<std::size_t>& candidates) const {
  const KiVolumeCell* parent = m_topology->getCell(m_parentCellIndex);
  if (parent == nullptr) {
    candidates.clear();
    return;
  }
  // A 10-node parent gets 60 entries, room for 20 triangles; a 4-node one gets 24. If the parent
  // reports no triangles, the list ends up empty and the cell invalid.
  candidates.assign(triangleRoom(parent->getNumNodes()), 0);
  keepTriangles(candidates, parent->getSubTriangleNodesIndex(m_facet, candidates));
}

KeQLineCellBeforeTessellationFromSurface::KeQLineCellBeforeTessellationFromSurface(
    const KiSurfaceTopologyExplicitI* topology, std::size_t parentCellIndex, std::size_t a,
    std::size_t b)
    : KeQLineCellBeforeTessellation(topology, parentCellIndex) {
  m_valid = setEndNodes(a, b);
}

void KeQLineCellBeforeTessellationFromSurface::getCandidateNodes(
    std::vector<std::size_t>& candidates) const {
  const KiSurfaceCell* parent = m_topology->getCell(m_parentCellIndex);
  if (parent == nullptr) {
    candidates.clear();
    return;
  }
  candidates.assign(triangleRoom(parent->getNumNodes()), 0);
  keepTriangles(candidates, parent->getSubTriangleNodesIndex(candidates));
}
