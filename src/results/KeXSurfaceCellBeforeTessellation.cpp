// Surface cells before tessellation: node lists plus answers through the parent cell.
#include "results/KeXSurfaceCellBeforeTessellation.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>
#include <string>
#include <utility>

#include "results/KeInterpolatedGeometryI.h"
#include "results/KxIdListDump.h"

// Answers node, weight and triangulation queries of surface polygons through the volume cell they
// belong to. An isosurface cell reads its run of three parallel vertex lists, borrowed or its own,
// and interpolates between the ends of parent edges. A skin cell reads its facet once during
// construction and stores ids only if the parent reports no sub-triangles; an empty id list later
// means that positions are the parent's local node numbers. When a source topology is set,
// parent() fetches the cell again and a missing one ends in the exception thrown here. Work
// buffers are kept per thread.
void KeXSurfaceCellBeforeTessellation::throwLostParent() const {
  throw std::logic_error("KeXSurfaceCellBeforeTessellation: the input topology lost cell " +
                         std::to_string(m_parentCellIndex));
}

std::size_t KeXSurfaceCellBeforeTessellationFromVolume::getNodeIndex(std::size_t i) const {
  assert(i < m_nodeIds.size());
  // The assert stops debug builds; with asserts disabled, at() still throws for an index past the
  // end.
  return m_nodeIds.at(i);
}

void KeXSurfaceCellBeforeTessellationFromVolume::getWeight(const KbVec3<double>& isoCoord,
                                                           std::vector<double>& weights) const {
  parent()->getWeight(isoCoord, weights);
}

KbVec3<double> KeXSurfaceCellBeforeTessellationFromVolume::getIsoParametricCoord(
    std::size_t nodeIndex) const {
  return parent()->getIsoParametricCoord(nodeIndex);
}

const KiCell* KeXSurfaceCellBeforeTessellationFromVolume::getParentCell() const { return parent(); }

const KiVolumeCell* KeXSurfaceCellBeforeTessellationFromVolume::parent() const {
  // The pointer may refer to a cell object that the topology refills, so callers use it at once
  // and do not keep it across another getCell.
  return m_sourceTopology == nullptr ? m_parent : parentIn(*m_sourceTopology);
}

std::ostream& KeXSurfaceCellBeforeTessellationFromVolume::toStream(std::ostream& os) const {
  return writeIdList(os, "Polygon Cell (", m_nodeIds.data(), m_nodeIds.size());
}

// Isosurface cell.

namespace {

std::shared_ptr<const KeXIsosurfaceCellBeforeTessellation::VertexLists> ownLists(
    const std::vector<std::size_t>& nodeIds, const std::size_t* first, const std::size_t* second) {
  // Copies as many edge ends as there are node ids, so both pointers must offer at least that many
  // entries; further ones are ignored.
  auto lists = std::make_shared<KeXIsosurfaceCellBeforeTessellation::VertexLists>();
  const std::size_t n = nodeIds.size();
  lists->nodeIds.assign(nodeIds.begin(), nodeIds.end());
  lists->firstLocal.assign(first, first + n);
  lists->secondLocal.assign(second, second + n);
  return lists;
}

}  // namespace

KeXIsosurfaceCellBeforeTessellation::KeXIsosurfaceCellBeforeTessellation(
    const KiVolumeCell* parent, std::size_t parentCellIndex,
    const std::vector<std::size_t>& nodeIds, const std::vector<std::size_t>& firstLocalNodes,
    const std::vector<std::size_t>& secondLocalNodes, const KeInterpolatedGeometryI* geometry)
    : KeXIsosurfaceCellBeforeTessellation(parent, parentCellIndex, nullptr, 0, nodeIds.size(),
                                          geometry) {
  // The three lists run in parallel; shorter edge lists leave the missing ends unreadable.
  if (firstLocalNodes.size() < nodeIds.size() || secondLocalNodes.size() < nodeIds.size()) {
    // This has to be tested before ownLists, which reads through bare pointers and cannot see the
    // lengths.
    throw std::invalid_argument(
        "KeXIsosurfaceCellBeforeTessellation: fewer edge ends than node ids");
  }
  m_ownLists = ownLists(nodeIds, firstLocalNodes.data(), secondLocalNodes.data());
  // The plain pointer stays valid in copies of the cell, because they share ownership of the same
  // lists.
  m_lists = m_ownLists.get();
}

KeXIsosurfaceCellBeforeTessellation::KeXIsosurfaceCellBeforeTessellation(
    const KeXIsosurfaceCellBeforeTessellation& model, const std::vector<std::size_t>& nodeIds,
    const KeInterpolatedGeometryI* geometry)
    : KeXIsosurfaceCellBeforeTessellation(model.m_parent, model.m_parentCellIndex, nullptr, 0,
                                          nodeIds.size(), geometry) {
  // Fewer ids than model vertices are accepted: the new cell then takes the edges of the model's
  // first vertices.
  if (model.m_numVertices < nodeIds.size()) {
    throw std::invalid_argument(
        "KeXIsosurfaceCellBeforeTessellation: more node ids than the model has vertices");
  }
  // The model may view a run inside shared lists, while the copy starts at 0. For a model run
  // starting at 6 with four ids, entries 6 to 9 become entries 0 to 3.
  const std::size_t* first = model.m_lists->firstLocal.data() + model.m_firstVertex;
  const std::size_t* second = model.m_lists->secondLocal.data() + model.m_firstVertex;
  m_ownLists = ownLists(nodeIds, first, second);
  m_lists = m_ownLists.get();
}

void KeXIsosurfaceCellBeforeTessellation::checkVertex(std::size_t i) const {
  // In shared lists an index past this cell's run could still hit a vertex of another polygon and
  // give a plausible wrong answer, hence the test against the run length.
  if (i >= m_numVertices) {
    throw std::out_of_range("KeXIsosurfaceCellBeforeTessellation: vertex " + std::to_string(i) +
                            " of " + std::to_string(m_numVertices));
  }
}

std::size_t KeXIsosurfaceCellBeforeTessellation::getNodeIndex(std::size_t i) const {
  checkVertex(i);
  return m_lists->nodeIds[m_firstVertex + i];
}

KbVec3<double> KeXIsosurfaceCellBeforeTessellation::getIsoParametricCoord(
    std::size_t nodeIndex) const {
  checkVertex(nodeIndex);
  const std::size_t v = m_firstVertex + nodeIndex;
  const KbVec3<double> a = m_parent->getIsoParametricCoord(m_lists->firstLocal[v]);
  const KbVec3<double> b = m_parent->getIsoParametricCoord(m_lists->secondLocal[v]);
  // The factor is looked up by node id, not by position in the cell. A factor of 0 gives the first
  // end and 1 the second, so the order of the two edge lists matters: with x of 0 and 1 at the
  // ends, 0.25 gives x = 0.25.
  const double t = m_geometry->getEdgeFactor(m_lists->nodeIds[v]);
  return KbVec3<double>(a.x * (1 - t) + b.x * t, a.y * (1 - t) + b.y * t, a.z * (1 - t) + b.z * t);
}

std::size_t KeXIsosurfaceCellBeforeTessellation::getSubTriangleNodesIndex(
    std::vector<std::size_t>& triangleNodes) const {
  // Only whether the parent splits matters; a buffer per thread spares an allocation per cell.
  thread_local std::vector<std::size_t> tetrahedra;
  tetrahedra.clear();
  // Returns before the clear below, so the caller's vector keeps its content when the parent does
  // not split.
  if (m_parent->getSubTetrahedronNodesIndex(tetrahedra) == 0) return 0;
  triangleNodes.clear();
  // The indices are positions in this polygon, not local nodes of the parent. A quadrangle is cut
  // along its diagonal from 0 to 2; other vertex counts give 0 with the vector emptied.
  switch (m_numVertices) {
    case 3:
      triangleNodes = {0, 1, 2};
      return 1;
    case 4:
      triangleNodes = {0, 1, 2, 0, 2, 3};
      return 2;
    default:
      return 0;
  }
}

std::ostream& KeXIsosurfaceCellBeforeTessellation::toStream(std::ostream& os) const {
  return writeIdList(os, "Polygon Cell (", m_lists->nodeIds.data() + m_firstVertex, m_numVertices);
}

// Skin cell.

namespace {

// Whether consistently wound triangles (node ids, three each) run against a facet's node list:
// their border, walked from the facet's first node, meets the facet's previous node before its
// next one. Undecided (false) when the border does not pass through the facet's nodes.
bool runsAgainst(const std::vector<std::size_t>& facet, const std::vector<std::size_t>& triangles) {
  if (facet.empty()) return false;
  const std::size_t start = facet.front();
  // Ids equal to the first are skipped, so a facet that repeats a node still yields real
  // neighbours.
  const auto next =
      std::find_if(facet.begin(), facet.end(), [&](std::size_t id) { return id != start; });
  const auto prev =
      std::find_if(facet.rbegin(), facet.rend(), [&](std::size_t id) { return id != start; });
  // If next was found, prev exists too, since both searches use the same test. Equal neighbours
  // cannot tell one direction from the other.
  if (next == facet.end() || *next == *prev) return false;
  using Edge = std::pair<std::size_t, std::size_t>;
  thread_local std::vector<Edge> edges, border;
  edges.clear();
  for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
    for (std::size_t k = 0; k < 3; ++k) {
      // The triangle 4, 7, 9 gives the directed edges 4-7, 7-9 and 9-4.
      edges.emplace_back(triangles[t + k], triangles[t + (k + 1) % 3]);
    }
  }
  // Sorting serves the binary search below, and the border, filtered in the same order, stays
  // sorted for lower_bound.
  std::sort(edges.begin(), edges.end());
  // Inner edges are met once each way; border edges once.
  border.clear();
  for (const Edge& e : edges) {
    if (!std::binary_search(edges.begin(), edges.end(), Edge(e.second, e.first))) {
      border.push_back(e);
    }
  }
  std::size_t at = start;
  // The step count is capped by the number of border edges, so a border that loops without
  // reaching the start still ends.
  for (std::size_t step = 0; step < border.size(); ++step) {
    // A pair with second id 0 sorts before all others with the same first id, so this finds the
    // first border edge leaving the current node.
    const auto it = std::lower_bound(border.begin(), border.end(), Edge(at, 0));
    if (it == border.end() || it->first != at) return false;
    at = it->second;
    if (at == *next) return false;
    // For facet 1, 2, 3 the next node is 2 and the previous 3. Triangle 1, 3, 2 walks from 1 to 3
    // and gives true; triangle 1, 2, 3 reaches 2 first and gives false.
    if (at == *prev) return true;
    if (at == start) return false;
  }
  return false;
}

}  // namespace

KeXSkinCellBeforeTessellation::KeXSkinCellBeforeTessellation(const KiVolumeCell* parent,
                                                             std::size_t parentCellIndex,
                                                             std::size_t facet, Winding winding)
    : KeXSurfaceCellBeforeTessellationFromVolume(parent, parentCellIndex), m_facet(facet) {
  readFacet(winding);
}

void KeXSkinCellBeforeTessellation::readFacet(Winding winding) {
  // Sized for the parent, in case it writes its facet triangulation by index. One buffer per
  // thread: a skin builds one such cell per face.
  thread_local std::vector<std::size_t> triangles;
  const std::size_t numNodes = m_parent->getNumNodes();
  // A parent with 20 nodes gets 120 entries, one with 4 nodes gets 24.
  triangles.assign(std::max<std::size_t>(24, 6 * numNodes), 0);
  const std::size_t numTriangles = m_parent->getSubTriangleNodesIndex(m_facet, triangles);
  if (numTriangles == 0) {
    // Storing ids here is what marks the facet as whole for isKnownWhole and the node queries.
    m_parent->appendNodesIndexOfFacet(m_facet, m_nodeIds);
    return;
  }
  if (winding != Winding::kAsFacet) return;
  thread_local std::vector<std::size_t> facetIds, triangleIds;
  facetIds.clear();
  m_parent->appendNodesIndexOfFacet(m_facet, facetIds);
  triangleIds.clear();
  // Reads no further than the whole triples the vector holds, even if the parent reports more
  // triangles.
  const std::size_t count = std::min(3 * numTriangles, triangles.size() / 3 * 3);
  for (std::size_t i = 0; i < count; ++i) {
    // A triangle naming no node of the parent leaves the winding undecided.
    if (triangles[i] >= numNodes) return;
    // Triangles come as local numbers but the facet as node ids, so they are converted before the
    // two are compared.
    triangleIds.push_back(m_parent->getNodeIndex(triangles[i]));
  }
  m_turned = runsAgainst(facetIds, triangleIds);
}

KeXSkinCellBeforeTessellation::KeXSkinCellBeforeTessellation(
    const KiVolumeTopologyExplicitI& topology, const KiVolumeCell* parent,
    std::size_t parentCellIndex, std::size_t facet, Winding winding)
    : KeXSkinCellBeforeTessellation(parent, parentCellIndex, facet, winding) {
  // Set only after the delegated constructor has read the facet, which therefore used the cell
  // just fetched without asking the topology again.
  m_sourceTopology = &topology;
}

std::size_t KeXSkinCellBeforeTessellation::getNumNodes() const {
  // A split facet reports all nodes of the parent, not only those on the facet, which matches the
  // local numbers in its sub-triangles.
  return m_nodeIds.empty() ? parent()->getNumNodes() : m_nodeIds.size();
}

std::size_t KeXSkinCellBeforeTessellation::getNodeIndex(std::size_t i) const {
  if (m_nodeIds.empty()) return parent()->getNodeIndex(i);
  assert(i < m_nodeIds.size());
  return m_nodeIds.at(i);
}

KbVec3<double> KeXSkinCellBeforeTessellation::getIsoParametricCoord(std::size_t nodeIndex) const {
  // Fetched once, so the id search below runs on the same cell object.
  const KiVolumeCell* cell = parent();
  // With an empty list positions are already the parent's local numbers.
  if (m_nodeIds.empty()) return cell->getIsoParametricCoord(nodeIndex);
  assert(nodeIndex < m_nodeIds.size());
  return getParentIsoParametricCoordOfId(*cell, m_nodeIds.at(nodeIndex));
}

KbVec3<double> KeXSkinCellBeforeTessellation::getParentIsoParametricCoordOfId(
    const KiVolumeCell& cell, std::size_t nodeId) {
  const std::size_t n = cell.getNumNodes();
  for (std::size_t local = 0; local < n; ++local) {
    // If an id occurs twice in the cell, the lowest local number wins.
    if (cell.getNodeIndex(local) == nodeId) return cell.getIsoParametricCoord(local);
  }
  throw std::logic_error("KeXSkinCellBeforeTessellation: facet node is not a node of its parent");
}

std::size_t KeXSkinCellBeforeTessellation::getSubTriangleNodesIndex(
    std::vector<std::size_t>& triangleNodes) const {
  const std::size_t numTriangles = getParentSubTriangleNodesIndex(triangleNodes);
  if (m_turned) {
    // Limits the swaps to complete triples present in the vector. Swapping the last two corners,
    // such as 0, 4, 7 to 0, 7, 4, reverses the winding and keeps the first corner.
    const std::size_t count = std::min(numTriangles, triangleNodes.size() / 3);
    for (std::size_t t = 0; t < count; ++t)
      std::swap(triangleNodes[3 * t + 1], triangleNodes[3 * t + 2]);
  }
  return numTriangles;
}

std::size_t KeXSkinCellBeforeTessellation::getParentSubTriangleNodesIndex(
    std::vector<std::size_t>& triangleNodes) const {
  // The parent is asked at each call; only the decision to turn the triangles is kept from
  // construction.
  return parent()->getSubTriangleNodesIndex(m_facet, triangleNodes);
}
