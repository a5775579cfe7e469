// Application-side structured and ijk volume meshes over the lattice of UnitCubeMesh.h: the unit
// cube as a regular, rectilinear or curvilinear grid of N x N x N cells, as hexahedra addressed by
// (i, j, k) over the lattice's node ids, and a per-node (i, j, k) scalar field.
// Shared by the example program, the benchmarks and the tests.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "UnitCubeMesh.h"
#include "gridlux/Gridlux.h"

namespace app {

/// count items from `from` on, `stride` apart, into out.
template <typename T>
void copyRow(const T* from, std::size_t stride, std::size_t count, T* out) {
  if (stride == 1) {
    std::copy(from, from + count, out);
  } else {
    for (std::size_t n = 0; n < count; ++n) out[n] = from[n * stride];
  }
}

/// N x N x N cells; the stamp changes with every resize.
class TopologyIjk : public KiTopologyIjk {
 public:
  explicit TopologyIjk(std::size_t n) : m_n(n) {}
  std::size_t getNumCellsI() const override { return m_n; }
  std::size_t getNumCellsJ() const override { return m_n; }
  std::size_t getNumCellsK() const override { return m_n; }
  std::size_t getTimeStamp() const override { return m_stamp; }
  void resize(std::size_t n) {
    m_n = n;
    m_stamp = KxTimeStamp::getTimeStamp();
  }

 private:
  std::size_t m_n;
  std::size_t m_stamp = KxTimeStamp::getTimeStamp();
};

/// The hexahedra of makeHexMesh(n), addressed by (i, j, k) through their lattice node ids.
class HexahedronTopologyIjk : public KiHexahedronTopologyExplicitIjk {
 public:
  explicit HexahedronTopologyIjk(std::size_t n) : m_n(n) {}
  std::size_t getNumCellsI() const override { return m_n; }
  std::size_t getNumCellsJ() const override { return m_n; }
  std::size_t getNumCellsK() const override { return m_n; }
  std::size_t getTimeStamp() const override { return m_stamp; }
  std::size_t getEndNodeId() const override { return (m_n + 1) * (m_n + 1) * (m_n + 1); }
  void getCellNodeIds(std::size_t i, std::size_t j, std::size_t k, std::size_t& n0, std::size_t& n1,
                      std::size_t& n2, std::size_t& n3, std::size_t& n4, std::size_t& n5,
                      std::size_t& n6, std::size_t& n7) const override {
    std::size_t h[8];
    hexNodes(m_n, i, j, k, h);
    n0 = h[0], n1 = h[1], n2 = h[2], n3 = h[3], n4 = h[4], n5 = h[5], n6 = h[6], n7 = h[7];
  }

 private:
  std::size_t m_n;
  std::size_t m_stamp = KxTimeStamp::getTimeStamp();
};

/// The unit cube as a box.
class RegularGeometry : public KiGeometryRegular {
 public:
  KbVec3d min{0, 0, 0}, max{1, 1, 1};
  KbVec3d getMin() const override { return min; }
  KbVec3d getMax() const override { return max; }
  std::size_t getTimeStamp() const override { return m_stamp; }
  void touch() { m_stamp = KxTimeStamp::getTimeStamp(); }

 private:
  std::size_t m_stamp = KxTimeStamp::getTimeStamp();
};

/// Axis coordinates i / N, j / N, k / N: the lattice's own values.
class RectilinearGeometry : public KiGeometryRectilinear {
 public:
  explicit RectilinearGeometry(std::size_t n) : m_h(n ? 1.0 / static_cast<double>(n) : 0.0) {}
  double getX(std::size_t i) const override { return static_cast<double>(i) * m_h; }
  double getY(std::size_t j) const override { return static_cast<double>(j) * m_h; }
  double getZ(std::size_t k) const override { return static_cast<double>(k) * m_h; }
  KbVec3d getMin() const override { return KbVec3d(0, 0, 0); }
  KbVec3d getMax() const override { return KbVec3d(1, 1, 1); }
  std::size_t getTimeStamp() const override { return m_stamp; }

 private:
  double m_h;
  std::size_t m_stamp = KxTimeStamp::getTimeStamp();
};

/// Node (i, j, k) at the lattice coordinate of node latticeNode(n, i, j, k) of a Geometry.
class CurvilinearGeometry : public KiGeometryIjk {
 public:
  CurvilinearGeometry(const Geometry& lattice, std::size_t n) : m_lattice(&lattice), m_n(n) {}
  KbVec3d getCoord(std::size_t i, std::size_t j, std::size_t k) const override {
    return m_lattice->coords[latticeNode(m_n, i, j, k)];
  }
  /// A copy out of the lattice's array: contiguous along I, strided along J and K.
  void getCoordRow(std::size_t i, std::size_t j, std::size_t k, int axis, std::size_t count,
                   KbVec3d* out) const override {
    if (axis < 0 || axis > 2) return KiGeometryIjk::getCoordRow(i, j, k, axis, count, out);
    const std::size_t stride[3] = {1, m_n + 1, (m_n + 1) * (m_n + 1)};
    copyRow(m_lattice->coords.data() + latticeNode(m_n, i, j, k), stride[axis], count, out);
  }
  KbVec3d getMin() const override { return m_lattice->getMin(); }
  KbVec3d getMax() const override { return m_lattice->getMax(); }
  std::size_t getTimeStamp() const override { return m_lattice->getTimeStamp(); }

 private:
  const Geometry* m_lattice;
  std::size_t m_n;
};

/// A structured volume mesh over borrowed parts; Base fixes the kind.
template <typename Base, typename GeometryT, typename TopologyT = KiTopologyIjk>
class GridMesh : public Base {
 public:
  GridMesh(const GeometryT& geometry, const TopologyT& topology)
      : m_geometry(&geometry), m_topology(&topology) {}
  const GeometryT& getGeometry() const override { return *m_geometry; }
  const TopologyT& getTopology() const override { return *m_topology; }

 private:
  const GeometryT* m_geometry;
  const TopologyT* m_topology;
};

using RegularMesh = GridMesh<KiVolumeMeshRegular, KiGeometryRegular>;
using RectilinearMesh = GridMesh<KiVolumeMeshRectilinear, KiGeometryRectilinear>;
using CurvilinearMesh = GridMesh<KiVolumeMeshCurvilinear, KiGeometryIjk>;
using HexahedronIjkMesh =
    GridMesh<KiVolumeMeshHexahedronIjk, KiGeometryI, KiHexahedronTopologyExplicitIjk>;

/// Values by (i, j, k): (N + 1)^3 per node or N^3 per cell, stored i fastest.
class ScalarSetIjk : public KiScalardSetIjk {
 public:
  ScalarSetIjk(std::string name, KiDataSet::DataBinding binding, std::size_t ni, std::size_t nj)
      : m_name(std::move(name)), m_binding(binding), m_ni(ni), m_nj(nj) {}

  std::vector<double> values;

  double get(std::size_t i, std::size_t j, std::size_t k) const override {
    return values[i + m_ni * (j + m_nj * k)];
  }
  /// A copy out of the array: contiguous along I, strided along J and K.
  void getValueRow(std::size_t i, std::size_t j, std::size_t k, int axis, std::size_t count,
                   double* out) const override {
    if (axis < 0 || axis > 2) return KiScalardSetIjk::getValueRow(i, j, k, axis, count, out);
    const std::size_t stride[3] = {1, m_ni, m_ni * m_nj};
    copyRow(values.data() + i + m_ni * (j + m_nj * k), stride[axis], count, out);
  }
  std::size_t getTimeStamp() const override { return m_stamp; }
  std::string getName() const override { return m_name; }
  KiDataSet::DataBinding getBinding() const override { return m_binding; }
  double getMin() const override {
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
  }
  double getMax() const override {
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
  }
  void touch() { m_stamp = KxTimeStamp::getTimeStamp(); }

 private:
  std::string m_name;
  KiDataSet::DataBinding m_binding;
  std::size_t m_ni, m_nj;
  std::size_t m_stamp = KxTimeStamp::getTimeStamp();
};

/// A per-node (i, j, k) field sampled from f at the lattice nodes of an N x N x N grid; its value
/// at (i, j, k) equals that of sampleNodes at node latticeNode(n, i, j, k).
inline std::unique_ptr<ScalarSetIjk> sampleGridNodes(
    const std::string& name, const Geometry& lattice, std::size_t n,
    const std::function<double(const KbVec3d&)>& f) {
  auto set = std::make_unique<ScalarSetIjk>(name, KiDataSet::PER_NODE, n + 1, n + 1);
  set->values.reserve(lattice.coords.size());
  for (const KbVec3d& p : lattice.coords) set->values.push_back(f(p));
  set->touch();
  return set;
}

}  // namespace app
