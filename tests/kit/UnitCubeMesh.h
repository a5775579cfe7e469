// Application-side unstructured volume mesh written on the library's interfaces: the unit cube as
// N x N x N hexahedra or as the same hexahedra split into 6 tetrahedra each, linear or quadratic
// (20- and 27-node hexahedra, 10-node tetrahedra, straight or gently bent), with per-node fields.
// Shared by the example program, the benchmarks and the tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "gridlux/Gridlux.h"

namespace app {

/// Node coordinates in one vector; the stamp changes with every edit through touch().
class Geometry : public KiGeometryI {
 public:
  std::vector<KbVec3d> coords;

  KbVec3d getCoord(std::size_t id) const override { return coords[id]; }
  std::size_t getTimeStamp() const override { return m_stamp; }
  KbVec3d getMin() const override {
    KbVec3d m(1e300, 1e300, 1e300);
    for (const KbVec3d& p : coords)
      for (int c = 0; c < 3; ++c) m[c] = std::min(m[c], p[c]);
    return m;
  }
  KbVec3d getMax() const override {
    KbVec3d m(-1e300, -1e300, -1e300);
    for (const KbVec3d& p : coords)
      for (int c = 0; c < 3; ++c) m[c] = std::max(m[c], p[c]);
    return m;
  }
  void touch() { m_stamp = KxTimeStamp::getTimeStamp(); }

 private:
  std::size_t m_stamp = KxTimeStamp::getTimeStamp();
};

/// A linear volume cell reading its node ids from the topology's flat id array.
class Cell : public KiVolumeCell {
 public:
  const std::size_t* nodes = nullptr;

  std::size_t getNodeIndex(std::size_t i) const override { return nodes[i]; }
  std::size_t appendNodesIndexOfFacet(std::size_t facet,
                                      std::vector<std::size_t>& out) const override {
    const std::size_t before = out.size();
    appendLocalNodesIndexOfFacet(facet, out);
    for (std::size_t i = before; i < out.size(); ++i) out[i] = nodes[out[i]];
    return out.size() - before;
  }
};

/// A linear cell answering its marching cases, weights, inside test and size through its kernel.
template <class Kernel>
class LinearCell : public Cell {
 public:
  void getIsosurfTopology(unsigned char caseId,
                          std::vector<std::pair<std::size_t, std::size_t>>& edges) const override {
    Kernel::getIsosurfTopology(caseId, edges);
  }
  void getWeight(const KbVec3d& iso, std::vector<double>& w) const override {
    Kernel::getWeight(iso, w);
  }
  bool isPointInsideCell(const KiGeometryI& g, const KbVec3d& p,
                         std::vector<double>& w) const override {
    return Kernel::isPointInsideCell(g, this, p, w);
  }
  double getRelativeSize(const KiGeometryI* g) const override {
    return Kernel::getLongestEdgeLength(*g, this);
  }
};

/// Trilinear hexahedron; facets listed with inward normals.
class HexCell : public LinearCell<KxHexahedronCellExtract> {
 public:
  std::size_t getNumEdges() const override { return 12; }
  std::size_t getNumNodes() const override { return 8; }
  std::size_t getNumFacets() const override { return 6; }
  std::size_t appendLocalNodesIndexOfFacet(std::size_t facet,
                                           std::vector<std::size_t>& out) const override {
    static const std::size_t facets[6][4] = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 3, 7, 4},
                                             {1, 5, 6, 2}, {0, 4, 5, 1}, {3, 2, 6, 7}};
    out.insert(out.end(), facets[facet], facets[facet] + 4);
    return 4;
  }
  KbVec3d getIsoParametricCoord(std::size_t i) const override {
    return KxHexahedronCellExtract::getIsoParametricCoord(i);
  }
};

/// Linear tetrahedron; facets listed with inward normals.
class TetCell : public LinearCell<KxTetrahedronCellExtract> {
 public:
  std::size_t getNumEdges() const override { return 6; }
  std::size_t getNumNodes() const override { return 4; }
  std::size_t getNumFacets() const override { return 4; }
  std::size_t appendLocalNodesIndexOfFacet(std::size_t facet,
                                           std::vector<std::size_t>& out) const override {
    static const std::size_t facets[4][3] = {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}};
    out.insert(out.end(), facets[facet], facets[facet] + 3);
    return 3;
  }
  KbVec3d getIsoParametricCoord(std::size_t i) const override {
    return KxTetrahedronCellExtract::getIsoParametricCoord(i);
  }
};

/// A quadratic cell answering through its kernel K (20- or 27-node hexahedron, 10-node
/// tetrahedron): its facets are the kernel's corner lists (inward), each split into the kernel's
/// triangles, and the isosurface cuts it through the kernel's sub-tetrahedra.
template <class K, std::size_t NumNodes, std::size_t NumFacets, std::size_t NumEdges>
class QuadraticCell : public Cell {
 public:
  std::size_t getNumEdges() const override { return NumEdges; }
  std::size_t getNumNodes() const override { return NumNodes; }
  std::size_t getNumFacets() const override { return NumFacets; }
  std::size_t appendLocalNodesIndexOfFacet(std::size_t facet,
                                           std::vector<std::size_t>& out) const override {
    thread_local std::vector<std::size_t> corners;
    const std::size_t n = K::getNodesIndexOfFacet(facet, corners);
    out.insert(out.end(), corners.begin(), corners.end());
    return n;
  }
  std::size_t getSubTriangleNodesIndex(std::size_t facet,
                                       std::vector<std::size_t>& out) const override {
    return K::getSubTriangleNodesIndex(facet, out);
  }
  std::size_t getSubTetrahedronNodesIndex(std::vector<std::size_t>& out) const override {
    return K::getSubTetrahedronNodesIndex(out);
  }
  // Never asked: the sub-tetrahedra are cut instead.
  void getIsosurfTopology(unsigned char,
                          std::vector<std::pair<std::size_t, std::size_t>>&) const override {}
  void getWeight(const KbVec3d& iso, std::vector<double>& w) const override {
    K::getWeight(iso, w);
  }
  KbVec3d getIsoParametricCoord(std::size_t i) const override {
    return K::getIsoParametricCoord(i);
  }
  bool isPointInsideCell(const KiGeometryI& g, const KbVec3d& p,
                         std::vector<double>& w) const override {
    return K::isPointInsideCell(g, this, p, w);
  }
  double getRelativeSize(const KiGeometryI* g) const override {
    // The diagonal from the first corner to the farthest node.
    double size = 0;
    for (std::size_t i = 1; i < NumNodes; ++i)
      size = std::max(size, (g->getCoord(nodes[i]) - g->getCoord(nodes[0])).length());
    return size;
  }
};

using Hex20Cell = QuadraticCell<KxHexahedron20CellExtract, 20, 6, 12>;
using Hex27Cell = QuadraticCell<KxHexahedron27CellExtract, 27, 6, 12>;
using Tet10Cell = QuadraticCell<KxTetrahedron10CellExtract, 10, 4, 6>;

/// Cells of one kind (hexahedra or tetrahedra) over a flat array of node ids. Cell objects are
/// built once, so getCell may be called from several threads at once.
template <typename CellT>
class Topology : public KiVolumeTopologyExplicitI {
 public:
  std::size_t getNumCells() const override { return m_cells.size(); }
  const KiVolumeCell* getCell(std::size_t id) const override { return &m_cells[id]; }
  std::size_t getEndNodeId() const override { return m_endNodeId; }
  std::size_t getTimeStamp() const override { return m_stamp; }
  bool hasDeadCells() const override { return !m_dead.empty(); }
  bool isDead(std::size_t id) const override { return !m_dead.empty() && m_dead[id]; }

  /// Replaces the cells by nodesPerCell ids each, taken from ids.
  void setCells(std::vector<std::size_t> ids, std::size_t nodesPerCell, std::size_t endNodeId) {
    m_ids = std::move(ids);
    m_cells.assign(m_ids.size() / nodesPerCell, CellT());
    for (std::size_t c = 0; c < m_cells.size(); ++c) m_cells[c].nodes = &m_ids[c * nodesPerCell];
    m_endNodeId = endNodeId;
    m_dead.clear();
    m_stamp = KxTimeStamp::getTimeStamp();
  }
  /// Marks cells dead (an empty vector: none).
  void setDead(std::vector<bool> dead) {
    m_dead = std::move(dead);
    m_stamp = KxTimeStamp::getTimeStamp();
  }

 private:
  std::vector<std::size_t> m_ids;
  std::vector<CellT> m_cells;
  std::vector<bool> m_dead;
  std::size_t m_endNodeId = 0;
  std::size_t m_stamp = KxTimeStamp::getTimeStamp();
};

/// A volume mesh owning its geometry and topology.
template <typename CellT>
class VolumeMesh : public KiVolumeMeshUnstructured {
 public:
  Geometry geometry;
  Topology<CellT> topology;

  const KiGeometryI& getGeometry() const override { return geometry; }
  const KiVolumeTopologyExplicitI& getTopology() const override { return topology; }
};

using HexMesh = VolumeMesh<HexCell>;
using TetMesh = VolumeMesh<TetCell>;
using Hex20Mesh = VolumeMesh<Hex20Cell>;
using Hex27Mesh = VolumeMesh<Hex27Cell>;
using Tet10Mesh = VolumeMesh<Tet10Cell>;

/// Node (i,j,k) of the (n+1)^3 lattice over the unit cube.
inline std::size_t latticeNode(std::size_t n, std::size_t i, std::size_t j, std::size_t k) {
  return i + (n + 1) * (j + (n + 1) * k);
}

inline void fillLattice(std::size_t n, Geometry& g) {
  g.coords.clear();
  g.coords.reserve((n + 1) * (n + 1) * (n + 1));
  const double h = n ? 1.0 / static_cast<double>(n) : 0.0;
  for (std::size_t k = 0; k <= n; ++k)
    for (std::size_t j = 0; j <= n; ++j)
      for (std::size_t i = 0; i <= n; ++i)
        g.coords.emplace_back(static_cast<double>(i) * h, static_cast<double>(j) * h,
                              static_cast<double>(k) * h);
  g.touch();
}

/// The 8 lattice nodes of hexahedron (i,j,k) in the library's hexahedron numbering.
inline void hexNodes(std::size_t n, std::size_t i, std::size_t j, std::size_t k,
                     std::size_t out[8]) {
  out[0] = latticeNode(n, i, j, k);
  out[1] = latticeNode(n, i + 1, j, k);
  out[2] = latticeNode(n, i + 1, j + 1, k);
  out[3] = latticeNode(n, i, j + 1, k);
  out[4] = latticeNode(n, i, j, k + 1);
  out[5] = latticeNode(n, i + 1, j, k + 1);
  out[6] = latticeNode(n, i + 1, j + 1, k + 1);
  out[7] = latticeNode(n, i, j + 1, k + 1);
}

/// The node ids of the N^3 hexahedra of makeHexMesh, eight per cell in cell order.
inline std::vector<std::size_t> hexCellIds(std::size_t n) {
  std::vector<std::size_t> ids;
  ids.reserve(n * n * n * 8);
  std::size_t h[8];
  for (std::size_t k = 0; k < n; ++k)
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t i = 0; i < n; ++i) {
        hexNodes(n, i, j, k, h);
        ids.insert(ids.end(), h, h + 8);
      }
  return ids;
}

/// N^3 hexahedra over the unit cube; cell (i,j,k) has id i + N(j + Nk).
inline std::unique_ptr<HexMesh> makeHexMesh(std::size_t n) {
  auto mesh = std::make_unique<HexMesh>();
  fillLattice(n, mesh->geometry);
  mesh->topology.setCells(hexCellIds(n), 8, mesh->geometry.coords.size());
  return mesh;
}

/// The hexahedra of makeHexMesh, each split into 6 tetrahedra around its diagonal from local node
/// 0 to local node 6; every hexahedron is split the same way, so the mesh is conforming.
inline std::unique_ptr<TetMesh> makeTetMesh(std::size_t n) {
  static const std::size_t split[6][4] = {{0, 1, 2, 6}, {0, 2, 3, 6}, {0, 3, 7, 6},
                                          {0, 7, 4, 6}, {0, 4, 5, 6}, {0, 5, 1, 6}};
  auto mesh = std::make_unique<TetMesh>();
  fillLattice(n, mesh->geometry);
  std::vector<std::size_t> ids;
  ids.reserve(n * n * n * 24);
  std::size_t h[8];
  for (std::size_t k = 0; k < n; ++k)
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t i = 0; i < n; ++i) {
        hexNodes(n, i, j, k, h);
        for (const auto& t : split)
          for (std::size_t v : t) ids.push_back(h[v]);
      }
  mesh->topology.setCells(std::move(ids), 4, mesh->geometry.coords.size());
  return mesh;
}

/// A gentle bend of the unit cube: z rises by up to 0.08 towards the middle of the x-y square,
/// so that quadratic cells whose nodes are bent have curved edges and faces.
inline KbVec3d bend(const KbVec3d& p) {
  const double pi = 3.14159265358979323846;
  return KbVec3d(p.x, p.y, p.z + 0.08 * std::sin(pi * p.x) * std::sin(pi * p.y));
}

/// The (2N+1)^3 lattice of half steps over the unit cube, optionally bent; every node of a
/// quadratic cell of the N^3 block is one of its nodes (some stay unused).
inline void fillHalfLattice(std::size_t n, bool bent, Geometry& g) {
  fillLattice(2 * n, g);
  if (bent) {
    for (KbVec3d& p : g.coords) p = bend(p);
  }
  g.touch();
}

/// N^3 quadratic hexahedra (CellT: Hex20Cell or Hex27Cell) over the unit cube, straight-edged or
/// bent; cell (i,j,k) has id i + N(j + Nk). Node positions come from the kernel's table.
template <typename CellT>
inline std::unique_ptr<VolumeMesh<CellT>> makeQuadraticHexMesh(std::size_t n, bool bent) {
  auto mesh = std::make_unique<VolumeMesh<CellT>>();
  fillHalfLattice(n, bent, mesh->geometry);
  const CellT proto;
  const std::size_t perCell = proto.getNumNodes();
  std::vector<std::size_t> ids;
  ids.reserve(n * n * n * perCell);
  for (std::size_t k = 0; k < n; ++k)
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t i = 0; i < n; ++i)
        for (std::size_t local = 0; local < perCell; ++local) {
          const KbVec3d c = proto.getIsoParametricCoord(local);
          ids.push_back(latticeNode(2 * n, 2 * i + static_cast<std::size_t>(2 * c.x),
                                    2 * j + static_cast<std::size_t>(2 * c.y),
                                    2 * k + static_cast<std::size_t>(2 * c.z)));
        }
  mesh->topology.setCells(std::move(ids), perCell, mesh->geometry.coords.size());
  return mesh;
}

/// The tetrahedra of makeTetMesh as 10-node tetrahedra, straight-edged or bent: every edge has
/// one shared middle node.
inline std::unique_ptr<Tet10Mesh> makeTet10Mesh(std::size_t n, bool bent) {
  static const std::size_t split[6][4] = {{0, 1, 2, 6}, {0, 2, 3, 6}, {0, 3, 7, 6},
                                          {0, 7, 4, 6}, {0, 4, 5, 6}, {0, 5, 1, 6}};
  static const std::size_t corner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                           {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  auto mesh = std::make_unique<Tet10Mesh>();
  fillHalfLattice(n, bent, mesh->geometry);
  const Tet10Cell proto;
  std::vector<std::size_t> ids;
  ids.reserve(n * n * n * 60);
  for (std::size_t k = 0; k < n; ++k)
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t i = 0; i < n; ++i)
        for (const auto& t : split)
          for (std::size_t local = 0; local < 10; ++local) {
            // Lattice position of the tetrahedron's local node from its barycentric position.
            const KbVec3d c = proto.getIsoParametricCoord(local);
            const double b[4] = {1 - c.x - c.y - c.z, c.x, c.y, c.z};
            std::size_t at[3] = {2 * i, 2 * j, 2 * k};
            for (int axis = 0; axis < 3; ++axis) {
              double twice = 0;
              for (int v = 0; v < 4; ++v) twice += 2 * b[v] * corner[t[v]][axis];
              at[axis] += static_cast<std::size_t>(twice + 0.5);
            }
            ids.push_back(latticeNode(2 * n, at[0], at[1], at[2]));
          }
  mesh->topology.setCells(std::move(ids), 10, mesh->geometry.coords.size());
  return mesh;
}

/// A named data set with one value per node or per cell.
template <typename T>
class DataSet : public KiDataSetI<T> {
 public:
  template <typename Name,
            typename = std::enable_if_t<std::is_convertible<Name, std::string>::value>>
  DataSet(Name name, KiDataSet::DataBinding binding)
      : m_name(std::move(name)), m_binding(binding) {}
  /// These values, named name.
  DataSet(std::vector<T> v, KiDataSet::DataBinding binding, std::string name = "v")
      : values(std::move(v)), m_name(std::move(name)), m_binding(binding) {}

  std::vector<T> values;

  std::size_t getTimeStamp() const override { return m_stamp; }
  std::string getName() const override { return m_name; }
  KiDataSet::DataBinding getBinding() const override { return m_binding; }
  T getMin() const override {
    return values.empty() ? T() : *std::min_element(values.begin(), values.end(), less);
  }
  T getMax() const override {
    return values.empty() ? T() : *std::max_element(values.begin(), values.end(), less);
  }
  T get(std::size_t i) const override { return values[i]; }
  void touch() { m_stamp = KxTimeStamp::getTimeStamp(); }

 private:
  static bool less(const T& a, const T& b) {
    if constexpr (std::is_same<T, double>::value) {
      return a < b;
    } else {
      return a.sqrLength() < b.sqrLength();
    }
  }
  std::string m_name;
  KiDataSet::DataBinding m_binding;
  std::size_t m_stamp = KxTimeStamp::getTimeStamp();
};

using ScalarSet = DataSet<double>;
using Vec3Set = DataSet<KbVec3d>;

/// A per-node scalar set sampled from f at every node of the geometry.
inline std::unique_ptr<ScalarSet> sampleNodes(const std::string& name, const Geometry& g,
                                              const std::function<double(const KbVec3d&)>& f) {
  auto set = std::make_unique<ScalarSet>(name, KiDataSet::PER_NODE);
  set->values.reserve(g.coords.size());
  for (const KbVec3d& p : g.coords) set->values.push_back(f(p));
  set->touch();
  return set;
}

/// Distance to the cube's centre plus a small bump: its level 0.3 is a closed bumpy sphere.
inline double bumpySphere(const KbVec3d& p) {
  const double pi = 3.14159265358979323846;
  const KbVec3d c(0.5, 0.5, 0.5);
  return (p - c).length() +
         0.05 * std::sin(4 * pi * p.x) * std::sin(4 * pi * p.y) * std::sin(4 * pi * p.z);
}

/// A cell filter from a predicate on the cell id.
class CellFilter : public KiCellFilterI {
 public:
  explicit CellFilter(std::function<bool(std::size_t)> accept) : m_accept(std::move(accept)) {}
  /// Accepts the ids whose flag is set.
  explicit CellFilter(std::vector<bool> accepted)
      : m_accept([a = std::move(accepted)](std::size_t id) { return a.at(id); }) {}
  bool acceptCell(std::size_t id) const override { return m_accept(id); }
  std::size_t getTimeStamp() const override { return m_stamp; }
  void touch() { m_stamp = KxTimeStamp::getTimeStamp(); }

 private:
  std::function<bool(std::size_t)> m_accept;
  std::size_t m_stamp = KxTimeStamp::getTimeStamp();
};

}  // namespace app
