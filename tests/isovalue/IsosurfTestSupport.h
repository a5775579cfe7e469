// Shared by the isosurface tests: a quadratic tetrahedron, meshes of them, brute-force cut edges
// and the invariants every isosurface must satisfy.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "RecordingCallback.h"
#include "UnitCubeMesh.h"
#include "gridlux/Gridlux.h"

namespace isotest {

using Edge = std::pair<std::size_t, std::size_t>;

inline Edge makeEdge(std::size_t a, std::size_t b) { return a < b ? Edge(a, b) : Edge(b, a); }

/// 10-node tetrahedron: corners 0-3, then the midpoints of edges 01, 12, 20, 03, 13, 23. It
/// offers 8 sub-tetrahedra (4 corners, the inner octahedron split along the 4-9 diagonal) and
/// quadratic weights.
class QuadTetCell : public app::Cell {
 public:
  static constexpr std::size_t kSubTetrahedra[8][4] = {{0, 4, 6, 7}, {4, 1, 5, 8}, {6, 5, 2, 9},
                                                       {7, 8, 9, 3}, {4, 9, 5, 6}, {4, 9, 6, 7},
                                                       {4, 9, 7, 8}, {4, 9, 8, 5}};

  std::size_t getNumEdges() const override { return 6; }
  std::size_t getNumNodes() const override { return 10; }
  std::size_t getNumFacets() const override { return 4; }
  std::size_t appendLocalNodesIndexOfFacet(std::size_t facet,
                                           std::vector<std::size_t>& out) const override {
    static const std::size_t facets[4][6] = {
        {0, 1, 2, 4, 5, 6}, {0, 3, 1, 7, 8, 4}, {0, 2, 3, 6, 9, 7}, {1, 3, 2, 8, 9, 5}};
    out.insert(out.end(), facets[facet], facets[facet] + 6);
    return 6;
  }
  std::size_t getSubTetrahedronNodesIndex(std::vector<std::size_t>& out) const override {
    out.clear();
    for (const auto& t : kSubTetrahedra) out.insert(out.end(), t, t + 4);
    return 8;
  }
  // Never asked: the engine cuts the sub-tetrahedra.
  void getIsosurfTopology(unsigned char, std::vector<Edge>&) const override { ++s_wholeCellCuts; }
  KbVec3d getIsoParametricCoord(std::size_t i) const override {
    static const double p[10][3] = {{0, 0, 0},     {1, 0, 0},     {0, 1, 0},   {0, 0, 1},
                                    {0.5, 0, 0},   {0.5, 0.5, 0}, {0, 0.5, 0}, {0, 0, 0.5},
                                    {0.5, 0, 0.5}, {0, 0.5, 0.5}};
    return KbVec3d(p[i][0], p[i][1], p[i][2]);
  }
  void getWeight(const KbVec3d& iso, std::vector<double>& w) const override {
    const double l[4] = {1 - iso.x - iso.y - iso.z, iso.x, iso.y, iso.z};
    static const int mid[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};
    for (int i = 0; i < 4; ++i) w[i] = l[i] * (2 * l[i] - 1);
    for (int e = 0; e < 6; ++e) w[4 + e] = 4 * l[mid[e][0]] * l[mid[e][1]];
  }

  static inline std::size_t s_wholeCellCuts = 0;
};

using QuadTetMesh = app::VolumeMesh<QuadTetCell>;

/// The tetrahedra of app::makeTetMesh(n) as 10-node tetrahedra, with a shared node at the
/// middle of every edge.
inline std::unique_ptr<QuadTetMesh> makeQuadTetMesh(std::size_t n) {
  const std::unique_ptr<app::TetMesh> linear = app::makeTetMesh(n);
  auto mesh = std::make_unique<QuadTetMesh>();
  mesh->geometry.coords = linear->geometry.coords;
  std::map<Edge, std::size_t> middles;
  auto middle = [&](std::size_t a, std::size_t b) {
    auto it = middles.emplace(makeEdge(a, b), mesh->geometry.coords.size());
    if (it.second) {
      mesh->geometry.coords.push_back((mesh->geometry.coords[a] + mesh->geometry.coords[b]) * 0.5);
    }
    return it.first->second;
  };
  std::vector<std::size_t> ids;
  const KiVolumeTopologyExplicitI& topo = linear->getTopology();
  for (std::size_t c = 0; c < topo.getNumCells(); ++c) {
    const KiVolumeCell* cell = topo.getCell(c);
    std::size_t v[4];
    for (std::size_t i = 0; i < 4; ++i) v[i] = cell->getNodeIndex(i);
    const std::size_t m[6] = {middle(v[0], v[1]), middle(v[1], v[2]), middle(v[2], v[0]),
                              middle(v[0], v[3]), middle(v[1], v[3]), middle(v[2], v[3])};
    ids.insert(ids.end(), v, v + 4);
    ids.insert(ids.end(), m, m + 6);
  }
  mesh->geometry.touch();
  mesh->topology.setCells(std::move(ids), 10, mesh->geometry.coords.size());
  return mesh;
}

/// The edges of a cell along which the engine cuts: its sub-tetrahedra's edges when it has
/// any, else the hexahedron's 12 edges or the tetrahedron's 6, as input node-id pairs.
inline std::vector<Edge> cellEdges(const KiVolumeCell& cell) {
  static const std::size_t hex[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                         {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  static const std::size_t tet[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};
  std::vector<Edge> out;
  std::vector<std::size_t> sub;
  const std::size_t n = cell.getSubTetrahedronNodesIndex(sub);
  if (n > 0) {
    for (std::size_t t = 0; t < n; ++t)
      for (const auto& e : tet)
        out.push_back(
            makeEdge(cell.getNodeIndex(sub[4 * t + e[0]]), cell.getNodeIndex(sub[4 * t + e[1]])));
  } else if (cell.getNumNodes() == 8) {
    for (const auto& e : hex)
      out.push_back(makeEdge(cell.getNodeIndex(e[0]), cell.getNodeIndex(e[1])));
  } else if (cell.getNumNodes() == 4) {
    for (const auto& e : tet)
      out.push_back(makeEdge(cell.getNodeIndex(e[0]), cell.getNodeIndex(e[1])));
  }
  return out;
}

/// Brute force: the distinct edges of accepted, live cells whose two end values lie on both
/// sides of level (strictly below against not).
inline std::set<Edge> cutEdges(const KiVolumeTopologyExplicitI& topo, const KiScalardSetI& field,
                               double level, const KiCellFilterI* filter = nullptr) {
  std::set<Edge> out;
  for (std::size_t c = 0; c < topo.getNumCells(); ++c) {
    if ((filter && !filter->acceptCell(c)) || topo.isDead(c)) continue;
    for (const Edge& e : cellEdges(*topo.getCell(c))) {
      if ((field.get(e.first) < level) != (field.get(e.second) < level)) out.insert(e);
    }
  }
  return out;
}

/// Undirected polygon edges (as result node pairs) and how many polygons use each.
inline std::map<Edge, int> polygonEdgeUse(const KiSurfaceTopologyExplicitI& topo) {
  std::map<Edge, int> use;
  for (std::size_t c = 0; c < topo.getNumCells(); ++c) {
    const KiCell* cell = topo.getCell(c);
    const std::size_t n = cell->getNumNodes();
    for (std::size_t i = 0; i < n; ++i)
      ++use[makeEdge(cell->getNodeIndex(i), cell->getNodeIndex((i + 1) % n))];
  }
  return use;
}

/// Every polygon edge is shared by exactly two polygons, which run along it in opposite
/// directions (the polygons of neighbouring cells face the same side).
inline bool isClosed(const KiSurfaceTopologyExplicitI& topo) {
  for (const auto& e : polygonEdgeUse(topo))
    if (e.second != 2) return false;
  std::set<std::pair<std::size_t, std::size_t>> directed;
  for (std::size_t c = 0; c < topo.getNumCells(); ++c) {
    const KiCell* cell = topo.getCell(c);
    const std::size_t n = cell->getNumNodes();
    for (std::size_t i = 0; i < n; ++i) {
      if (!directed.emplace(cell->getNodeIndex(i), cell->getNodeIndex((i + 1) % n)).second)
        return false;
    }
  }
  return true;
}

/// Total area of the polygons (each as the half norm of its vector area).
inline double area(const KiSurfaceMeshUnstructured& mesh) {
  const KiSurfaceTopologyExplicitI& topo = mesh.getTopology();
  const KiGeometryI& geo = mesh.getGeometry();
  double sum = 0.0;
  for (std::size_t c = 0; c < topo.getNumCells(); ++c) {
    const KiCell* cell = topo.getCell(c);
    const std::size_t n = cell->getNumNodes();
    KbVec3d v(0, 0, 0);
    for (std::size_t i = 0; i < n; ++i)
      v += geo.getCoord(cell->getNodeIndex(i)).cross(geo.getCoord(cell->getNodeIndex((i + 1) % n)));
    sum += 0.5 * v.length();
  }
  return sum;
}

/// Everything an application can read of a surface result: coordinates and cells.
struct Snapshot {
  std::vector<KbVec3d> coords;
  std::vector<std::vector<std::size_t>> cells;

  friend bool operator==(const Snapshot& a, const Snapshot& b) {
    return a.coords == b.coords && a.cells == b.cells;
  }
};

inline Snapshot snapshot(const KiSurfaceMeshUnstructured& mesh) {
  Snapshot s;
  const KiSurfaceTopologyExplicitI& topo = mesh.getTopology();
  for (std::size_t c = 0; c < topo.getNumCells(); ++c) {
    const KiCell* cell = topo.getCell(c);
    std::vector<std::size_t> nodes;
    for (std::size_t i = 0; i < cell->getNumNodes(); ++i) nodes.push_back(cell->getNodeIndex(i));
    s.cells.push_back(nodes);
  }
  const KiGeometryI& geo = mesh.getGeometry();
  for (std::size_t i = 0; i < topo.getEndNodeId(); ++i) s.coords.push_back(geo.getCoord(i));
  return s;
}

/// The kit's recording callback; the isosurface tests read the begin flags (takeBegins).
using CallbackRecorder = app::RecordingCallback;

}  // namespace isotest
