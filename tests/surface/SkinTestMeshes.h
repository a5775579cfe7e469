// Small application-side volume meshes for the skin tests: cells of any kind written as facet
// lists, a topology that may hold dead cells, and helpers to read a face table or a skin.
#pragma once

#include <algorithm>
#include <cstddef>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "gridlux/Gridlux.h"

namespace skintest {

using Ids = std::vector<std::size_t>;

/// A volume cell given by its node ids and its facets as lists of local node numbers.
/// Optionally its facets are split into sub-triangles (a quadratic cell).
class ListCell : public KiVolumeCell {
 public:
  ListCell(Ids nodes, std::vector<Ids> facets)
      : m_nodes(std::move(nodes)), m_facets(std::move(facets)) {}

  std::size_t getNumEdges() const override { return 0; }
  std::size_t getNumNodes() const override { return m_nodes.size(); }
  std::size_t getNodeIndex(std::size_t i) const override { return m_nodes[i]; }
  std::size_t getNumFacets() const override { return m_facets.size(); }
  std::size_t appendLocalNodesIndexOfFacet(std::size_t f, Ids& out) const override {
    out.insert(out.end(), m_facets[f].begin(), m_facets[f].end());
    return m_facets[f].size();
  }
  std::size_t appendNodesIndexOfFacet(std::size_t f, Ids& out) const override {
    for (std::size_t l : m_facets[f]) out.push_back(m_nodes[l]);
    return m_facets[f].size();
  }
  std::size_t getSubTriangleNodesIndex(std::size_t f, Ids& out) const override {
    if (m_subTriangles.empty()) return 0;
    out = m_subTriangles[f];
    return out.size() / 3;
  }
  std::size_t getSubTetrahedronNodesIndex(Ids& out) const override {
    if (m_subTetrahedra.empty()) return 0;
    out = m_subTetrahedra;
    return out.size() / 4;
  }
  void getIsosurfTopology(unsigned char,
                          std::vector<std::pair<std::size_t, std::size_t>>&) const override {}
  void getWeight(const KbVec3d& iso, std::vector<double>& w) const override { m_weight(iso, w); }
  KbVec3d getIsoParametricCoord(std::size_t i) const override {
    return i < m_iso.size() ? m_iso[i] : KbVec3d();
  }

  /// Sub-triangles (local node numbers) of every facet; makes the facets non-linear.
  void setSubTriangles(std::vector<Ids> t) { m_subTriangles = std::move(t); }
  /// Sub-tetrahedra (local node numbers, four each); makes the cell quadratic for line cells.
  void setSubTetrahedra(Ids t) { m_subTetrahedra = std::move(t); }
  void setIsoCoords(std::vector<KbVec3d> iso) { m_iso = std::move(iso); }
  void setWeight(void (*w)(const KbVec3d&, std::vector<double>&)) { m_weight = w; }

  const Ids& nodes() const { return m_nodes; }

 private:
  static void noWeight(const KbVec3d&, std::vector<double>&) {}
  Ids m_nodes;
  std::vector<Ids> m_facets;
  std::vector<Ids> m_subTriangles;
  Ids m_subTetrahedra;
  std::vector<KbVec3d> m_iso;
  void (*m_weight)(const KbVec3d&, std::vector<double>&) = noWeight;
};

// Facet lists with inward normals, in the library's local numbering of each type.
inline std::vector<Ids> hexFacets() {
  return {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 3, 7, 4}, {1, 5, 6, 2}, {0, 4, 5, 1}, {3, 2, 6, 7}};
}
inline std::vector<Ids> tetFacets() { return {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}}; }
inline std::vector<Ids> pyramidFacets() {
  return {{0, 1, 2, 3}, {0, 4, 1}, {1, 4, 2}, {2, 4, 3}, {3, 4, 0}};
}
inline std::vector<Ids> wedgeFacets() {
  return {{0, 1, 2}, {3, 5, 4}, {0, 3, 4, 1}, {1, 4, 5, 2}, {2, 5, 3, 0}};
}
/// A pentagonal prism: nodes 0-4 the bottom pentagon, 5-9 the top one.
inline std::vector<Ids> pentaPrismFacets() {
  return {{0, 1, 2, 3, 4}, {5, 9, 8, 7, 6}, {0, 5, 6, 1}, {1, 6, 7, 2},
          {2, 7, 8, 3},    {3, 8, 9, 4},    {4, 9, 5, 0}};
}

inline ListCell makeHex(Ids n) { return ListCell(std::move(n), hexFacets()); }

/// A topology over ListCells; getCell hands out stable objects, so it may be read concurrently.
class ListTopology : public KiVolumeTopologyExplicitI {
 public:
  std::vector<ListCell> cells;
  std::vector<bool> dead;
  std::size_t endNodeId = 0;
  std::size_t stamp = KxTimeStamp::getTimeStamp();

  std::size_t getNumCells() const override { return cells.size(); }
  const KiVolumeCell* getCell(std::size_t id) const override { return &cells[id]; }
  std::size_t getEndNodeId() const override { return endNodeId; }
  std::size_t getTimeStamp() const override { return stamp; }
  bool hasDeadCells() const override { return !dead.empty(); }
  bool isDead(std::size_t id) const override { return !dead.empty() && dead[id]; }
  void touch() { stamp = KxTimeStamp::getTimeStamp(); }
  /// Sets endNodeId from the cells.
  void finish() {
    endNodeId = 0;
    for (const ListCell& c : cells)
      for (std::size_t id : c.nodes()) endNodeId = std::max(endNodeId, id + 1);
    touch();
  }
};

/// The node ids of a face as a sorted list: the identity of a face whatever its listing. Lists
/// of fewer than four ids are padded with zeros after sorting, as the face table keys them.
inline Ids faceKey(Ids ids) {
  std::sort(ids.begin(), ids.end());
  if (ids.size() < 4) ids.resize(4, 0);
  return ids;
}

/// Oracle: the faces used an odd number of times by the accepted cells, as sorted id lists
/// with their multiplicity left (1 per face).
inline std::multiset<Ids> oddFaces(const KiVolumeTopologyExplicitI& topo,
                                   const KiCellFilterI* filter) {
  std::map<Ids, std::size_t> count;
  Ids scratch;
  for (std::size_t c = 0; c < topo.getNumCells(); ++c) {
    if (filter && !filter->acceptCell(c)) continue;
    const KiVolumeCell* cell = topo.getCell(c);
    for (std::size_t f = 0; f < cell->getNumFacets(); ++f) {
      scratch.clear();
      cell->appendNodesIndexOfFacet(f, scratch);
      ++count[faceKey(scratch)];
    }
  }
  std::multiset<Ids> out;
  for (const auto& e : count)
    if (e.second % 2 == 1) out.insert(e.first);
  return out;
}

}  // namespace skintest
