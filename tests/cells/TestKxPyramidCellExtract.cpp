// Pyramid kernel: golden values, the two-halves inside test, its mend and its reentrancy.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>

#include "CellTestUtil.h"
#include "gridlux/KxHalfPyramidCell.h"
#include "gridlux/KxPyramidCellExtract.h"

namespace test_kx_pyramid_cell_extract {

using namespace kernel_test;

namespace {
// Prefill for weight vectors: an entry that still reads 42 after a call was not written by the
// kernel.
constexpr double kUntouched = 42.0;
}

// The inner point has coordinates u = v = w = 0.5, so each base weight is 0.5 * 0.5 * (1 - 0.5) =
// 0.125 and the apex takes w = 0.5; together they sum to 1.
TEST(KxPyramidCellExtract, UnitPyramidGoldenValues) {
  TestGeometry g(unitPyramid());
  TestVolumeCell cell(idsOf(g), pyramidFacets());
  EXPECT_EQ(KxPyramidCellExtract::getIsoParametricCoord(g, &cell, Vec(0.5, 0.5, 0.5)),
            Vec(0.5, 0.5, 0.5));
  std::vector<double> w(5);
  EXPECT_TRUE(KxPyramidCellExtract::isPointInsideCell(g, &cell, Vec(0.5, 0.5, 0.5), w));
  EXPECT_EQ(w, (std::vector<double>{0.125, 0.125, 0.125, 0.125, 0.5}));

  // Exactly at the apex: no Newton iteration.
  EXPECT_EQ(KxPyramidCellExtract::getIsoParametricCoord(g, &cell, Vec(0.5, 0.5, 1)), Vec(0, 0, 1));
  // At w = 1 the base weights vanish whatever u and v are, so all the weight falls on the apex and
  // the comparison can be exact.
  EXPECT_TRUE(KxPyramidCellExtract::isPointInsideCell(g, &cell, Vec(0.5, 0.5, 1), w));
  EXPECT_EQ(w, (std::vector<double>{0, 0, 0, 0, 1}));
}

// The base diagonal 0-2 and the apex span the plane x = y, which splits the unit pyramid into the
// halves (0,1,2,4) and (0,2,3,4). The point p has y = 0.7 > x = 0.2, so it lies on node 3's side.
TEST(KxPyramidCellExtract, InsideTestUsesBothHalves) {
  TestGeometry g(unitPyramid());
  TestVolumeCell cell(idsOf(g), pyramidFacets());
  // In the half (0,2,3,4) only: the pyramid weights replace the halves' weights.
  const Vec p(0.2, 0.7, 0.2);
  std::vector<double> w(5, kUntouched);
  EXPECT_TRUE(KxPyramidCellExtract::isPointInsideCell(g, &cell, p, w));
  const Vec back = interpolate(unitPyramid(), w);
  // The weights come from an iterative inversion, so the point is rebuilt to 1e-5 and not bit for
  // bit.
  EXPECT_NEAR((back - p).length(), 0.0, 1e-5);
  EXPECT_GT(w[1], 0.0);  // a tetrahedron weight would be 0 on the missing node 1

  // Outside: entries 0..3 are the second half's weights for its nodes 0, 2, 3, 4; entry 4 stays.
  const Vec out(0.5, 0.5, 1.5);
  std::vector<double> wo(5, kUntouched);
  EXPECT_FALSE(KxPyramidCellExtract::isPointInsideCell(g, &cell, out, wo));
  std::vector<double> half(4);
  KxHalfPyramidCell second;
  // The order must match the one the kernel uses for its second half, since the weights are
  // compared by position. Here they are -0.25, -0.25, 0 and 1.5, so after a false result wo[3]
  // belongs to the apex and not to node 3.
  second.setNodeIds(g.id(0), g.id(2), g.id(3), g.id(4));
  second.getWeight(g, out, half);
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(wo[i], half[i]);
  EXPECT_EQ(wo[4], kUntouched);
}

// A pyramid whose Jacobian is exactly singular at the Newton start, though both halves are sound:
// the apex lies in the tangent plane of the twisted base at its centre.
TEST(KxPyramidCellExtract, FailedInversionInsideAHalfGivesTheHalfWeights) {
  // At u = v = 0.5 the base centre is (0.5, 0.5, 0.25) and its tangents are (1, 0, 0.5) and (0, 1,
  // 0.5). The apex minus that centre is again (1, 0, 0.5), equal to the first tangent, so the
  // determinant is exactly 0.
  const std::vector<Vec> nodes{{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 0}, {1.5, 0.5, 0.75}};
  TestGeometry g(nodes);
  TestVolumeCell cell(idsOf(g), pyramidFacets());
  const Vec p = (nodes[0] + nodes[1] + nodes[2] + nodes[4]) / 4.0;  // centre of half (0,1,2,4)
  // A precondition of the test: were the inversion to succeed, the pyramid's own weights would be
  // returned and the fallback below would not be exercised.
  ASSERT_EQ(KxPyramidCellExtract::getIsoParametricCoord(g, &cell, p), Vec(-1, -1, -1));
  std::vector<double> w(5, kUntouched);
  EXPECT_TRUE(KxPyramidCellExtract::isPointInsideCell(g, &cell, p, w));
  // The half's four weights are moved to the pyramid's node positions, and the node it lacks gets
  // an explicit 0 in place of the prefilled 42.
  EXPECT_EQ(w, (std::vector<double>{0.25, 0.25, 0.25, 0.0, 0.25}));
  EXPECT_NEAR((interpolate(nodes, w) - p).length(), 0.0, 1e-15);

  // The same through the second half, which lacks node 1.
  const Vec q = (nodes[0] + nodes[2] + nodes[3] + nodes[4]) / 4.0;
  ASSERT_EQ(KxPyramidCellExtract::getIsoParametricCoord(g, &cell, q), Vec(-1, -1, -1));
  // w still holds 0.25 at entry 1 from the first half, so the 0 expected there shows that the
  // entry is written again.
  EXPECT_TRUE(KxPyramidCellExtract::isPointInsideCell(g, &cell, q, w));
  EXPECT_EQ(w, (std::vector<double>{0.25, 0.0, 0.25, 0.25, 0.25}));
}

// With all nodes at one point neither half can be inverted, so there are no usable half weights to
// fall back on and the answer is outside.
TEST(KxPyramidCellExtract, CollapsedPyramidIsOutside) {
  TestGeometry g(std::vector<Vec>(5, Vec(1, 1, 1)));
  TestVolumeCell cell(idsOf(g), pyramidFacets());
  const Vec p(0.2, 0.3, 0.4);
  EXPECT_EQ(KxPyramidCellExtract::getIsoParametricCoord(g, &cell, p), Vec(-1, -1, -1));
  std::vector<double> w(5, kUntouched);
  // The failure value (-1, -1, -1) put through the tetrahedron weights gives 1 + 1 + 1 + 1 = 4 for
  // the first node and -1 for the other three.
  EXPECT_FALSE(KxPyramidCellExtract::isPointInsideCell(g, &cell, p, w));
  // The second half's failure weights; the apex entry is not written.
  EXPECT_EQ(w, (std::vector<double>{4, -1, -1, -1, kUntouched}));
}

// The base has area 1 and the height is 1, hence the volume 1/3. A slanted edge spans (0.5, 0.5,
// 1) and has length sqrt(1.5), about 1.22, so the base edges of length 1 are the shortest.
TEST(KxPyramidCellExtract, SizesOfTheUnitPyramid) {
  TestGeometry g(unitPyramid());
  TestVolumeCell cell(idsOf(g), pyramidFacets());
  EXPECT_DOUBLE_EQ(KxPyramidCellExtract::getVolume(g, &cell), 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(KxPyramidCellExtract::getLongestEdgeLength(g, &cell), std::sqrt(1.5));
  EXPECT_DOUBLE_EQ(KxPyramidCellExtract::getShortestEdgeLength(g, &cell), 1.0);
}

TEST(KxPyramidCellExtract, ConcurrentInsideTestsMatchSerialOnes) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> d(-0.3, 1.3);
  std::vector<std::vector<Vec>> cells;
  std::vector<Vec> points;
  // Two differently distorted cells are used so that any state mixed between the threads would
  // change the results.
  for (int i = 0; i < 2; ++i) cells.push_back(perturbed(unitPyramid(), 0.2, rng));
  for (int i = 0; i < 2000; ++i) points.emplace_back(d(rng), d(rng), d(rng));

  // Each run builds its own geometry, cell and weight vector and only reads the captured cells and
  // points, so the two threads share nothing writable except what the kernel itself might keep.
  auto run = [&](int c, std::vector<int>& inside, std::vector<double>& weights) {
    TestGeometry g(cells[c]);
    TestVolumeCell cell(idsOf(g), pyramidFacets());
    std::vector<double> w(5);
    for (const Vec& p : points) {
      // An outside result can leave entries unwritten, so clearing keeps the previous point's
      // weights out of this point's record.
      std::fill(w.begin(), w.end(), 0.0);
      inside.push_back(KxPyramidCellExtract::isPointInsideCell(g, &cell, p, w));
      weights.insert(weights.end(), w.begin(), w.end());
    }
  };
  std::vector<int> serialIn[2], parallelIn[2];
  std::vector<double> serialW[2], parallelW[2];
  run(0, serialIn[0], serialW[0]);
  run(1, serialIn[1], serialW[1]);
  std::thread t0([&] { run(0, parallelIn[0], parallelW[0]); });
  std::thread t1([&] { run(1, parallelIn[1], parallelW[1]); });
  // Both threads must have finished before their result vectors are read.
  t0.join();
  t1.join();
  for (int c = 0; c < 2; ++c) {
    EXPECT_EQ(serialIn[c], parallelIn[c]);
    // Compared exactly: the same inputs must give the same bits whether or not another inversion
    // runs at the same time.
    EXPECT_EQ(serialW[c], parallelW[c]);
  }
}

TEST(KxHalfPyramidCell, PresentsFourIdsAsATetrahedron) {
  TestGeometry g(unitPyramid());
  KxHalfPyramidCell half;
  half.setNodeIds(g.id(0), g.id(1), g.id(2), g.id(4));
  EXPECT_EQ(half.getNumNodes(), 4u);
  EXPECT_EQ(half.getNumEdges(), 6u);
  EXPECT_EQ(half.getNumFacets(), 4u);
  EXPECT_EQ(half.getNodeIndex(3), g.id(4));
  std::vector<std::size_t> facet;
  // The half reports four facets but lists no nodes for them: the call returns 0 and leaves the
  // vector empty.
  EXPECT_EQ(half.appendNodesIndexOfFacet(0, facet), 0u);
  EXPECT_TRUE(facet.empty());
  const KxHalfPyramidCell copy(half);
  std::vector<double> w(4);
  // The point has x > y, so it is in this half, with weights 0.3, 0.3, 0.2 and 0.2. The copy needs
  // only the ids, as the geometry is passed in on each call.
  EXPECT_TRUE(copy.isPointInsideCell(g, Vec(0.6, 0.3, 0.2), w));
  KxHalfPyramidCell assigned;
  assigned = half;
  EXPECT_EQ(assigned.getNodeIndex(1), g.id(1));
}

}  // namespace test_kx_pyramid_cell_extract
