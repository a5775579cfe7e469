// Golden inversions, inside bands and degenerate cells of the fixed-node linear kernels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "CellTestUtil.h"
#include "cells/KxCellKernelTools.h"
#include "gridlux/KxHexahedronCellExtract.h"
#include "gridlux/KxQuadrangleCellExtract.h"
#include "gridlux/KxTetrahedronCellExtract.h"
#include "gridlux/KxTriangleCellExtract.h"
#include "gridlux/KxWedgeCellExtract.h"

namespace test_linear_kernel_cases {

using namespace kernel_test;

namespace {

const Vec kFailure(-1, -1, -1);
constexpr double kUntouched = 42.0;

void expectVec(const Vec& a, const Vec& b, double tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace

TEST(KxCellKernelTools, InsideBandIsStrict) {
  EXPECT_TRUE(KxCellKernelTools::isInBand(-0.000009));
  EXPECT_TRUE(KxCellKernelTools::isInBand(1.000009));
  EXPECT_FALSE(KxCellKernelTools::isInBand(-1e-5));
  EXPECT_FALSE(KxCellKernelTools::isInBand(1.00001));
  EXPECT_FALSE(KxCellKernelTools::isInBand(std::nan("")));
}

TEST(KxCellKernelTools, DroppedAxisTiesGoToTheLowerAxis) {
  EXPECT_EQ(KxCellKernelTools::droppedAxis(Vec(0, 0, 0)), 0);
  EXPECT_EQ(KxCellKernelTools::droppedAxis(Vec(1, -1, 1)), 0);
  EXPECT_EQ(KxCellKernelTools::droppedAxis(Vec(0.1, -0.5, 0.5)), 1);
  EXPECT_EQ(KxCellKernelTools::droppedAxis(Vec(0.1, 0.2, -0.3)), 2);
}

TEST(KxHexahedronCellExtract, UnitCubeGoldenValues) {
  TestGeometry g(unitCube());
  TestVolumeCell cell(idsOf(g), hexahedronFacets());
  // One Newton step with zero change: exact.
  EXPECT_EQ(KxHexahedronCellExtract::getIsoParametricCoord(g, &cell, Vec(0.5, 0.5, 0.5)),
            Vec(0.5, 0.5, 0.5));
  std::vector<double> w(8);
  KxHexahedronCellExtract::getWeight(Vec(0.25, 0.5, 0.75), w);
  double sum = 0;
  for (double x : w) sum += x;
  EXPECT_DOUBLE_EQ(sum, 1.0);
  EXPECT_DOUBLE_EQ(w[6], 0.25 * 0.5 * 0.75);

  // Inside band on u: a point 9e-6 outside is still inside, 2e-5 outside is not.
  std::vector<double> wi(8, kUntouched);
  EXPECT_TRUE(KxHexahedronCellExtract::isPointInsideCell(g, &cell, Vec(-0.000009, 0.5, 0.5), wi));
  EXPECT_NEAR(wi[0], 0.25, 1e-5);
  std::vector<double> wo(8, kUntouched);
  EXPECT_FALSE(KxHexahedronCellExtract::isPointInsideCell(g, &cell, Vec(-0.00002, 0.5, 0.5), wo));
  EXPECT_FALSE(KxHexahedronCellExtract::isPointInsideCell(g, &cell, Vec(0.5, 1.00002, 0.5), wo));
  for (double x : wo) EXPECT_EQ(x, kUntouched);
}

TEST(KxHexahedronCellExtract, DistortedCellStillReturnsAnIterate) {
  std::vector<Vec> nodes = unitCube();
  nodes[6] = Vec(-3, -3, -2);  // folds the cell through itself
  TestGeometry g(nodes);
  TestVolumeCell cell(idsOf(g), hexahedronFacets());
  const Vec c = KxHexahedronCellExtract::getIsoParametricCoord(g, &cell, Vec(0.9, 0.9, 0.9));
  EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z));
}

TEST(KxTetrahedronCellExtract, UnitTetrahedronGoldenValues) {
  TestGeometry g(unitTetrahedron());
  TestVolumeCell cell(idsOf(g), tetrahedronFacets());
  const Vec p(0.1, 0.2, 0.3);
  expectVec(KxTetrahedronCellExtract::getIsoParametricCoord(g, &cell, p), p, 1e-15);
  std::vector<double> w(4);
  EXPECT_TRUE(KxTetrahedronCellExtract::isPointInsideCell(g, &cell, Vec(0.25, 0.25, 0.25), w));
  for (double x : w) EXPECT_DOUBLE_EQ(x, 0.25);
  // On the face opposite node 0, and just beyond it (N0 = -0.00002).
  EXPECT_TRUE(KxTetrahedronCellExtract::isPointInsideCell(g, &cell, Vec(0.5, 0.25, 0.25), w));
  EXPECT_FALSE(KxTetrahedronCellExtract::isPointInsideCell(g, &cell, Vec(0.5, 0.25, 0.25002), w));
  EXPECT_NEAR(w[0], -0.00002, 1e-12);
  // Outside points still get their weights.
  EXPECT_FALSE(KxTetrahedronCellExtract::isPointInsideCell(g, &cell, Vec(2, 0, 0), w));
  EXPECT_NEAR(w[0], -1.0, 1e-15);
  EXPECT_NEAR(w[1], 2.0, 1e-15);
}

TEST(KxWedgeCellExtract, UnitWedgeGoldenValues) {
  TestGeometry g(unitWedge());
  TestVolumeCell cell(idsOf(g), wedgeFacets());
  const Vec p(0.2, 0.3, 0.6);
  expectVec(KxWedgeCellExtract::getIsoParametricCoord(g, &cell, p), p, 1e-12);
  std::vector<double> w(6);
  KxWedgeCellExtract::getWeight(Vec(1.0 / 3, 1.0 / 3, 0.5), w);
  for (double x : w) EXPECT_NEAR(x, 1.0 / 6, 1e-15);
  // On the face (1,2,5,4): u + v = 1 is inside; u + v = 1.2 is not, though u, v, w pass.
  EXPECT_TRUE(KxWedgeCellExtract::isPointInsideCell(g, &cell, Vec(0.5, 0.5, 0.5), w));
  std::vector<double> wo(6, kUntouched);
  EXPECT_FALSE(KxWedgeCellExtract::isPointInsideCell(g, &cell, Vec(0.6, 0.6, 0.5), wo));
  for (double x : wo) EXPECT_EQ(x, kUntouched);
}

TEST(KxQuadrangleCellExtract, UnitSquareIgnoresTheDroppedAxis) {
  TestGeometry g(unitSquare());
  TestSurfaceCell cell(idsOf(g));
  expectVec(KxQuadrangleCellExtract::getIsoParametricCoord(g, &cell, Vec(0.25, 0.75, 0)),
            Vec(0.25, 0.75, 0), 1e-12);
  // The point 5 above the plane inverts to its shadow and is inside.
  expectVec(KxQuadrangleCellExtract::getIsoParametricCoord(g, &cell, Vec(0.25, 0.75, 5)),
            Vec(0.25, 0.75, 0), 1e-12);
  std::vector<double> w(4);
  EXPECT_TRUE(KxQuadrangleCellExtract::isPointInsideCell(g, &cell, Vec(0.25, 0.75, 5), w));
  EXPECT_NEAR(w[3], 0.75 * 0.75, 1e-12);
}

TEST(KxQuadrangleCellExtract, PlaneOfTheCellChoosesTheKeptAxes) {
  // Square in x = 0: inverted in y and z.
  TestGeometry g({{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}});
  TestSurfaceCell cell(idsOf(g));
  expectVec(KxQuadrangleCellExtract::getIsoParametricCoord(g, &cell, Vec(7, 0.3, 0.6)),
            Vec(0.3, 0.6, 0), 1e-12);
  // Parallel diagonals: zero normal (x dropped); the Jacobian at the start point spans the two
  // diagonals, so it is singular and the inversion fails.
  TestGeometry crossed({{0, 0, 0}, {0, 1, 0}, {0, 2, 2}, {0, 2, 1}});
  TestSurfaceCell crossedCell(idsOf(crossed));
  EXPECT_EQ(KxQuadrangleCellExtract::getIsoParametricCoord(crossed, &crossedCell, Vec(0, 1, 1)),
            kFailure);
}

TEST(KxTriangleCellExtract, ProjectsOntoItsPlane) {
  TestGeometry g(unitTriangle());
  TestSurfaceCell cell(idsOf(g));
  expectVec(KxTriangleCellExtract::getIsoParametricCoord(g, &cell, Vec(0.2, 0.3, 7)),
            Vec(0.2, 0.3, 0), 1e-15);
  std::vector<double> w(3);
  EXPECT_TRUE(KxTriangleCellExtract::isPointInsideCell(g, &cell, Vec(0.2, 0.3, 7), w));
  EXPECT_NEAR(w[0], 0.5, 1e-15);
  EXPECT_NEAR(w[1], 0.2, 1e-15);
  EXPECT_NEAR(w[2], 0.3, 1e-15);
  EXPECT_FALSE(KxTriangleCellExtract::isPointInsideCell(g, &cell, Vec(0.50002, 0.5, 0), w));
  EXPECT_NEAR(w[0], -0.00002, 1e-12);

  // Tilted plane: the projection is orthogonal to the plane, not along an axis.
  const std::vector<Vec> tilted{{0, 0, 0}, {1, 0, 0}, {0, 1, 1}};
  TestGeometry gt(tilted);
  TestSurfaceCell ct(idsOf(gt));
  const Vec onPlane(0.3, 0.2, 0.2);  // 0.3 e1 + 0.2 e2
  expectVec(KxTriangleCellExtract::getIsoParametricCoord(gt, &ct, onPlane), Vec(0.3, 0.2, 0),
            1e-15);
  const Vec normal = Vec(0, -1, 1) / std::sqrt(2.0);
  expectVec(KxTriangleCellExtract::getIsoParametricCoord(gt, &ct, onPlane + normal * 3.0),
            Vec(0.3, 0.2, 0), 1e-14);
}

// An application whose getCoord inverts a point in a cell of its own (another size of cell) while
// a kernel reads its nodes: the outer inversion is the one a plain geometry gives, bit for bit.
TEST(NewtonKernels, InversionInsideGetCoordLeavesTheOuterOneUnchanged) {
  struct ProbingGeometry : TestGeometry {
    using TestGeometry::TestGeometry;
    KbVec3<double> getCoord(std::size_t id) const override {
      TestGeometry wedge(unitWedge());
      TestVolumeCell cell(idsOf(wedge), wedgeFacets());
      inner = KxWedgeCellExtract::getIsoParametricCoord(wedge, &cell, Vec(0.2, 0.3, 0.6));
      return TestGeometry::getCoord(id);
    }
    mutable Vec inner;
  };
  std::vector<Vec> nodes = unitCube();
  nodes[6] = Vec(1.3, 1.2, 1.1);  // a few Newton steps
  const Vec p(0.6, 0.7, 0.8);
  TestGeometry plain(nodes);
  ProbingGeometry probing(nodes);
  TestVolumeCell cell(idsOf(plain), hexahedronFacets());
  const Vec expected = KxHexahedronCellExtract::getIsoParametricCoord(plain, &cell, p);
  const Vec got = KxHexahedronCellExtract::getIsoParametricCoord(probing, &cell, p);
  EXPECT_EQ(std::memcmp(&expected, &got, sizeof(Vec)), 0);
  expectVec(probing.inner, Vec(0.2, 0.3, 0.6), 1e-12);
  // The thread's buffers are free again afterwards.
  EXPECT_EQ(KxHexahedronCellExtract::getIsoParametricCoord(plain, &cell, p), expected);
}

// Singular cells give the failure value; each kernel leaves the weights as its inside test says.
TEST(LinearKernels, DegenerateCellsGiveTheFailureValue) {
  const Vec p(0.3, 0.3, 0.3);
  {
    TestGeometry g(std::vector<Vec>(8, Vec(1, 2, 3)));  // all nodes at one point
    TestVolumeCell cell(idsOf(g), hexahedronFacets());
    EXPECT_EQ(KxHexahedronCellExtract::getIsoParametricCoord(g, &cell, p), kFailure);
    std::vector<double> w(8, kUntouched);
    EXPECT_FALSE(KxHexahedronCellExtract::isPointInsideCell(g, &cell, p, w));
    for (double x : w) EXPECT_EQ(x, kUntouched);
    KxHexahedronCellExtract::getWeight(g, &cell, p, w);  // no inside check
    EXPECT_EQ(w[0], 8.0);
  }
  {
    std::vector<Vec> flat = unitCube();
    for (Vec& q : flat) q.z = 0.0;  // all nodes in one plane
    TestGeometry g(flat);
    TestVolumeCell cell(idsOf(g), hexahedronFacets());
    EXPECT_EQ(KxHexahedronCellExtract::getIsoParametricCoord(g, &cell, p), kFailure);
  }
  {
    TestGeometry g({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});  // coplanar
    TestVolumeCell cell(idsOf(g), tetrahedronFacets());
    EXPECT_EQ(KxTetrahedronCellExtract::getIsoParametricCoord(g, &cell, p), kFailure);
    std::vector<double> w(4, kUntouched);
    EXPECT_FALSE(KxTetrahedronCellExtract::isPointInsideCell(g, &cell, p, w));
    EXPECT_EQ(w, (std::vector<double>{4, -1, -1, -1}));
  }
  {
    TestGeometry g(std::vector<Vec>(6, Vec(1, 1, 1)));
    TestVolumeCell cell(idsOf(g), wedgeFacets());
    EXPECT_EQ(KxWedgeCellExtract::getIsoParametricCoord(g, &cell, p), kFailure);
    std::vector<double> w(6, kUntouched);
    EXPECT_FALSE(KxWedgeCellExtract::isPointInsideCell(g, &cell, p, w));
    for (double x : w) EXPECT_EQ(x, kUntouched);
  }
  {
    TestGeometry g({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});  // collinear along x
    TestSurfaceCell cell(idsOf(g));
    EXPECT_EQ(KxQuadrangleCellExtract::getIsoParametricCoord(g, &cell, p), kFailure);
    std::vector<double> w(4, kUntouched);
    EXPECT_FALSE(KxQuadrangleCellExtract::isPointInsideCell(g, &cell, p, w));
    for (double x : w) EXPECT_EQ(x, kUntouched);
  }
  {
    TestGeometry g({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}});  // collinear
    TestSurfaceCell cell(idsOf(g));
    EXPECT_EQ(KxTriangleCellExtract::getIsoParametricCoord(g, &cell, p), kFailure);
    std::vector<double> w(3, kUntouched);
    EXPECT_FALSE(KxTriangleCellExtract::isPointInsideCell(g, &cell, p, w));
    EXPECT_EQ(w, (std::vector<double>{3, -1, -1}));
  }
}

}  // namespace test_linear_kernel_cases
