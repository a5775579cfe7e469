// Inversion of points inside valid curved cells: every kind whose map can take a second coordinate
// outside the reference cell to a point inside finds the point in the cell, with weights that
// rebuild it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "CellTestUtil.h"
#include "gridlux/KxHexahedron20CellExtract.h"
#include "gridlux/KxHexahedron21CellExtract.h"
#include "gridlux/KxHexahedron27CellExtract.h"
#include "gridlux/KxPyramidCellExtract.h"
#include "gridlux/KxQuadrangle8CellExtract.h"
#include "gridlux/KxQuadrangle9CellExtract.h"
#include "gridlux/KxTetrahedron10CellExtract.h"
#include "gridlux/KxTriangle6CellExtract.h"
#include "gridlux/KxWedge15CellExtract.h"
#include "gridlux/KxWedge18CellExtract.h"
#include "gridlux/KxWedgeCellExtract.h"

namespace test_curved_cell_inversion {

using namespace kernel_test;

namespace {

using ShapeFn = void (*)(const Vec&, std::vector<double>&);

// The reference cells, by the coordinates they hold.
enum class Domain { kCube, kTetrahedron, kWedge, kPyramid, kSquare, kTriangle };

bool isSurface(Domain d) { return d == Domain::kSquare || d == Domain::kTriangle; }

// A random coordinate at least margin inside the reference cell.
Vec sampleInside(Domain d, double margin, std::mt19937& rng) {
  std::uniform_real_distribution<double> t(margin, 1.0 - margin);
  for (;;) {
    Vec c(t(rng), t(rng), isSurface(d) ? 0.0 : t(rng));
    switch (d) {
      case Domain::kTetrahedron:
        if (c.x + c.y + c.z < 1.0 - margin) return c;
        break;
      case Domain::kWedge:
      case Domain::kTriangle:
        if (c.x + c.y < 1.0 - margin) return c;
        break;
      case Domain::kPyramid:
        // The pyramid over the unit square, apex at w = 1: u and v within (1 - w) of the axis.
        if (c.z < 1.0 - 4 * margin) return c;
        break;
      default:
        return c;
    }
  }
}

// Whether a coordinate lies in the reference cell, within the kernels' inside band.
bool isInReference(Domain d, const Vec& c) {
  const double lo = -1e-5, hi = 1.0 + 1e-5;
  const auto in = [lo, hi](double t) { return t > lo && t < hi; };
  if (!in(c.x) || !in(c.y) || !in(c.z)) return false;
  if (d == Domain::kTetrahedron) return in(c.x + c.y + c.z);
  if (d == Domain::kWedge || d == Domain::kTriangle) return in(c.x + c.y);
  return true;
}

// Gauss points of the reference cell (the pyramid's from the cube of its collapsed coordinates).
std::vector<Vec> gaussPoints(Domain d) {
  const double g[2] = {0.5 - 0.5 / std::sqrt(3.0), 0.5 + 0.5 / std::sqrt(3.0)};
  const double a = 0.1381966011250105, b = 0.5854101966249685;
  const double tri[3][2] = {{1.0 / 6, 1.0 / 6}, {2.0 / 3, 1.0 / 6}, {1.0 / 6, 2.0 / 3}};
  std::vector<Vec> points;
  switch (d) {
    case Domain::kCube:
    case Domain::kPyramid:
      for (double u : g)
        for (double v : g)
          for (double w : g) points.emplace_back(u, v, w);
      break;
    case Domain::kTetrahedron:
      points = {{a, a, a}, {b, a, a}, {a, b, a}, {a, a, b}};
      break;
    case Domain::kWedge:
      for (const auto& p : tri)
        for (double w : g) points.emplace_back(p[0], p[1], w);
      break;
    case Domain::kSquare:
      for (double u : g)
        for (double v : g) points.emplace_back(u, v, 0.0);
      break;
    case Domain::kTriangle:
      for (const auto& p : tri) points.emplace_back(p[0], p[1], 0.0);
      break;
  }
  return points;
}

// A kind of cell: its reference nodes and coordinates, the nodes that move, and its kernel.
struct Kind {
  const char* name;
  Domain domain;
  std::vector<Vec> nodes;
  std::vector<Vec> nodeCoords;
  std::size_t firstMoved;
  ShapeFn weights;
  ShapeFn derivs;
  std::function<Vec(const KiGeometryI&, const std::vector<std::size_t>&, const Vec&)> invert;
  std::function<bool(const KiGeometryI&, const std::vector<std::size_t>&, const Vec&,
                     std::vector<double>&)>
      inside;
};

template <class Kernel>
Kind volumeKind(const char* name, Domain domain, std::vector<Vec> nodes,
                std::vector<Vec> nodeCoords, std::size_t firstMoved) {
  return {name,
          domain,
          std::move(nodes),
          std::move(nodeCoords),
          firstMoved,
          &Kernel::getWeight,
          &Kernel::getDerivs,
          [](const KiGeometryI& g, const std::vector<std::size_t>& ids, const Vec& p) {
            const TestVolumeCell cell(ids, {});
            return Kernel::getIsoParametricCoord(g, &cell, p);
          },
          [](const KiGeometryI& g, const std::vector<std::size_t>& ids, const Vec& p,
             std::vector<double>& w) {
            const TestVolumeCell cell(ids, {});
            return Kernel::isPointInsideCell(g, &cell, p, w);
          }};
}

template <class Kernel>
Kind surfaceKind(const char* name, Domain domain, std::vector<Vec> nodes, std::size_t firstMoved) {
  std::vector<Vec> nodeCoords = nodes;  // the unit reference cells lie at their coordinates
  return {name,
          domain,
          std::move(nodes),
          std::move(nodeCoords),
          firstMoved,
          &Kernel::getWeight,
          &Kernel::getDerivs,
          [](const KiGeometryI& g, const std::vector<std::size_t>& ids, const Vec& p) {
            const TestSurfaceCell cell(ids);
            return Kernel::getIsoParametricCoord(g, &cell, p);
          },
          [](const KiGeometryI& g, const std::vector<std::size_t>& ids, const Vec& p,
             std::vector<double>& w) {
            const TestSurfaceCell cell(ids);
            return Kernel::isPointInsideCell(g, &cell, p, w);
          }};
}

template <class Kernel, std::size_t N>
std::vector<Vec> tableCoords() {
  std::vector<Vec> coords;
  for (std::size_t i = 0; i < N; ++i) coords.push_back(Kernel::getIsoParametricCoord(i));
  return coords;
}

// The linear wedge curves through its top corners, the pyramid through its apex and its base
// corners moved in the base's plane (so that the two halves of its inside test are the cell); the
// quadratic kinds through their mid-edge, face and centre nodes.
std::vector<Kind> curvedKinds() {
  using T10 = KxTetrahedron10CellExtract;
  using H20 = KxHexahedron20CellExtract;
  using H21 = KxHexahedron21CellExtract;
  using H27 = KxHexahedron27CellExtract;
  using W18 = KxWedge18CellExtract;
  const std::vector<Vec> wedge15Coords = unitWedge15();
  return {
      volumeKind<T10>("tetrahedron10", Domain::kTetrahedron, unitTetrahedron10(),
                      tableCoords<T10, 10>(), 4),
      volumeKind<KxWedge15CellExtract>("wedge15", Domain::kWedge, unitWedge15(), wedge15Coords, 6),
      volumeKind<W18>("wedge18", Domain::kWedge, unitWedge18(), tableCoords<W18, 18>(), 6),
      volumeKind<H20>("hexahedron20", Domain::kCube, unitHexahedron20(), tableCoords<H20, 20>(), 8),
      volumeKind<H21>("hexahedron21", Domain::kCube, unitHexahedron21(), tableCoords<H21, 21>(), 8),
      volumeKind<H27>("hexahedron27", Domain::kCube, unitHexahedron27(), tableCoords<H27, 27>(), 8),
      volumeKind<KxWedgeCellExtract>("wedge", Domain::kWedge, unitWedge(), unitWedge(), 3),
      volumeKind<KxPyramidCellExtract>("pyramid", Domain::kPyramid, unitPyramid(),
                                       {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}}, 0),
      surfaceKind<KxQuadrangle8CellExtract>("quadrangle8", Domain::kSquare, unitQuadrangle8(), 4),
      surfaceKind<KxQuadrangle9CellExtract>("quadrangle9", Domain::kSquare, unitQuadrangle9(), 4),
      surfaceKind<KxTriangle6CellExtract>("triangle6", Domain::kTriangle, unitTriangle6(), 3),
  };
}

// The map of the nodes x and the determinant of its Jacobian (in the plane for a surface) at c.
struct MapAt {
  Vec point;
  double det;
};

MapAt mapAt(const Kind& kind, const std::vector<Vec>& x, const Vec& c) {
  const std::size_t n = x.size();
  std::vector<double> w(n), d(3 * n);
  kind.weights(c, w);
  kind.derivs(c, d);
  Vec cols[3];
  const std::size_t dims = isSurface(kind.domain) ? 2 : 3;
  for (std::size_t a = 0; a < dims; ++a)
    for (std::size_t i = 0; i < n; ++i) cols[a] += x[i] * d[a * n + i];
  const double det = dims == 2 ? cols[0].x * cols[1].y - cols[0].y * cols[1].x
                               : cols[0].dot(cols[1].cross(cols[2]));
  return {interpolate(x, w), det};
}

// The reference nodes with nodes from firstMoved on moved by up to a fifth of an edge (in the
// plane for a surface), drawn again until the Jacobian is positive at the nodes, the Gauss points
// and a lattice over the cell.
std::vector<Vec> curvedNodes(const Kind& kind, std::mt19937& rng) {
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const bool surface = isSurface(kind.domain);
  std::vector<Vec> checkAt = gaussPoints(kind.domain);
  checkAt.insert(checkAt.end(), kind.nodeCoords.begin(), kind.nodeCoords.end());
  // A lattice over the cell too, boundary included: a cell may fold between its nodes.
  const double step = 1.0 / 6.0;
  for (int i = 0; i <= 6; ++i)
    for (int j = 0; j <= 6; ++j)
      for (int k = 0; k <= (surface ? 0 : 6); ++k) {
        const Vec c(i * step, j * step, k * step);
        if (isInReference(kind.domain, c)) checkAt.push_back(c);
      }
  // The pyramid's map is singular at its apex.
  checkAt.erase(std::remove_if(checkAt.begin(), checkAt.end(),
                               [&kind](const Vec& c) {
                                 return kind.domain == Domain::kPyramid && c.z > 0.99;
                               }),
                checkAt.end());
  for (;;) {
    std::vector<Vec> x = kind.nodes;
    for (std::size_t i = kind.firstMoved; i < x.size(); ++i) {
      Vec move;
      do move = Vec(unit(rng), unit(rng), surface ? 0.0 : unit(rng));
      while (move.sqrLength() > 1.0);
      if (kind.domain == Domain::kPyramid && i < 4) move.z = 0.0;
      x[i] += move * 0.2;
    }
    bool valid = true;
    for (const Vec& c : checkAt) valid = valid && mapAt(kind, x, c).det > 0.0;
    if (valid) return x;
  }
}

void PrintTo(const Kind& kind, std::ostream* os) { *os << kind.name; }

class CurvedCells : public ::testing::TestWithParam<Kind> {};

// Reference points mapped forward into random curved cells are found inside, at a coordinate in
// the reference cell, with weights that rebuild them.
TEST_P(CurvedCells, FindEveryPointInside) {
  const Kind& kind = GetParam();
  std::mt19937 rng(20261217);
  for (int cellIndex = 0; cellIndex < 400; ++cellIndex) {
    const std::vector<Vec> x = curvedNodes(kind, rng);
    const TestGeometry geometry(x);
    const std::vector<std::size_t> ids = idsOf(geometry);
    for (int k = 0; k < 40; ++k) {
      const Vec c = sampleInside(kind.domain, 1e-3, rng);
      const Vec p = mapAt(kind, x, c).point;
      std::vector<double> weights(x.size(), -7.0);
      ASSERT_TRUE(kind.inside(geometry, ids, p, weights))
          << kind.name << " cell " << cellIndex << " coordinate " << c << " point " << p
          << " inverted to " << kind.invert(geometry, ids, p) << " det " << mapAt(kind, x, c).det;
      const Vec rebuilt = interpolate(x, weights);
      ASSERT_LT((rebuilt - p).length(), 1e-9) << kind.name << " cell " << cellIndex << " " << c;
      // Positive Jacobians at sampled coordinates do not rule out a fold between them, so the
      // coordinate found need not be c, but it lies in the reference cell (for the pyramid, whose
      // inside test is that of its halves, this is what tells an outside root).
      const Vec found = kind.invert(geometry, ids, p);
      ASSERT_TRUE(isInReference(kind.domain, found)) << kind.name << " " << c << " " << found;
    }
  }
}

// Straight-sided cells (an affine map of the reference cell) keep the answer of the first
// attempt: the point's own coordinate, inside or outside. (The pyramid's map is not affine.)
TEST_P(CurvedCells, AffineCellsInvertExactlyInsideAndOut) {
  const Kind& kind = GetParam();
  if (kind.domain == Domain::kPyramid) return;
  const bool surface = isSurface(kind.domain);
  const Vec e0(1.3, 0.2, surface ? 0.0 : -0.1), e1(-0.3, 0.9, surface ? 0.0 : 0.4),
      e2 = surface ? Vec(0, 0, 1) : Vec(0.2, -0.1, 1.1), origin(5, -2, surface ? 0.0 : 3);
  std::vector<Vec> x;
  for (const Vec& c : kind.nodes) x.push_back(origin + e0 * c.x + e1 * c.y + e2 * c.z);
  const TestGeometry geometry(x);
  const std::vector<std::size_t> ids = idsOf(geometry);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> t(-0.5, 1.5);
  for (int k = 0; k < 200; ++k) {
    const Vec c(t(rng), t(rng), surface ? 0.0 : t(rng));
    const Vec p = mapAt(kind, x, c).point;
    const Vec found = kind.invert(geometry, ids, p);
    ASSERT_LT((found - c).length(), 1e-9) << kind.name << " " << c;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, CurvedCells, ::testing::ValuesIn(curvedKinds()),
                         [](const ::testing::TestParamInfo<Kind>& kindInfo) {
                           return std::string(kindInfo.param.name);
                         });

// A valid curved 10-node tetrahedron and a point 8 % of the cell inside (weight of node 0 0.078)
// that a Newton iteration started at (0.5, 0.5, 0.5) takes to a second root of the map outside the
// reference cell.
TEST(CurvedTetrahedron10, PointThatTheFirstStartSendsToAnOutsideRootIsInside) {
  std::vector<Vec> x = unitTetrahedron10();
  x[4] = Vec(0.583, -0.027, -0.040);
  x[5] = Vec(0.314, 0.518, 0.031);
  x[6] = Vec(-0.007, 0.683, 0.043);
  x[7] = Vec(-0.122, 0.059, 0.378);
  x[8] = Vec(0.383, 0.031, 0.546);
  x[9] = Vec(0.085, 0.387, 0.398);
  const Kind kind = curvedKinds()[0];
  ASSERT_STREQ(kind.name, "tetrahedron10");
  std::vector<Vec> checkAt = gaussPoints(Domain::kTetrahedron);
  checkAt.insert(checkAt.end(), kind.nodeCoords.begin(), kind.nodeCoords.end());
  for (const Vec& c : checkAt) ASSERT_GT(mapAt(kind, x, c).det, 0.0) << c;
  const Vec c(0.378, 0.363, 0.181);
  const Vec p = mapAt(kind, x, c).point;

  // The plain iteration from (0.5, 0.5, 0.5): 10 steps at most, stopped below 0.001.
  Vec root(0.5, 0.5, 0.5);
  std::vector<double> w(10), d(30);
  for (int step = 0; step < 10; ++step) {
    KxTetrahedron10CellExtract::getDerivs(root, d);
    Vec cols[3];
    for (std::size_t a = 0; a < 3; ++a)
      for (std::size_t i = 0; i < 10; ++i) cols[a] += x[i] * d[a * 10 + i];
    const Vec r = mapAt(kind, x, root).point - p;
    const double det = cols[0].dot(cols[1].cross(cols[2]));
    const Vec delta(r.dot(cols[1].cross(cols[2])) / det, cols[0].dot(r.cross(cols[2])) / det,
                    cols[0].dot(cols[1].cross(r)) / det);
    root -= delta;
    if (std::fabs(delta.x) < 1e-3 && std::fabs(delta.y) < 1e-3 && std::fabs(delta.z) < 1e-3) break;
  }
  ASSERT_LT((mapAt(kind, x, root).point - p).length(), 1e-4) << root;
  ASSERT_FALSE(isInReference(Domain::kTetrahedron, root)) << root;

  const TestGeometry geometry(x);
  const TestVolumeCell cell(idsOf(geometry), {});
  std::vector<double> weights(10, -7.0);
  ASSERT_TRUE(KxTetrahedron10CellExtract::isPointInsideCell(geometry, &cell, p, weights));
  EXPECT_LT((interpolate(x, weights) - p).length(), 1e-9);
  const Vec found = KxTetrahedron10CellExtract::getIsoParametricCoord(geometry, &cell, p);
  EXPECT_LT((found - c).length(), 1e-9) << found;
}

}  // namespace

}  // namespace test_curved_cell_inversion
