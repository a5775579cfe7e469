// Facets of chosen volume cells before tessellation.
#include "surface/KeXCellFacetBeforeTessellation.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

#include "results/KxIdListDump.h"

// Settles at construction whether the parent keeps the facet whole, and records the answer in
// m_numIds. With a count above zero the node queries read the ids copied here; with zero they go
// to the parent cell, fetched anew from the topology. Weights and sub-triangles come from the
// parent in both cases, so the topology has to outlive this cell.
KeXCellFacetBeforeTessellation::KeXCellFacetBeforeTessellation(
    const KiVolumeTopologyExplicitI& topology, const KiVolumeCell& parent,
    std::size_t parentCellIndex, std::size_t facet)
    : KeXSurfaceCellBeforeTessellation(parentCellIndex),
      m_topology(&topology),
      m_facet(static_cast<std::uint32_t>(facet)) {
  // The initializer has already narrowed the number to 32 bits, so the check reads the untouched
  // argument; a facet that lost bits never gets out of the constructor.
  if (facet > std::numeric_limits<std::uint32_t>::max()) {
    throw std::out_of_range("KeXCellFacetBeforeTessellation: facet " + std::to_string(facet));
  }
  // Sized for the parent, in case it writes its facet triangulation by index; only the count
  // matters. One buffer per thread, as one such cell is built per facet.
  thread_local std::vector<std::size_t> triangles, ids;
  // A parent of 8 nodes asks for 48 entries, one of 4 nodes for the minimum of 24. The buffer only
  // grows, so later facets on the thread reuse it.
  const std::size_t room = std::max<std::size_t>(24, 6 * parent.getNumNodes());
  if (triangles.size() < room) triangles.resize(room);
  // A count other than zero means the parent splits the facet: m_numIds stays 0 and no ids are
  // stored.
  if (parent.getSubTriangleNodesIndex(facet, triangles) != 0) return;
  // The buffer still holds the ids of the thread's previous facet, and the next call appends.
  ids.clear();
  parent.appendNodesIndexOfFacet(facet, ids);
  if (ids.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("KeXCellFacetBeforeTessellation: too many facet nodes");
  }
  m_numIds = static_cast<std::uint32_t>(ids.size());
  std::size_t* to = m_ids;
  // Four ids fit in m_ids; a facet of five goes whole into its own block and leaves m_ids at zero.
  if (ids.size() > kInlineIds) {
    m_more.reset(new std::size_t[ids.size()]);
    to = m_more.get();
  }
  std::copy(ids.begin(), ids.end(), to);
}

KeXCellFacetBeforeTessellation::KeXCellFacetBeforeTessellation(
    const KeXCellFacetBeforeTessellation& other)
    : KeXSurfaceCellBeforeTessellation(other),
      m_topology(other.m_topology),
      m_facet(other.m_facet) {
  copyIds(other);
}

KeXCellFacetBeforeTessellation& KeXCellFacetBeforeTessellation::operator=(
    const KeXCellFacetBeforeTessellation& other) {
  if (this != &other) {
    KeXSurfaceCellBeforeTessellation::operator=(other);
    m_topology = other.m_topology;
    m_facet = other.m_facet;
    copyIds(other);
  }
  return *this;
}

// Takes the count first, as it sizes the new block. The old block is dropped even when the other
// cell has none: getNodeIds prefers m_more, so a block left from six ids would hide the four
// inline ids just copied.
void KeXCellFacetBeforeTessellation::copyIds(const KeXCellFacetBeforeTessellation& other) {
  m_numIds = other.m_numIds;
  std::copy(other.m_ids, other.m_ids + kInlineIds, m_ids);
  m_more.reset();
  if (other.m_more) {
    m_more.reset(new std::size_t[m_numIds]);
    std::copy(other.m_more.get(), other.m_more.get() + m_numIds, m_more.get());
  }
}

const KiVolumeCell* KeXCellFacetBeforeTessellation::parent() const { return parentIn(*m_topology); }

std::size_t KeXCellFacetBeforeTessellation::getNumNodes() const {
  return m_numIds == 0 ? parent()->getNumNodes() : m_numIds;
}

std::size_t KeXCellFacetBeforeTessellation::getNodeIndex(std::size_t i) const {
  if (m_numIds == 0) return parent()->getNodeIndex(i);
  if (i >= m_numIds) {
    throw std::out_of_range("KeXCellFacetBeforeTessellation: node " + std::to_string(i) + " of " +
                            std::to_string(m_numIds));
  }
  return getNodeIds()[i];
}

void KeXCellFacetBeforeTessellation::getWeight(const KbVec3<double>& isoCoord,
                                               std::vector<double>& weights) const {
  parent()->getWeight(isoCoord, weights);
}

KbVec3<double> KeXCellFacetBeforeTessellation::getIsoParametricCoord(std::size_t nodeIndex) const {
  const KiVolumeCell* cell = parent();
  // Without stored ids positions are already the parent's local numbers.
  if (m_numIds == 0) return cell->getIsoParametricCoord(nodeIndex);
  // A position on the facet is not the parent's local number, so it is turned into a node id,
  // which is then looked up in the parent.
  return KeXSkinCellBeforeTessellation::getParentIsoParametricCoordOfId(*cell,
                                                                        getNodeIndex(nodeIndex));
}

std::size_t KeXCellFacetBeforeTessellation::getSubTriangleNodesIndex(
    std::vector<std::size_t>& triangleNodes) const {
  return parent()->getSubTriangleNodesIndex(m_facet, triangleNodes);
}

std::ostream& KeXCellFacetBeforeTessellation::toStream(std::ostream& os) const {
  return writeIdList(os, "Polygon Cell (", getNodeIds(), m_numIds);
}
