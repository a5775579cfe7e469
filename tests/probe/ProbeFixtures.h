// Fields, filters, cell names and small meshes for the point-probe tests.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "InterfaceStubs.h"
#include "StructuredStubs.h"
#include "gridlux/Gridlux.h"
#include "probe/KxUndefinedId.h"

namespace probefix {

// The linear field every probe must reproduce exactly.
inline double linearField(const KbVec3d& p) { return 1.5 + 2.0 * p.x - 3.0 * p.y + 0.75 * p.z; }
inline KbVec3d linearVec3(const KbVec3d& p) {
  return KbVec3d(p.x - p.z, 4.0 * p.y + 1.0, -2.0 * p.x + p.y + 0.5 * p.z);
}

// A data set by one id whose values come from a function of the id.
template <typename T>
struct FieldI : KiDataSetI<T> {
  std::function<T(std::size_t)> f;
  KiDataSet::DataBinding binding;
  FieldI(std::function<T(std::size_t)> g, KiDataSet::DataBinding b) : f(std::move(g)), binding(b) {}
  T get(std::size_t id) const override { return f(id); }
  std::size_t getTimeStamp() const override { return 1; }
  std::string getName() const override { return "f"; }
  KiDataSet::DataBinding getBinding() const override { return binding; }
  T getMin() const override { return f(0); }
  T getMax() const override { return f(0); }
};

// A data set by (i, j, k) whose values come from a function.
template <typename T>
struct FieldIjk : KiDataSetIjk<T> {
  std::function<T(std::size_t, std::size_t, std::size_t)> f;
  KiDataSet::DataBinding binding;
  FieldIjk(std::function<T(std::size_t, std::size_t, std::size_t)> g, KiDataSet::DataBinding b)
      : f(std::move(g)), binding(b) {}
  T get(std::size_t i, std::size_t j, std::size_t k) const override { return f(i, j, k); }
  std::size_t getTimeStamp() const override { return 1; }
  std::string getName() const override { return "f"; }
  KiDataSet::DataBinding getBinding() const override { return binding; }
  T getMin() const override { return f(0, 0, 0); }
  T getMax() const override { return f(0, 0, 0); }
};

// Accepts the ids of a set (or all but them).
struct IdFilter : KiCellFilterI {
  std::set<std::size_t> ids;
  bool refuse = false;
  IdFilter(std::set<std::size_t> s, bool refuseThem) : ids(std::move(s)), refuse(refuseThem) {}
  bool acceptCell(std::size_t id) const override { return (ids.count(id) != 0) != refuse; }
  std::size_t getTimeStamp() const override { return 1; }
};

struct NoneIjk : KiCellFilterIjk {
  bool acceptCell(std::size_t, std::size_t, std::size_t) const override { return false; }
  std::size_t getTimeStamp() const override { return 1; }
};

// A triangle answering through the library's kernel.
struct Triangle : stubs::SurfaceCell {
  explicit Triangle(std::vector<std::size_t> n) : stubs::SurfaceCell(std::move(n)) {}
  bool isPointInsideCell(const KiGeometryI& g, const KbVec3d& p,
                         std::vector<double>& w) const override {
    return KxTriangleCellExtract::isPointInsideCell(g, this, p, w);
  }
};

struct Coords : KiGeometryI {
  std::vector<KbVec3d> coords;
  KbVec3d getCoord(std::size_t id) const override { return coords.at(id); }
  std::size_t getTimeStamp() const override { return 1; }
};

using TriangleTopology = stubs::ExplicitTopology<KiSurfaceTopologyExplicitI, Triangle>;

// Triangles over an n x n grid of the unit square in z = 0, two per square, cell 2 (i + n j) and
// 2 (i + n j) + 1 sharing the square's diagonal.
struct TriangleMesh : KiSurfaceMeshUnstructured {
  Coords geometry;
  TriangleTopology topology{{}, 0, 0};
  explicit TriangleMesh(std::size_t n) {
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

inline const double kNaN = std::numeric_limits<double>::quiet_NaN();
inline const double kInf = std::numeric_limits<double>::infinity();

// Points no probe may find.
inline std::vector<KbVec3d> badPoints() {
  return {KbVec3d(kNaN, 0.5, 0.5),  KbVec3d(0.5, kNaN, 0.5),  KbVec3d(0.5, 0.5, kNaN),
          KbVec3d(kInf, 0.5, 0.5),  KbVec3d(0.5, -kInf, 0.5), KbVec3d(0.5, 0.5, kInf),
          KbVec3d(kNaN, kNaN, kNaN)};
}

// Rectilinear volume geometry over three coordinate vectors (increasing or decreasing).
struct AxesRectilinear : KiGeometryRectilinear {
  std::vector<double> x, y, z;
  double getX(std::size_t i) const override { return x.at(i); }
  double getY(std::size_t j) const override { return y.at(j); }
  double getZ(std::size_t k) const override { return z.at(k); }
  std::size_t getTimeStamp() const override { return 1; }
};

// n + 1 coordinates from a to b.
inline std::vector<double> uniformAxis(double a, double b, std::size_t n) {
  std::vector<double> c;
  for (std::size_t i = 0; i <= n; ++i) {
    c.push_back(a + (b - a) * static_cast<double>(i) / static_cast<double>(n));
  }
  return c;
}

// A cell named by (i, j, k), comparable and printable.
struct Ijk {
  std::size_t i, j, k;
  bool operator==(const Ijk& o) const { return i == o.i && j == o.j && k == o.k; }
};
inline std::ostream& operator<<(std::ostream& os, const Ijk& c) {
  return os << "(" << c.i << ", " << c.j << ", " << c.k << ")";
}
// The probe's last cell.
inline Ijk cellOf(const KiPointProbeIjk& probe) {
  Ijk c{};
  probe.getCellId(c.i, c.j, c.k);
  return c;
}
inline const Ijk kNone{UNDEFINED_ID, UNDEFINED_ID, UNDEFINED_ID};

// One box, [0, 2] x [-1, 1] x [0, 4] in 4 x 8 x 2 cells, as each of the three structured kinds,
// the rectilinear one over axes of type Axes; every step is a power of two, so the arithmetic is
// exact.
template <typename Axes>
struct StructuredBox {
  stubs::TopologyIjk topology{4, 8, 2};
  stubs::GeometryRegular regularGeometry{KbVec3d(0, -1, 0), KbVec3d(2, 1, 4)};
  Axes axes;
  sstubs::GeometryIjk curvilinearGeometry{[](std::size_t i, std::size_t j, std::size_t k) {
    return KbVec3d(0.5 * double(i), -1.0 + 0.25 * double(j), 2.0 * double(k));
  }};
  sstubs::VolumeMeshRegular regular{regularGeometry, topology};
  sstubs::VolumeMeshRectilinear rectilinear{axes, topology};
  sstubs::VolumeMeshCurvilinear curvilinear{curvilinearGeometry, topology};
  StructuredBox() {
    axes.x = uniformAxis(0, 2, 4);
    axes.y = uniformAxis(-1, 1, 8);
    axes.z = uniformAxis(0, 4, 2);
    curvilinearGeometry.min = KbVec3d(0, -1, 0);
    curvilinearGeometry.max = KbVec3d(2, 1, 4);
  }
  KbVec3d node(std::size_t i, std::size_t j, std::size_t k) const {
    return curvilinearGeometry.getCoord(i, j, k);
  }
};

}  // namespace probefix
