// Control points of the quadratic volume cells: the kinds told apart by their counts, and the
// Bernstein form over the control points equal to the kernel's map at every reference point, for
// random curved cells of every kind (the serendipity and 21-node ones through the face and centre
// points their maps imply).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "CurvedCells.h"
#include "cells/KxQuadraticControlPoints.h"

namespace test_kx_quadratic_control_points {

namespace {

using app::ReferenceShape;

TEST(QuadraticVolumeKind, FollowsTheNodeAndFacetCounts) {
  struct Case {
    std::size_t nodes, facets;
    KxQuadraticVolume kind;
  };
  const Case cases[] = {
      {10, 4, KxQuadraticVolume::Tetrahedron10},
      {15, 5, KxQuadraticVolume::Wedge15},
      {18, 5, KxQuadraticVolume::Wedge18},
      {20, 6, KxQuadraticVolume::Hexahedron20},
      {21, 6, KxQuadraticVolume::Hexahedron21},
      {27, 6, KxQuadraticVolume::Hexahedron27},
      // Linear cells and polyhedra.
      {4, 4, KxQuadraticVolume::None},
      {8, 6, KxQuadraticVolume::None},
      {10, 7, KxQuadraticVolume::None},
      {20, 12, KxQuadraticVolume::None},
      {27, 5, KxQuadraticVolume::None},
      {12, 8, KxQuadraticVolume::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kxQuadraticVolumeOf(c.nodes, c.facets), c.kind) << c.nodes << " " << c.facets;
  }
  EXPECT_EQ(kxQuadraticControlPoints(KxQuadraticVolume::None, nullptr, nullptr), 0u);
}

// The quadratic Bernstein function of the simplex point whose barycentric coordinates are
// twice[] / 2, at barycentric coordinates l.
double simplexBernstein(const std::vector<int>& twice, const std::vector<double>& l) {
  double b = 2.0;
  for (std::size_t i = 0; i < l.size(); ++i) {
    b *= std::pow(l[i], twice[i]);
    if (twice[i] == 2) b /= 2.0;
  }
  return b;
}

double segmentBernstein(int twice, double t) {
  return twice == 0 ? (1 - t) * (1 - t) : (twice == 1 ? 2 * t * (1 - t) : t * t);
}

int halves(double t) { return static_cast<int>(std::lround(2 * t)); }

// The Bernstein function of control point k of Kind at reference coordinate c.
template <class Kind>
double bernstein(std::size_t k, const KbVec3d& c) {
  if (Kind::shape == ReferenceShape::Tetrahedron) {
    const KbVec3d d = Kind::node(k);
    return simplexBernstein({halves(1 - d.x - d.y - d.z), halves(d.x), halves(d.y), halves(d.z)},
                            {1 - c.x - c.y - c.z, c.x, c.y, c.z});
  }
  if (Kind::shape == ReferenceShape::Hexahedron) {
    const int i = static_cast<int>(k % 3), j = static_cast<int>(k / 3 % 3);
    const int l = static_cast<int>(k / 9);
    return segmentBernstein(i, c.x) * segmentBernstein(j, c.y) * segmentBernstein(l, c.z);
  }
  static const double triangle[6][2] = {{0, 0}, {1, 0}, {0, 1}, {0.5, 0}, {0.5, 0.5}, {0, 0.5}};
  const double* d = triangle[k % 6];
  return simplexBernstein({halves(1 - d[0] - d[1]), halves(d[0]), halves(d[1])},
                          {1 - c.x - c.y, c.x, c.y}) *
         segmentBernstein(static_cast<int>(k / 6), c.z);
}

template <class Kind>
KxQuadraticVolume kindOf() {
  return kxQuadraticVolumeOf(Kind::numNodes, Kind::numFacets);
}

template <class Kind>
class ControlPoints : public ::testing::Test {};

using Kinds = ::testing::Types<app::Tet10Kind, app::Wedge15Kind, app::Wedge18Kind, app::Hex20Kind,
                               app::Hex21Kind, app::Hex27Kind>;
TYPED_TEST_SUITE(ControlPoints, Kinds);

// Random curved cells (mid nodes moved by up to a fifth of the edge, face and centre nodes too):
// the Bernstein form rebuilds the kernel's map everywhere, and its functions are a partition of
// unity there, so every point of the cell lies in the hull of the control points.
TYPED_TEST(ControlPoints, BernsteinFormIsTheKernelsMap) {
  using Kind = TypeParam;
  std::mt19937 rng(2024);
  for (int trial = 0; trial < 20; ++trial) {
    const std::vector<KbVec3d> x = app::randomCurvedCell<Kind>(rng, KbVec3d(trial, -2, 5), 1.5);
    KbVec3d control[kxMaxControlPoints];
    const std::size_t m = kxQuadraticControlPoints(kindOf<Kind>(), x.data(), control);
    ASSERT_EQ(m, Kind::shape == ReferenceShape::Tetrahedron
                     ? 10u
                     : (Kind::shape == ReferenceShape::Wedge ? 18u : 27u));
    for (const KbVec3d& c : app::referencePoints(Kind::shape, 60, rng)) {
      KbVec3d p(0, 0, 0);
      double sum = 0.0;
      for (std::size_t k = 0; k < m; ++k) {
        const double b = bernstein<Kind>(k, c);
        ASSERT_GE(b, 0.0) << c;
        p += control[k] * b;
        sum += b;
      }
      ASSERT_NEAR(sum, 1.0, 1e-12) << c;
      const KbVec3d q = app::mapPoint<Kind>(x, c);
      ASSERT_LT((p - q).length(), 1e-11) << "trial " << trial << " at " << c;
    }
  }
}

}  // namespace

}  // namespace test_kx_quadratic_control_points
