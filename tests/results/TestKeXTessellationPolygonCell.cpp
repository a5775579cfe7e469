// Tessellation triangle and quadrangle: areas, inside tests and kernel-backed queries.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TessellationFixtures.h"
#include "gridlux/KeXTessellationPolygonCell.h"
#include "gridlux/KiAbstractMethodError.h"

namespace test_ke_x_tessellation_polygon_cell {

using tess_test::Geometry;
using tess_test::Vec;

// Checks triangle, quadrangle and general polygon cells on small geometries with known answers.
// The cells view id arrays owned by the tests, so those arrays must outlive them, and most queries
// take the geometry as an argument. Triangles and quadrangles compute areas and inside tests,
// whereas the general polygon throws for them.
TEST(KeXTessellationTriangleCell, AreaAndDegenerateArea) {
  struct Case {
    Vec p0, p1, p2;
    double area;
  };
  // The first area is 3 * 4 / 2 = 6. In the last row p2 is twice p1, so those points are collinear
  // too.
  const Case cases[] = {
      {Vec(0, 0, 0), Vec(3, 0, 0), Vec(0, 4, 0), 6.0},
      {Vec(0, 0, 0), Vec(1, 1, 1), Vec(2, 2, 2), 0.0},              // collinear
      {Vec(0.1, 0.2, 0.3), Vec(0.1, 0.2, 0.3), Vec(5, 1, 0), 0.0},  // two equal nodes
      {Vec(0, 0, 0), Vec(1e-9, 1, 0), Vec(2e-9, 2, 0), 0.0},
  };
  for (const Case& c : cases) {
    Geometry g({c.p0, c.p1, c.p2});
    std::vector<std::size_t> ids = {0, 1, 2};
    KeXTessellationTriangleCell cell(ids.data());
    const double area = cell.getArea(&g);
    // Rounding on flat triangles can push a value under a square root below zero, which would give
    // NaN instead of 0.
    EXPECT_FALSE(std::isnan(area));
    EXPECT_NEAR(area, c.area, 1e-12);
  }
}

TEST(KeXTessellationTriangleCell, KernelQueries) {
  Geometry g({Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 1, 0)});
  std::vector<std::size_t> ids = {0, 1, 2};
  KeXTessellationTriangleCell cell(ids.data());
  EXPECT_EQ(cell.getIsoParametricCoord(2), Vec(0, 1, 0));
  std::vector<double> w(3);
  EXPECT_TRUE(cell.isPointInsideCell(g, Vec(0.2, 0.3, 0), w));
  // The weight of node 0 is what the others leave: 1 - 0.2 - 0.3 = 0.5.
  EXPECT_NEAR(w[0], 0.5, 1e-12);
  cell.getWeight(g, Vec(0.25, 0.25, 0), w);
  EXPECT_NEAR(w[1], 0.25, 1e-12);
  // Equals the length of the longest edge, from (1,0,0) to (0,1,0); without a geometry the answer
  // is 1.
  EXPECT_NEAR(cell.getRelativeSize(&g), std::sqrt(2.0), 1e-12);
  EXPECT_EQ(cell.getRelativeSize(nullptr), 1.0);
  EXPECT_THROW(cell.getNormal(&g), KiAbstractMethodError);
}

TEST(KeXTessellationQuadrangleCell, AreaAndInsideBand) {
  Geometry g({Vec(0, 0, 0), Vec(1, 0, 0), Vec(1, 1, 0), Vec(0, 1, 0)});
  std::vector<std::size_t> ids = {0, 1, 2, 3};
  KeXTessellationQuadrangleCell cell(ids.data());
  EXPECT_NEAR(cell.getArea(&g), 1.0, 1e-12);
  EXPECT_EQ(cell.getIsoParametricCoord(2), Vec(1, 1, 0));

  std::vector<double> w(4, -7.0);
  // A point 0.000005 outside the edge still counts as inside, while 0.00002 outside does not. The
  // accepted point's weights are not clamped to the cell, so their sum is compared loosely.
  EXPECT_TRUE(cell.isPointInsideCell(g, Vec(1.000005, 0.5, 0), w));
  EXPECT_NEAR(w[1] + w[2], 1.0, 1e-4);
  std::vector<double> untouched(4, -7.0);
  EXPECT_FALSE(cell.isPointInsideCell(g, Vec(1.00002, 0.5, 0), untouched));
  // A rejected point leaves the caller's weights as they were.
  EXPECT_EQ(untouched, std::vector<double>(4, -7.0));
  EXPECT_FALSE(cell.isPointInsideCell(g, Vec(0.5, -0.001, 0), untouched));
}

TEST(KeXTessellationPolygonCell, KeepsThrowingDefaults) {
  Geometry g({Vec(0, 0, 0), Vec(1, 0, 0), Vec(1, 1, 0), Vec(0, 1, 0), Vec(0, 2, 0)});
  std::vector<std::size_t> ids = {0, 1, 2, 3, 4};
  KeXTessellationPolygonCell cell(ids.data(), 5);
  std::vector<double> w(5);
  EXPECT_THROW(cell.getArea(&g), KiAbstractMethodError);
  EXPECT_THROW(cell.getWeight(Vec(0, 0, 0), w), KiAbstractMethodError);
  EXPECT_THROW(cell.isPointInsideCell(g, Vec(0, 0, 0), w), KiAbstractMethodError);
  EXPECT_EQ(cell.getRelativeSize(&g), 1.0);
  // Mean of the five nodes: x = 2 / 5 = 0.4 and y = 4 / 5 = 0.8.
  EXPECT_EQ(cell.getCenter(g), Vec(0.4, 0.8, 0));
  std::vector<std::size_t> tri;
  EXPECT_EQ(cell.getSubTriangleNodesIndex(tri), 0u);
}

}  // namespace test_ke_x_tessellation_polygon_cell
