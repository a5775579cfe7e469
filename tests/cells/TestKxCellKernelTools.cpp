// Inside tests of the kernels that invert points by Newton iteration, on valid but non-affine
// cells: a point outside is never inside, and the weights of a point inside rebuild it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>

#include "CellTestUtil.h"
#include "cells/KxCellKernelTools.h"
#include "gridlux/KxHexahedron20CellExtract.h"
#include "gridlux/KxHexahedron21CellExtract.h"
#include "gridlux/KxHexahedron27CellExtract.h"
#include "gridlux/KxHexahedronCellExtract.h"
#include "gridlux/KxPyramidCellExtract.h"
#include "gridlux/KxQuadrangle8CellExtract.h"
#include "gridlux/KxQuadrangle9CellExtract.h"
#include "gridlux/KxQuadrangleCellExtract.h"
#include "gridlux/KxTetrahedron10CellExtract.h"
#include "gridlux/KxTriangle6CellExtract.h"
#include "gridlux/KxWedge15CellExtract.h"
#include "gridlux/KxWedge18CellExtract.h"
#include "gridlux/KxWedgeCellExtract.h"

namespace test_kx_cell_kernel_tools {

using namespace kernel_test;

namespace {

// Reference cell of a kernel, closed.
enum class Shape { kCube, kPrism, kSimplex, kSquare, kTriangle };

bool inShape(Shape s, const Vec& c) {
  const double e = 1e-12;
  const bool cube =
      c.x >= -e && c.x <= 1 + e && c.y >= -e && c.y <= 1 + e && c.z >= -e && c.z <= 1 + e;
  switch (s) {
    case Shape::kCube:
      return cube;
    case Shape::kPrism:
      return cube && c.x + c.y <= 1 + e;
    case Shape::kSimplex:
      return cube && c.x + c.y + c.z <= 1 + e;
    case Shape::kSquare:
      return cube && c.z == 0.0;
    case Shape::kTriangle:
      return cube && c.z == 0.0 && c.x + c.y <= 1 + e;
  }
  return false;
}

bool isSurface(Shape s) { return s == Shape::kSquare || s == Shape::kTriangle; }

using InsideFn =
    std::function<bool(const KiGeometryI&, const KiCell*, const Vec&, std::vector<double>&)>;
using WeightFn = std::function<void(const Vec&, std::vector<double>&)>;

struct NewtonKernel {
  std::string name;
  Shape shape;
  std::vector<Vec> unitNodes;
  double jitter;  // largest move of a node along each axis; the cells stay valid
  WeightFn weightOfCoord;
  InsideFn inside;
};

template <class K, class CellT>
NewtonKernel kernel(std::string name, Shape shape, std::vector<Vec> nodes, double jitter) {
  return {std::move(name),
          shape,
          std::move(nodes),
          jitter,
          [](const Vec& c, std::vector<double>& w) { K::getWeight(c, w); },
          [](const KiGeometryI& g, const KiCell* c, const Vec& p, std::vector<double>& w) {
            return K::isPointInsideCell(g, static_cast<const CellT*>(c), p, w);
          }};
}

std::vector<NewtonKernel> newtonKernels() {
  using V = KiVolumeCell;
  using S = KiSurfaceCell;
  return {
      kernel<KxHexahedronCellExtract, V>("hexahedron", Shape::kCube, unitCube(), 0.12),
      kernel<KxWedgeCellExtract, V>("wedge", Shape::kPrism, unitWedge(), 0.1),
      kernel<KxPyramidCellExtract, V>("pyramid", Shape::kCube, unitPyramid(), 0.1),
      kernel<KxQuadrangleCellExtract, S>("quadrangle", Shape::kSquare, unitSquare(), 0.12),
      kernel<KxHexahedron20CellExtract, V>("hexahedron20", Shape::kCube, unitHexahedron20(), 0.06),
      kernel<KxHexahedron21CellExtract, V>("hexahedron21", Shape::kCube, unitHexahedron21(), 0.06),
      kernel<KxHexahedron27CellExtract, V>("hexahedron27", Shape::kCube, unitHexahedron27(), 0.06),
      kernel<KxWedge15CellExtract, V>("wedge15", Shape::kPrism, unitWedge15(), 0.06),
      kernel<KxWedge18CellExtract, V>("wedge18", Shape::kPrism, unitWedge18(), 0.06),
      kernel<KxTetrahedron10CellExtract, V>("tetrahedron10", Shape::kSimplex, unitTetrahedron10(),
                                            0.05),
      kernel<KxQuadrangle8CellExtract, S>("quadrangle8", Shape::kSquare, unitQuadrangle8(), 0.06),
      kernel<KxQuadrangle9CellExtract, S>("quadrangle9", Shape::kSquare, unitQuadrangle9(), 0.06),
      kernel<KxTriangle6CellExtract, S>("triangle6", Shape::kTriangle, unitTriangle6(), 0.05),
  };
}

// A jittered cell of the kernel: surface cells stay in z = 0.
struct JitteredCell {
  TestGeometry geometry;
  std::unique_ptr<KiCell> cell;
  double diagonal;  // of the node box

  JitteredCell(const NewtonKernel& k, std::mt19937& rng)
      : geometry(jittered(k, rng)), diagonal(boxDiagonal(geometry)), m_nodes(geometry.size()) {
    if (isSurface(k.shape)) {
      cell = std::make_unique<TestSurfaceCell>(idsOf(geometry));
    } else {
      cell = std::make_unique<TestVolumeCell>(idsOf(geometry), Facets{});
    }
    for (std::size_t i = 0; i < geometry.size(); ++i) m_nodes[i] = geometry.coord(i);
  }
  const std::vector<Vec>& nodes() const { return m_nodes; }
  // The image of a reference coordinate; the weights' storage is kept from call to call.
  Vec map(const NewtonKernel& k, const Vec& c) const {
    m_w.assign(m_nodes.size(), 0.0);
    k.weightOfCoord(c, m_w);
    return interpolate(m_nodes, m_w);
  }

 private:
  std::vector<Vec> m_nodes;
  mutable std::vector<double> m_w;

  static std::vector<Vec> jittered(const NewtonKernel& k, std::mt19937& rng) {
    std::vector<Vec> nodes = perturbed(k.unitNodes, k.jitter, rng);
    if (isSurface(k.shape)) {
      for (Vec& p : nodes) p.z = 0.0;
    }
    return nodes;
  }
  static double boxDiagonal(const TestGeometry& g) {
    Vec lo = g.coord(0), hi = g.coord(0);
    for (std::size_t i = 0; i < g.size(); ++i)
      for (std::size_t a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], g.coord(i)[a]);
        hi[a] = std::max(hi[a], g.coord(i)[a]);
      }
    return (hi - lo).length();
  }
};

// A grid of the reference cell, boundary included.
std::vector<Vec> referenceGrid(Shape shape) {
  const int steps = isSurface(shape) ? 40 : 20;
  std::vector<Vec> grid;
  for (int i = 0; i <= steps; ++i)
    for (int j = 0; j <= steps; ++j)
      for (int l = 0; l <= (isSurface(shape) ? 0 : steps); ++l) {
        const Vec c(double(i) / steps, double(j) / steps, double(l) / steps);
        if (inShape(shape, c)) grid.push_back(c);
      }
  return grid;
}

Vec randomIn(Shape shape, std::mt19937& rng, double lo, double hi) {
  std::uniform_real_distribution<double> d(lo, hi);
  for (;;) {
    const Vec c(d(rng), d(rng), isSurface(shape) ? 0.0 : d(rng));
    const double sum = shape == Shape::kSimplex ? c.x + c.y + c.z : c.x + c.y;
    const bool simplexLike =
        shape == Shape::kPrism || shape == Shape::kSimplex || shape == Shape::kTriangle;
    if (!simplexLike || sum <= 1.0 - lo) return c;
  }
}

// Directions towards the facets, edges and corners of the cell (in the plane for surfaces).
std::vector<Vec> directions(Shape shape) {
  std::vector<Vec> out;
  const int zs = isSurface(shape) ? 0 : 1;
  for (int x = -1; x <= 1; ++x)
    for (int y = -1; y <= 1; ++y)
      for (int z = -zs; z <= zs; ++z) {
        if (x == 0 && y == 0 && z == 0) continue;
        Vec n(x, y, z);
        n.normalize();
        out.push_back(n);
      }
  return out;
}

}  // namespace

class NewtonKernels : public ::testing::TestWithParam<NewtonKernel> {};

// Points beyond the support plane of a jittered cell in a direction, from a hair to a third of
// the cell's diagonal out and spread along it: none is inside. The support value of the cell
// (the largest n.X over it) is taken over its nodes, which bound a linear cell, and over a fine
// grid with a margin, which bounds a gently curved quadratic one.
TEST_P(NewtonKernels, PointsBeyondEachFacetAreNeverInside) {
  const NewtonKernel& k = GetParam();
  std::mt19937 rng(2024);
  const std::vector<Vec> grid = referenceGrid(k.shape);
  const bool linear = k.unitNodes.size() <= 8;
  const double offsets[] = {1e-4, 1e-3, 1e-2, 0.05, 0.1, 0.15, 0.2, 0.3};
  std::size_t accepted = 0;
  for (int trial = 0; trial < 40; ++trial) {
    const JitteredCell cell(k, rng);
    const std::vector<Vec> nodes = cell.nodes();
    std::vector<Vec> image = nodes;
    for (const Vec& c : grid) image.push_back(cell.map(k, c));
    const double margin = linear ? 0.0 : 2e-3 * cell.diagonal;
    for (const Vec& n : directions(k.shape)) {
      double support = -1e300;
      for (const Vec& p : image) support = std::max(support, n.dot(p));
      for (double offset : offsets) {
        for (int s = 0; s < 12; ++s) {
          const Vec base = cell.map(k, randomIn(k.shape, rng, 0.0, 1.0));
          const Vec p = base + n * (support + margin + offset * cell.diagonal - n.dot(base));
          std::vector<double> w(nodes.size(), 42.0);
          if (k.inside(cell.geometry, cell.cell.get(), p, w)) {
            ++accepted;
            ADD_FAILURE() << k.name << " trial " << trial << " accepts " << p << " beyond " << n
                          << " by " << offset << " of the diagonal; its weights rebuild "
                          << interpolate(nodes, w);
          }
        }
      }
    }
  }
  EXPECT_EQ(accepted, 0u);
}

// Points inside a jittered cell are inside; any accepted point, inside or in the box around the
// cell, is rebuilt by its weights to 1e-9 of the cell's diagonal, and its weights sum to 1.
TEST_P(NewtonKernels, AcceptedWeightsRebuildThePoint) {
  const NewtonKernel& k = GetParam();
  std::mt19937 rng(77);
  std::uniform_real_distribution<double> around(-0.3, 1.3);
  std::size_t accepted = 0;
  for (int trial = 0; trial < 40; ++trial) {
    const JitteredCell cell(k, rng);
    const std::vector<Vec> nodes = cell.nodes();
    for (int s = 0; s < 100; ++s) {
      const bool interior = s % 2 == 0;
      const Vec p = interior
                        ? cell.map(k, randomIn(k.shape, rng, 0.02, 0.98))
                        : Vec(around(rng), around(rng), isSurface(k.shape) ? 0.0 : around(rng));
      std::vector<double> w(nodes.size(), 42.0);
      const bool inside = k.inside(cell.geometry, cell.cell.get(), p, w);
      // The pyramid tests its two tetrahedral halves, which a bent base does not fill.
      if (interior && k.name != "pyramid") {
        EXPECT_TRUE(inside) << k.name << " trial " << trial << " point " << p;
      }
      if (!inside) continue;
      ++accepted;
      double sum = 0;
      for (double x : w) sum += x;
      EXPECT_NEAR(sum, 1.0, 1e-12) << k.name;
      EXPECT_LE((interpolate(nodes, w) - p).length(), 1e-9 * cell.diagonal)
          << k.name << " trial " << trial << " point " << p;
    }
  }
  EXPECT_GT(accepted, 1500u);
}

// The hexahedron inverts over arrays of its 8 nodes; the same iteration over the vectors of its
// public shape functions must give the same coordinate, settled flag and inside answer to the
// last bit, for cells from regular to folded, flat and non-finite, and points inside, on faces,
// edges and nodes, just outside and far away. Every outcome (settled, unsettled, singular) occurs.
TEST(KxCellKernelTools, HexahedronArrayInversionEqualsVectorInversionBitForBit) {
  const auto sameBits = [](const Vec& a, const Vec& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::mt19937 rng(5);
  std::vector<std::vector<Vec>> cells;
  for (double jitter : {0.0, 0.05, 0.2, 0.45, 0.9}) {
    for (int trial = 0; trial < 12; ++trial) cells.push_back(perturbed(unitCube(), jitter, rng));
  }
  std::vector<Vec> flat = unitCube();
  for (Vec& p : flat) p.z = 0.0;
  cells.push_back(flat);
  std::vector<Vec> far = unitCube();
  for (Vec& p : far) p = p * 1e-3 + Vec(1e6, -2e6, 3e6);
  cells.push_back(far);
  std::vector<Vec> withNaN = unitCube();
  withNaN[6].y = nan;
  cells.push_back(withNaN);

  std::uniform_real_distribution<double> around(-0.5, 1.5);
  std::size_t settled = 0, unsettled = 0, singular = 0;
  for (const std::vector<Vec>& nodes : cells) {
    const TestGeometry geometry(nodes);
    const TestVolumeCell cell(idsOf(geometry), hexahedronFacets());
    std::vector<Vec> refs;  // reference coordinates: nodes, edge and face points, near and far
    for (double u : {-1e-9, 0.0, 0.5, 1.0, 1.0 + 1e-9}) {
      for (double v : {0.0, 0.5, 1.0}) {
        for (double w : {0.0, 1e-5, 1.0}) refs.emplace_back(u, v, w);
      }
    }
    for (int s = 0; s < 40; ++s) refs.emplace_back(around(rng), around(rng), around(rng));
    refs.emplace_back(40.0, -30.0, 25.0);
    for (const Vec& ref : refs) {
      std::vector<double> w(8);
      KxHexahedronCellExtract::getWeight(ref, w);
      const Vec p = interpolate(nodes, w);
      const KxCellKernelTools::Inversion byVectors = KxCellKernelTools::newtonInversion(
          geometry, &cell, p, 8, &KxHexahedronCellExtract::getWeight,
          &KxHexahedronCellExtract::getDerivs);
      const Vec byArrays = KxHexahedronCellExtract::getIsoParametricCoord(geometry, &cell, p);
      ASSERT_TRUE(sameBits(byArrays, byVectors.coord))
          << "point " << p << ": " << byArrays << " against " << byVectors.coord;
      std::vector<double> inside(8, 42.0), expected(8, 42.0);
      const bool isInside = KxHexahedronCellExtract::isPointInsideCell(geometry, &cell, p, inside);
      ASSERT_EQ(isInside, KxCellKernelTools::settledInCube(byVectors)) << "point " << p;
      if (isInside) KxHexahedronCellExtract::getWeight(byVectors.coord, expected);
      ASSERT_EQ(std::memcmp(inside.data(), expected.data(), 8 * sizeof(double)), 0) << p;
      if (sameBits(byVectors.coord, KxCellKernelTools::failureCoord()) && !byVectors.settled) {
        ++singular;
      } else if (byVectors.settled) {
        ++settled;
      } else {
        ++unsettled;
      }
    }
  }
  EXPECT_GT(settled, 0u);
  EXPECT_GT(unsettled, 0u);
  EXPECT_GT(singular, 0u);
}

// The same for the cells a probe of a lattice meets most (small affine cells far from the
// origin, settled in two steps) and for degenerate and non-affine hexahedra: a collapsed edge, a
// collapsed face, a twisted top and a thin slab; points from reference coordinates and at random
// in and around the node box.
TEST(KxCellKernelTools, HexahedronInversionOfLatticeAndDegenerateCellsEqualsVectorInversion) {
  std::vector<std::vector<Vec>> cells;
  for (std::size_t n : {64, 128}) {
    const double h = 1.0 / static_cast<double>(n);
    for (std::size_t at : {std::size_t(0), n / 3, n - 1}) {
      std::vector<Vec> nodes = unitCube();
      for (Vec& p : nodes) {
        p = Vec(static_cast<double>(at + static_cast<std::size_t>(p.x)) * h,
                static_cast<double>(at / 2 + static_cast<std::size_t>(p.y)) * h,
                static_cast<double>(n - 1 - at + static_cast<std::size_t>(p.z)) * h);
      }
      cells.push_back(nodes);
    }
  }
  std::vector<Vec> edge = unitCube();
  edge[2] = edge[3];
  cells.push_back(edge);
  std::vector<Vec> face = unitCube();
  for (std::size_t i = 5; i < 8; ++i) face[i] = face[4];
  cells.push_back(face);
  std::vector<Vec> twisted = unitCube();
  for (std::size_t i = 4; i < 8; ++i) {
    const double x = twisted[i].x - 0.5, y = twisted[i].y - 0.5;
    twisted[i] = Vec(0.5 + 0.8 * x - 0.6 * y, 0.5 + 0.6 * x + 0.8 * y, 1.3);
  }
  cells.push_back(twisted);
  std::vector<Vec> slab = unitCube();
  for (Vec& p : slab) p = Vec(p.x * 1e3 - 7.0, p.y, p.z * 1e-3 + 0.25);
  cells.push_back(slab);

  std::mt19937 rng(11);
  std::uniform_real_distribution<double> around(-0.25, 1.25);
  std::size_t inside = 0, outside = 0;
  for (const std::vector<Vec>& nodes : cells) {
    const TestGeometry geometry(nodes);
    const TestVolumeCell cell(idsOf(geometry), hexahedronFacets());
    Vec lo = nodes[0], hi = nodes[0];
    for (const Vec& p : nodes) {
      for (std::size_t a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], p[a]);
        hi[a] = std::max(hi[a], p[a]);
      }
    }
    std::vector<Vec> points;
    for (double u : {-0.01, 0.0, 0.5, 1.0}) {
      for (double v : {0.0, 0.25, 1.0}) {
        for (double w : {0.0, 1.0, 1.01}) {
          std::vector<double> weights(8);
          KxHexahedronCellExtract::getWeight(Vec(u, v, w), weights);
          points.push_back(interpolate(nodes, weights));
        }
      }
    }
    for (int s = 0; s < 30; ++s) {
      const Vec t(around(rng), around(rng), around(rng));
      points.push_back(lo + Vec((hi.x - lo.x) * t.x, (hi.y - lo.y) * t.y, (hi.z - lo.z) * t.z));
    }
    for (const Vec& p : points) {
      const KxCellKernelTools::Inversion byVectors = KxCellKernelTools::newtonInversion(
          geometry, &cell, p, 8, &KxHexahedronCellExtract::getWeight,
          &KxHexahedronCellExtract::getDerivs);
      const Vec byArrays = KxHexahedronCellExtract::getIsoParametricCoord(geometry, &cell, p);
      ASSERT_EQ(std::memcmp(&byArrays, &byVectors.coord, sizeof byArrays), 0)
          << "point " << p << ": " << byArrays << " against " << byVectors.coord;
      std::vector<double> weights(8, 42.0), expected(8, 42.0);
      const bool isInside = KxHexahedronCellExtract::isPointInsideCell(geometry, &cell, p, weights);
      ASSERT_EQ(isInside, KxCellKernelTools::settledInCube(byVectors)) << "point " << p;
      if (isInside) KxHexahedronCellExtract::getWeight(byVectors.coord, expected);
      ASSERT_EQ(std::memcmp(weights.data(), expected.data(), 8 * sizeof(double)), 0) << p;
      ++(isInside ? inside : outside);
    }
  }
  EXPECT_GT(inside, 0u);
  EXPECT_GT(outside, 0u);
}

INSTANTIATE_TEST_SUITE_P(Jittered, NewtonKernels, ::testing::ValuesIn(newtonKernels()),
                         [](const ::testing::TestParamInfo<NewtonKernel>& param) {
                           return param.param.name;
                         });

}  // namespace test_kx_cell_kernel_tools
