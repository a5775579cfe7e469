// Polyhedron kernel: facet normals, node distances and per-facet cotangent weights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "CellTestUtil.h"
#include "gridlux/KxPolyhedronCellExtract.h"

namespace test_kx_polyhedron_cell_extract {

using namespace kernel_test;

namespace {

struct Cube {
  TestGeometry g{unitCube()};
  TestVolumeCell cell{idsOf(g), hexahedronFacets()};
};

}  // namespace

TEST(KxPolyhedronCellExtract, UnitCubeWeights) {
  Cube c;
  std::vector<double> w(8);
  EXPECT_TRUE(KxPolyhedronCellExtract::isPointInsideCell(c.g, &c.cell, Vec(0.5, 0.5, 0.5), w));
  for (double x : w) EXPECT_NEAR(x, 0.125, 1e-15);

  EXPECT_TRUE(KxPolyhedronCellExtract::isPointInsideCell(c.g, &c.cell, Vec(0.25, 0.5, 0.5), w));
  for (int i : {0, 3, 4, 7}) EXPECT_NEAR(w[i], 0.18697, 5e-6) << i;
  for (int i : {1, 2, 5, 6}) EXPECT_NEAR(w[i], 0.06303, 5e-6) << i;

  // On the face x = 0 (D = 0 there is replaced by 1e-6).
  EXPECT_TRUE(KxPolyhedronCellExtract::isPointInsideCell(c.g, &c.cell, Vec(0, 0.5, 0.5), w));
  for (int i : {0, 3, 4, 7}) EXPECT_NEAR(w[i], 0.25, 1e-6) << i;
  for (int i : {1, 2, 5, 6}) EXPECT_NEAR(w[i], 0.0, 1e-6) << i;

  // Within 1e-6 of node 5.
  EXPECT_TRUE(KxPolyhedronCellExtract::isPointInsideCell(c.g, &c.cell, Vec(1, 0, 1 - 5e-7), w));
  EXPECT_EQ(w, (std::vector<double>{0, 0, 0, 0, 0, 1, 0, 0}));
}

TEST(KxPolyhedronCellExtract, PointOutsideStopsAtTheFirstFacetBehindIt) {
  Cube c;
  std::vector<double> w(8);
  EXPECT_FALSE(KxPolyhedronCellExtract::isPointInsideCell(c.g, &c.cell, Vec(2, 0.5, 0.5), w));
  // Facet x = 1 (inward normal (-1,0,0)) ends the computation at node 1 with D = -1; the nodes
  // of the two z facets met before keep unscaled partial sums, some negative.
  EXPECT_EQ(w[1], -1.0);
  EXPECT_LT(w[5], 0.0);
  EXPECT_GT(w[0], 0.0);
}

TEST(KxPolyhedronCellExtract, DistancesAndNormals) {
  Cube c;
  EXPECT_DOUBLE_EQ(KxPolyhedronCellExtract::getShortestDistance(c.g, &c.cell), 1.0);
  EXPECT_DOUBLE_EQ(KxPolyhedronCellExtract::getLongestDistance(c.g, &c.cell), std::sqrt(3.0));
  EXPECT_EQ(KxPolyhedronCellExtract::getFacetNormal(0, c.g, &c.cell), Vec(0, 0, 1));
  EXPECT_EQ(KxPolyhedronCellExtract::getFacetNormal(3, c.g, &c.cell), Vec(-1, 0, 0));

  TestGeometry one({Vec(1, 1, 1)});
  TestVolumeCell single(idsOf(one), {});
  EXPECT_EQ(KxPolyhedronCellExtract::getLongestDistance(one, &single), 0.0);
  EXPECT_EQ(KxPolyhedronCellExtract::getShortestDistance(one, &single),
            std::numeric_limits<double>::max());
}

TEST(KxPolyhedronCellExtract, DegenerateFacetsAndCells) {
  // A facet of two nodes adds nothing: the weights equal those of the plain cube.
  Cube c;
  Facets facets = hexahedronFacets();
  facets.insert(facets.begin() + 1, {0, 6});
  TestVolumeCell withEdgeFacet(idsOf(c.g), facets);
  std::vector<double> w(8), wCube(8);
  const Vec p(0.3, 0.6, 0.45);
  EXPECT_TRUE(KxPolyhedronCellExtract::isPointInsideCell(c.g, &withEdgeFacet, p, w));
  KxPolyhedronCellExtract::getWeight(c.g, &c.cell, p, wCube);
  EXPECT_EQ(w, wCube);

  // No facets: all weights 0, so no normalisation and no containment.
  TestVolumeCell noFacets(idsOf(c.g), {});
  std::vector<double> wz(8, 42.0);
  EXPECT_FALSE(KxPolyhedronCellExtract::isPointInsideCell(c.g, &noFacets, p, wz));
  for (double x : wz) EXPECT_EQ(x, 0.0);

  // No nodes.
  TestVolumeCell empty({}, {});
  std::vector<double> none;
  EXPECT_FALSE(KxPolyhedronCellExtract::isPointInsideCell(c.g, &empty, p, none));
}

TEST(KxPolyhedronCellExtract, OutwardFacetsRejectInteriorPoints) {
  Cube c;
  Facets outward = hexahedronFacets();
  for (auto& f : outward) std::reverse(f.begin(), f.end());
  TestVolumeCell reversed(idsOf(c.g), outward);
  std::vector<double> w(8);
  EXPECT_FALSE(KxPolyhedronCellExtract::isPointInsideCell(c.g, &reversed, Vec(0.5, 0.5, 0.5), w));
  EXPECT_TRUE(KxPolyhedronCellExtract::isPointInsideCell(c.g, &reversed, Vec(1, 1, 1), w));
}

}  // namespace test_kx_polyhedron_cell_extract
