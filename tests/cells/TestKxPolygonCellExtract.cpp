// Polygon kernel: normal, area, edges, generalized weights and the degenerate polygons.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CellTestUtil.h"
#include "gridlux/KxPolygonCellExtract.h"

namespace test_kx_polygon_cell_extract {

using namespace kernel_test;

// Checks the polygon kernel on small polygons whose results can be worked out by hand. The inside
// test also computes one weight per node, and the tests look at both the answer and the weights,
// including what is left in them when the point is refused. The same weight vector serves several
// calls in a row, so leftovers of an earlier call would show. The last tests cover polygons with
// no node, one node or no extent, and a polygon with a reflex corner.
TEST(KxPolygonCellExtract, UnitSquare) {
  TestGeometry g(unitSquare());
  TestSurfaceCell cell(idsOf(g));
  EXPECT_EQ(KxPolygonCellExtract::getNormal(g, &cell), Vec(0, 0, 1));
  EXPECT_DOUBLE_EQ(KxPolygonCellExtract::getArea(g, &cell), 1.0);
  EXPECT_DOUBLE_EQ(KxPolygonCellExtract::getLongestEdgeLength(g, &cell), 1.0);
  EXPECT_DOUBLE_EQ(KxPolygonCellExtract::getShortestEdgeLength(g, &cell), 1.0);
  std::vector<double> w(4);
  EXPECT_TRUE(KxPolygonCellExtract::isPointInsideCell(g, &cell, Vec(0.5, 0.5, 0), w));
  // The centre is equally far from all four nodes, so by symmetry each weight is a quarter.
  EXPECT_EQ(w, (std::vector<double>{0.25, 0.25, 0.25, 0.25}));

  // Clockwise: the normal flips, the weights do not.
  TestGeometry cw({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
  TestSurfaceCell cwCell(idsOf(cw));
  EXPECT_EQ(KxPolygonCellExtract::getNormal(cw, &cwCell), Vec(0, 0, -1));
  EXPECT_TRUE(KxPolygonCellExtract::isPointInsideCell(cw, &cwCell, Vec(0.5, 0.5, 0), w));
  EXPECT_EQ(w, (std::vector<double>{0.25, 0.25, 0.25, 0.25}));

  // Within 1e-6 of node 2.
  EXPECT_TRUE(KxPolygonCellExtract::isPointInsideCell(g, &cell, Vec(1, 1 - 5e-7, 0), w));
  EXPECT_EQ(w, (std::vector<double>{0, 0, 1, 0}));

  // Outside: node 0 scaled to 1, node 1 stops the computation with its cotangent sum.
  EXPECT_FALSE(KxPolygonCellExtract::isPointInsideCell(g, &cell, Vec(2, 0.5, 0), w));
  EXPECT_DOUBLE_EQ(w[0], 1.0);
  // From node 1 the cotangent towards node 0 is -1 / 0.5 = -2. The one towards node 2 has size 0.5
  // and counts as negative because the point lies beyond that edge, giving -2.5.
  EXPECT_DOUBLE_EQ(w[1], -2.5);
  // The call before left a 1 here, so the zero shows that old weights are cleared even when the
  // computation stops early.
  EXPECT_EQ(w[2], 0.0);
  EXPECT_EQ(w[3], 0.0);
}

TEST(KxPolygonCellExtract, AreaOfATriangle) {
  TestGeometry g({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}});
  TestSurfaceCell cell(idsOf(g));
  // Half of 2 times 2.
  EXPECT_DOUBLE_EQ(KxPolygonCellExtract::getArea(g, &cell), 2.0);
}

TEST(KxPolygonCellExtract, OffPlanePointsStillSumToOne) {
  TestGeometry g(unitSquare());
  TestSurfaceCell cell(idsOf(g));
  std::vector<double> w(4), wPlane(4);
  KxPolygonCellExtract::getWeight(g, &cell, Vec(0.3, 0.6, 0.4), w);
  KxPolygonCellExtract::getWeight(g, &cell, Vec(0.3, 0.6, 0.0), wPlane);
  double sum = 0;
  for (double x : w) sum += x;
  EXPECT_NEAR(sum, 1.0, 1e-12);
  // The point is not projected onto the plane first: its height of 0.4 changes the weights, though
  // their sum is still scaled to 1.
  EXPECT_NE(w, wPlane);
}

TEST(KxPolygonCellExtract, EmptyAndDegeneratePolygonsContainNothing) {
  TestGeometry g(unitSquare());
  TestSurfaceCell empty(std::vector<std::size_t>{});
  EXPECT_EQ(KxPolygonCellExtract::getNormal(g, &empty), Vec(0, 0, 0));
  EXPECT_EQ(KxPolygonCellExtract::getArea(g, &empty), 0.0);
  EXPECT_EQ(KxPolygonCellExtract::getLongestEdgeLength(g, &empty), 0.0);
  // With no edge to measure, the largest double comes back, so a caller must not take it for a
  // length.
  EXPECT_EQ(KxPolygonCellExtract::getShortestEdgeLength(g, &empty),
            std::numeric_limits<double>::max());
  std::vector<double> none;
  EXPECT_FALSE(KxPolygonCellExtract::isPointInsideCell(g, &empty, Vec(0.5, 0.5, 0), none));

  // All nodes at one point: every raw weight is 0, so the sum is 0.
  TestGeometry same(std::vector<Vec>(3, Vec(1, 1, 1)));
  TestSurfaceCell collapsed(idsOf(same));
  EXPECT_EQ(KxPolygonCellExtract::getNormal(same, &collapsed), Vec(0, 0, 0));
  EXPECT_EQ(KxPolygonCellExtract::getArea(same, &collapsed), 0.0);
  // The weights start as ordinary numbers, so a NaN could only come from the call, for instance
  // from dividing by the zero sum.
  std::vector<double> w(3, 42.0);
  EXPECT_FALSE(KxPolygonCellExtract::isPointInsideCell(same, &collapsed, Vec(0, 0, 0), w));
  for (double x : w) EXPECT_FALSE(std::isnan(x));

  // One node.
  TestGeometry one({Vec(1, 2, 3)});
  TestSurfaceCell single(idsOf(one));
  std::vector<double> w1(1, 42.0);
  EXPECT_FALSE(KxPolygonCellExtract::isPointInsideCell(one, &single, Vec(0, 0, 0), w1));
  EXPECT_FALSE(std::isnan(w1[0]));
  // A point on the node itself is accepted with full weight, even though one node spans no area.
  EXPECT_TRUE(KxPolygonCellExtract::isPointInsideCell(one, &single, Vec(1, 2, 3), w1));
  EXPECT_EQ(w1[0], 1.0);
}

TEST(KxPolygonCellExtract, PointInAConcaveCornerMayBeOutside) {
  // An L-shaped hexagon: the reflex node 3 gets a negative cotangent sum for a point inside.
  TestGeometry g({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}});
  TestSurfaceCell cell(idsOf(g));
  std::vector<double> w(6);
  // The point lies in the L, but from node 3 it makes 135 degrees with both neighbouring edges.
  // Each cotangent is -1, and one negative sum is enough to refuse the point.
  EXPECT_FALSE(KxPolygonCellExtract::isPointInsideCell(g, &cell, Vec(0.9, 0.9, 0), w));
}

}  // namespace test_kx_polygon_cell_extract
