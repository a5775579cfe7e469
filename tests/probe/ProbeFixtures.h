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

#include "BlockMesh.h"
#include "FunctionSets.h"
#include "InterfaceStubs.h"
#include "PolygonMesh.h"
#include "UnitCubeMesh.h"
#include "gridlux/Gridlux.h"
#include "probe/KxUndefinedId.h"

namespace probefix {

// The linear field every probe must reproduce exactly.
inline double linearField(const KbVec3d& p) { return 1.5 + 2.0 * p.x - 3.0 * p.y + 0.75 * p.z; }
inline KbVec3d linearVec3(const KbVec3d& p) {
  return KbVec3d(p.x - p.z, 4.0 * p.y + 1.0, -2.0 * p.x + p.y + 0.5 * p.z);
}

template <typename T>
using FieldI = app::FieldI<T>;
template <typename T>
using FieldIjk = app::FieldIjk<T>;

// Accepts the ids of a set (or all but them).
inline app::CellFilter idFilter(std::set<std::size_t> ids, bool refuseThem) {
  return app::CellFilter([ids = std::move(ids), refuseThem](std::size_t id) {
    return (ids.count(id) != 0) != refuseThem;
  });
}

// Refuses every cell.
inline bool noCell(std::size_t, std::size_t, std::size_t) { return false; }

using Triangle = app::KernelTriangle;
using TriangleMesh = app::TriangleSquare;

inline const double kNaN = std::numeric_limits<double>::quiet_NaN();
inline const double kInf = std::numeric_limits<double>::infinity();

// Points no probe may find.
inline std::vector<KbVec3d> badPoints() {
  return {KbVec3d(kNaN, 0.5, 0.5),  KbVec3d(0.5, kNaN, 0.5),  KbVec3d(0.5, 0.5, kNaN),
          KbVec3d(kInf, 0.5, 0.5),  KbVec3d(0.5, -kInf, 0.5), KbVec3d(0.5, 0.5, kInf),
          KbVec3d(kNaN, kNaN, kNaN)};
}

using AxesRectilinear = app::AxesRectilinear;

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
  app::GeometryIjk curvilinearGeometry{[](std::size_t i, std::size_t j, std::size_t k) {
    return KbVec3d(0.5 * double(i), -1.0 + 0.25 * double(j), 2.0 * double(k));
  }};
  app::RegularMesh regular{regularGeometry, topology};
  app::RectilinearMesh rectilinear{axes, topology};
  app::CurvilinearMesh curvilinear{curvilinearGeometry, topology};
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
