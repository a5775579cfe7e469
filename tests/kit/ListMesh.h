// Volume meshes of cells of any kind given as lists: a cell by its node ids and its facets as
// lists of local nodes (optionally split into sub-triangles, a quadratic cell), the facet tables of
// the library's cell kinds, a topology over such cells that may hold dead cells, and a mesh.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "UnitCubeMesh.h"
#include "gridlux/Gridlux.h"

namespace app {

using Ids = std::vector<std::size_t>;

/// A volume cell given by its node ids and its facets as lists of local node numbers.
/// Optionally its facets are split into sub-triangles (a quadratic cell).
class ListCell : public KiVolumeCell {
 public:
  ListCell(Ids nodes, std::vector<Ids> facets)
      : m_nodes(std::move(nodes)), m_facets(std::move(facets)) {}
  /// A cell of node ids only, without facets.
  explicit ListCell(Ids nodes) : m_nodes(std::move(nodes)) {}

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

/// A topology over a vector of cells (ListCells by default); getCell hands out stable objects, so
/// it may be read concurrently.
template <typename Cell>
class ListTopologyOf : public KiVolumeTopologyExplicitI {
 public:
  std::vector<Cell> cells;
  std::vector<bool> dead;
  std::size_t beginNodeId = 0;
  std::size_t endNodeId = 0;
  std::size_t stamp = KxTimeStamp::getTimeStamp();

  std::size_t getNumCells() const override { return cells.size(); }
  const KiVolumeCell* getCell(std::size_t id) const override { return &cells[id]; }
  std::size_t getBeginNodeId() const override { return beginNodeId; }
  std::size_t getEndNodeId() const override { return endNodeId; }
  std::size_t getTimeStamp() const override { return stamp; }
  bool hasDeadCells() const override { return !dead.empty(); }
  bool isDead(std::size_t id) const override { return !dead.empty() && dead[id]; }
  void touch() { stamp = KxTimeStamp::getTimeStamp(); }
  /// Sets endNodeId from the cells.
  void finish() {
    endNodeId = 0;
    for (const Cell& c : cells)
      for (std::size_t id : c.nodes()) endNodeId = std::max(endNodeId, id + 1);
    touch();
  }
};

using ListTopology = ListTopologyOf<ListCell>;

/// Facets of a 10-node tetrahedron: corners 0-3, mid-edge nodes 4 (0-1), 5 (1-2), 6 (0-2),
/// 7 (0-3), 8 (1-3), 9 (2-3); each facet lists corner, mid-edge, corner, ...
inline std::vector<Ids> tet10Facets() {
  return {{0, 4, 1, 5, 2, 6}, {0, 7, 3, 8, 1, 4}, {0, 6, 2, 9, 3, 7}, {1, 8, 3, 9, 2, 5}};
}

/// Each facet of tet10Facets split into four sub-triangles: three at its corners, one in the
/// middle.
inline std::vector<Ids> tet10SubTriangles() {
  std::vector<Ids> subTriangles;
  for (const Ids& f : tet10Facets())
    subTriangles.push_back(
        {f[0], f[1], f[5], f[1], f[2], f[3], f[5], f[3], f[4], f[1], f[3], f[5]});
  return subTriangles;
}

/// Appends two 10-node tetrahedra on both sides of the face of corners 0, 1, 2 (the second takes
/// them as 0, 2, 1; nodes 10-13 are its own), with tet10SubTriangles, then finishes the topology.
inline void addTwoQuadraticTetrahedra(ListTopology& t) {
  t.cells.emplace_back(Ids{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, tet10Facets());
  t.cells.emplace_back(Ids{0, 2, 1, 10, 6, 5, 4, 11, 12, 13}, tet10Facets());
  for (ListCell& c : t.cells) c.setSubTriangles(tet10SubTriangles());
  t.finish();
}

/// The 14 node positions of addTwoQuadraticTetrahedra: corners (0,0,0), (1,0,0), (0,1,0),
/// (0,0,1) and, for the second cell, (0,0,-1); mid-edge nodes halfway.
inline std::vector<KbVec3d> twoQuadraticTetrahedraCoords() {
  const KbVec3d corner[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}};
  auto mid = [&](int a, int b) { return (corner[a] + corner[b]) * 0.5; };
  return {corner[0], corner[1], corner[2], corner[3], mid(0, 1), mid(1, 2), mid(0, 2),
          mid(0, 3), mid(1, 3), mid(2, 3), corner[4], mid(0, 4), mid(2, 4), mid(1, 4)};
}

/// A volume mesh over a geometry G (coordinates in a vector by default) and an explicit topology T
/// (list cells by default).
template <typename G = Geometry, typename T = ListTopology>
class ListMeshOf : public KiVolumeMeshUnstructured {
 public:
  G geometry;
  T topology;
  const KiGeometryI& getGeometry() const override { return geometry; }
  const KiVolumeTopologyExplicitI& getTopology() const override { return topology; }
};

using ListMesh = ListMeshOf<>;

}  // namespace app
