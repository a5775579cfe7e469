// Small explicit surface and line pieces for the tessellation paths: linear polygons and polylines
// that offer sub-triangles or sub-edges, a surface mesh owning them, a 3-node line and the unit
// hexahedron on consecutive node ids.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "InterfaceStubs.h"
#include "gridlux/Gridlux.h"

namespace app {

/// A linear polygon: triangle weights in (u, v), or bilinear for four nodes; it offers the
/// sub-triangles it is given.
class PolygonCell : public KiSurfaceCell {
 public:
  explicit PolygonCell(std::vector<std::size_t> ids, std::vector<std::size_t> subTriangles = {})
      : m_ids(std::move(ids)), m_subTriangles(std::move(subTriangles)) {}
  std::size_t getNumEdges() const override { return m_ids.size(); }
  std::size_t getNumNodes() const override { return m_ids.size(); }
  std::size_t getNodeIndex(std::size_t i) const override { return m_ids.at(i); }
  std::size_t getSubTriangleNodesIndex(std::vector<std::size_t>& out) const override {
    if (m_subTriangles.empty()) return 0;
    out = m_subTriangles;
    return m_subTriangles.size() / 3;
  }
  void getWeight(const KbVec3d& p, std::vector<double>& w) const override {
    if (m_ids.size() == 3) {
      w.at(0) = 1 - p.x - p.y;
      w.at(1) = p.x;
      w.at(2) = p.y;
    } else {
      w.at(0) = (1 - p.x) * (1 - p.y);
      w.at(1) = p.x * (1 - p.y);
      w.at(2) = p.x * p.y;
      w.at(3) = (1 - p.x) * p.y;
    }
  }
  /// Corners of the unit triangle or square, matching getWeight.
  KbVec3d getIsoParametricCoord(std::size_t i) const override {
    static const KbVec3d corners[4] = {KbVec3d(0, 0, 0), KbVec3d(1, 0, 0), KbVec3d(1, 1, 0),
                                       KbVec3d(0, 1, 0)};
    return m_ids.size() == 3 && i == 2 ? KbVec3d(0, 1, 0) : corners[i % 4];
  }
  std::vector<std::size_t> m_ids;
  std::vector<std::size_t> m_subTriangles;
};

/// A polyline over its node ids that offers the sub-edges it is given.
class PolylineCell : public KiLineCell {
 public:
  explicit PolylineCell(std::vector<std::size_t> ids, std::vector<std::size_t> subEdges = {})
      : m_ids(std::move(ids)), m_subEdges(std::move(subEdges)) {}
  std::size_t getNumEdges() const override { return m_ids.size() - 1; }
  std::size_t getNumNodes() const override { return m_ids.size(); }
  std::size_t getNodeIndex(std::size_t i) const override { return m_ids.at(i); }
  std::size_t getSubEdgeNodesIndex(std::vector<std::size_t>& out) const override {
    for (std::size_t i = 0; i < m_subEdges.size(); ++i) out.at(i) = m_subEdges[i];
    return m_subEdges.size() / 2;
  }
  std::vector<std::size_t> m_ids;
  std::vector<std::size_t> m_subEdges;
};

/// 3-node line: ends 0 and 1 at x = 0 and 1, node 2 at x = 0.5; one sub-edge (0, 1).
class Line3Cell : public KiLineCell {
 public:
  explicit Line3Cell(std::vector<std::size_t> ids) : m_ids(std::move(ids)) {}
  std::size_t getNumEdges() const override { return 1; }
  std::size_t getNumNodes() const override { return 3; }
  std::size_t getNodeIndex(std::size_t i) const override { return m_ids.at(i); }
  std::size_t getSubEdgeNodesIndex(std::vector<std::size_t>& out) const override {
    out.at(0) = 0;
    out.at(1) = 1;
    return 1;
  }
  void getWeight(const KbVec3d& p, std::vector<double>& w) const override {
    const double x = p.x;
    w.at(0) = (1 - x) * (1 - 2 * x);
    w.at(1) = x * (2 * x - 1);
    w.at(2) = 4 * x * (1 - x);
  }
  KbVec3d getIsoParametricCoord(std::size_t i) const override {
    return KbVec3d(i == 0 ? 0.0 : i == 1 ? 1.0 : 0.5, 0, 0);
  }
  std::vector<std::size_t> m_ids;
};

/// Polygons in a vector; the node ids end after the largest one a cell names.
class PolygonTopology : public KiSurfaceTopologyExplicitI {
 public:
  std::size_t getNumCells() const override { return m_cells.size(); }
  const KiSurfaceCell* getCell(std::size_t i) const override { return &m_cells.at(i); }
  std::size_t getEndNodeId() const override {
    std::size_t end = 0;
    for (const PolygonCell& c : m_cells) {
      for (std::size_t id : c.m_ids) end = std::max(end, id + 1);
    }
    return end;
  }
  std::size_t getTimeStamp() const override { return m_stamp; }
  std::vector<PolygonCell> m_cells;
  std::size_t m_stamp = KxTimeStamp::getTimeStamp();
};

/// A surface mesh owning its geometry and polygons.
class PolygonMesh : public KiSurfaceMeshUnstructured {
 public:
  const KiGeometryI& getGeometry() const override { return m_geometry; }
  const KiSurfaceTopologyExplicitI& getTopology() const override { return m_topology; }
  stubs::GeometryI m_geometry;
  PolygonTopology m_topology;
};

/// A triangle on its node ids answering the inside test through the library's kernel.
struct KernelTriangle : stubs::SurfaceCell {
  explicit KernelTriangle(std::vector<std::size_t> n) : stubs::SurfaceCell(std::move(n)) {}
  bool isPointInsideCell(const KiGeometryI& g, const KbVec3d& p,
                         std::vector<double>& w) const override {
    return KxTriangleCellExtract::isPointInsideCell(g, this, p, w);
  }
};

/// Triangles over an n x n grid of the unit square in z = 0, two per square, cell 2 (i + n j) and
/// 2 (i + n j) + 1 sharing the square's diagonal.
struct TriangleSquare : KiSurfaceMeshUnstructured {
  stubs::GeometryI geometry;
  stubs::ExplicitTopology<KiSurfaceTopologyExplicitI, KernelTriangle> topology{{}, 0, 0};
  explicit TriangleSquare(std::size_t n) {
    const double h = 1.0 / static_cast<double>(n);
    for (std::size_t j = 0; j <= n; ++j)
      for (std::size_t i = 0; i <= n; ++i)
        geometry.coords.emplace_back(static_cast<double>(i) * h, static_cast<double>(j) * h, 0.0);
    auto node = [n](std::size_t i, std::size_t j) { return i + (n + 1) * j; };
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t i = 0; i < n; ++i) {
        topology.cells.emplace_back(
            std::vector<std::size_t>{node(i, j), node(i + 1, j), node(i + 1, j + 1)});
        topology.cells.emplace_back(
            std::vector<std::size_t>{node(i, j), node(i + 1, j + 1), node(i, j + 1)});
      }
    topology.endNode = geometry.coords.size();
  }
  const KiGeometryI& getGeometry() const override { return geometry; }
  const KiSurfaceTopologyExplicitI& getTopology() const override { return topology; }
};

/// The unit-cube hexahedron on node ids first .. first + 7, with its six quadrangle facets. It can
/// claim to be non-linear: facets then split into sub-triangles and it offers one sub-tetrahedron.
class UnitHexCell : public KiVolumeCell {
 public:
  explicit UnitHexCell(std::size_t firstId = 0, bool quadratic = false)
      : m_first(firstId), m_quadratic(quadratic) {}
  std::size_t getNumEdges() const override { return 12; }
  std::size_t getNumNodes() const override { return 8; }
  std::size_t getNodeIndex(std::size_t i) const override { return m_first + i; }
  std::size_t getNumFacets() const override { return 6; }
  std::size_t appendNodesIndexOfFacet(std::size_t f, std::vector<std::size_t>& out) const override {
    for (std::size_t l : kFacets[f]) out.push_back(m_first + l);
    return 4;
  }
  std::size_t getSubTriangleNodesIndex(std::size_t f,
                                       std::vector<std::size_t>& out) const override {
    if (!m_quadratic) return 0;
    const auto& q = kFacets[f];
    out = {q[0], q[1], q[2], q[0], q[2], q[3]};
    return 2;
  }
  std::size_t getSubTetrahedronNodesIndex(std::vector<std::size_t>& out) const override {
    if (!m_quadratic) return 0;
    out = {0, 1, 3, 4};
    return 1;
  }
  KbVec3d getIsoParametricCoord(std::size_t i) const override { return kIso[i]; }
  void getWeight(const KbVec3d& p, std::vector<double>& w) const override {
    for (std::size_t i = 0; i < 8; ++i) {
      const KbVec3d& n = kIso[i];
      w.at(i) = (n.x > 0 ? p.x : 1 - p.x) * (n.y > 0 ? p.y : 1 - p.y) * (n.z > 0 ? p.z : 1 - p.z);
    }
  }
  void getIsosurfTopology(unsigned char,
                          std::vector<std::pair<std::size_t, std::size_t>>&) const override {}

  static constexpr std::size_t kFacets[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 4, 7, 3},
                                                {1, 2, 6, 5}, {0, 1, 5, 4}, {3, 7, 6, 2}};
  static inline const KbVec3d kIso[8] = {KbVec3d(0, 0, 0), KbVec3d(1, 0, 0), KbVec3d(1, 1, 0),
                                         KbVec3d(0, 1, 0), KbVec3d(0, 0, 1), KbVec3d(1, 0, 1),
                                         KbVec3d(1, 1, 1), KbVec3d(0, 1, 1)};
  std::size_t m_first;
  bool m_quadratic;
};

}  // namespace app
