// Small application-side meshes, cells and data sets for the tessellation tests.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "gridlux/KbVec3.h"
#include "gridlux/KiCell.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiGeometry.h"
#include "gridlux/KiMesh.h"
#include "gridlux/KiTopology.h"
#include "gridlux/KxTimeStamp.h"

namespace tess_test {

using Vec = KbVec3<double>;

// Coordinates in a vector; move() takes a new stamp.
class Geometry : public KiGeometryI {
 public:
  explicit Geometry(std::vector<Vec> coords = {}) : m_coords(std::move(coords)) {}
  Vec getCoord(std::size_t id) const override { return m_coords.at(id); }
  std::size_t getTimeStamp() const override { return m_stamp; }
  void move(std::size_t id, const Vec& p) {
    m_coords.at(id) = p;
    m_stamp = KxTimeStamp::getTimeStamp();
  }
  std::vector<Vec> m_coords;
  std::size_t m_stamp = KxTimeStamp::getTimeStamp();
};

// A linear polygon: triangle weights in (u, v), or bilinear for four nodes; it offers the
// sub-triangles it is given.
class SurfaceCell : public KiSurfaceCell {
 public:
  explicit SurfaceCell(std::vector<std::size_t> ids, std::vector<std::size_t> subTriangles = {})
      : m_ids(std::move(ids)), m_subTriangles(std::move(subTriangles)) {}
  std::size_t getNumEdges() const override { return m_ids.size(); }
  std::size_t getNumNodes() const override { return m_ids.size(); }
  std::size_t getNodeIndex(std::size_t i) const override { return m_ids.at(i); }
  std::size_t getSubTriangleNodesIndex(std::vector<std::size_t>& out) const override {
    if (m_subTriangles.empty()) return 0;
    out = m_subTriangles;
    return m_subTriangles.size() / 3;
  }
  void getWeight(const Vec& p, std::vector<double>& w) const override {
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
  // Corners of the unit triangle or square, matching getWeight.
  Vec getIsoParametricCoord(std::size_t i) const override {
    static const Vec corners[4] = {Vec(0, 0, 0), Vec(1, 0, 0), Vec(1, 1, 0), Vec(0, 1, 0)};
    return m_ids.size() == 3 && i == 2 ? Vec(0, 1, 0) : corners[i % 4];
  }
  std::vector<std::size_t> m_ids;
  std::vector<std::size_t> m_subTriangles;
};

class LineCell : public KiLineCell {
 public:
  explicit LineCell(std::vector<std::size_t> ids, std::vector<std::size_t> subEdges = {})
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

class SurfaceTopology : public KiSurfaceTopologyExplicitI {
 public:
  std::size_t getNumCells() const override { return m_cells.size(); }
  const KiSurfaceCell* getCell(std::size_t i) const override { return &m_cells.at(i); }
  std::size_t getEndNodeId() const override {
    std::size_t end = 0;
    for (const SurfaceCell& c : m_cells) {
      for (std::size_t id : c.m_ids) end = std::max(end, id + 1);
    }
    return end;
  }
  std::size_t getTimeStamp() const override { return m_stamp; }
  std::vector<SurfaceCell> m_cells;
  std::size_t m_stamp = KxTimeStamp::getTimeStamp();
};

class SurfaceMesh : public KiSurfaceMeshUnstructured {
 public:
  const KiGeometryI& getGeometry() const override { return m_geometry; }
  const KiSurfaceTopologyExplicitI& getTopology() const override { return m_topology; }
  Geometry m_geometry;
  SurfaceTopology m_topology;
};

template <typename T>
class DataSet : public KiDataSetI<T> {
 public:
  DataSet(std::vector<T> values, KiDataSet::DataBinding binding, std::string name = "v")
      : m_values(std::move(values)), m_binding(binding), m_name(std::move(name)) {}
  T get(std::size_t i) const override { return m_values.at(i); }
  T getMin() const override { return T{}; }
  T getMax() const override { return T{}; }
  std::size_t getTimeStamp() const override { return m_stamp; }
  std::string getName() const override { return m_name; }
  KiDataSet::DataBinding getBinding() const override { return m_binding; }
  std::vector<T> m_values;
  KiDataSet::DataBinding m_binding;
  std::string m_name;
  std::size_t m_stamp = KxTimeStamp::getTimeStamp();
};

class Filter : public KiCellFilterI {
 public:
  explicit Filter(std::vector<bool> accepted) : m_accepted(std::move(accepted)) {}
  bool acceptCell(std::size_t id) const override { return m_accepted.at(id); }
  std::size_t getTimeStamp() const override { return 0; }
  std::vector<bool> m_accepted;
};

// Unit-cube hexahedron on node ids 0..7 (or offset), with its six quadrangle facets. It can
// claim to be non-linear: facets then split into sub-triangles and it offers sub-tetrahedra.
class HexCell : public KiVolumeCell {
 public:
  explicit HexCell(std::size_t firstId = 0, bool quadratic = false)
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
  Vec getIsoParametricCoord(std::size_t i) const override { return kIso[i]; }
  void getWeight(const Vec& p, std::vector<double>& w) const override {
    for (std::size_t i = 0; i < 8; ++i) {
      const Vec& n = kIso[i];
      w.at(i) = (n.x > 0 ? p.x : 1 - p.x) * (n.y > 0 ? p.y : 1 - p.y) * (n.z > 0 ? p.z : 1 - p.z);
    }
  }
  void getIsosurfTopology(unsigned char,
                          std::vector<std::pair<std::size_t, std::size_t>>&) const override {}

  static constexpr std::size_t kFacets[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 4, 7, 3},
                                                {1, 2, 6, 5}, {0, 1, 5, 4}, {3, 7, 6, 2}};
  static inline const Vec kIso[8] = {Vec(0, 0, 0), Vec(1, 0, 0), Vec(1, 1, 0), Vec(0, 1, 0),
                                     Vec(0, 0, 1), Vec(1, 0, 1), Vec(1, 1, 1), Vec(0, 1, 1)};
  std::size_t m_first;
  bool m_quadratic;
};

}  // namespace tess_test
