// Interpolated geometry: one node per cut edge, exact level crossing, copies that own their edges.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "TessellationFixtures.h"
#include "results/KeInterpolatedGeometryI.h"

namespace test_ke_interpolated_geometry_i {

using namespace tess_test;

namespace {

// A unit cube's corners, with a linear field f = x + 2y + 4z - 1.
Geometry cubeCorners() {
  // Corner i becomes node i, so an edge's two ids index coordinates and field values alike.
  std::vector<Vec> c;
  for (std::size_t i = 0; i < 8; ++i) c.push_back(HexCell::kIso[i]);
  return Geometry(c);
}

// At the corners this gives whole numbers from -1 to 6, so no corner lies on the level 0.5 and a
// cut edge has its ends strictly on either side.
double field(const Vec& p) { return p.x + 2 * p.y + 4 * p.z - 1; }

}  // namespace

TEST(KeInterpolatedGeometryI, OneNodePerEdgeInOrderOfFirstUse) {
  KeInterpolatedGeometryI g(90001);
  // An edge is the same in either direction, and a repeat returns the number it got first.
  EXPECT_EQ(g.addEdge(3, 7), 0u);
  EXPECT_EQ(g.addEdge(7, 3), 0u);
  EXPECT_EQ(g.addEdge(1, 2), 1u);
  EXPECT_EQ(g.addEdge(3, 7), 0u);
  EXPECT_EQ(g.addEdge(9, 3), 2u);
  ASSERT_EQ(g.getNumEdges(), 3u);
  // The edge was added as (9, 3) but is stored with the smaller id first.
  EXPECT_EQ(g.getEdge(2).id0, 3u);
  EXPECT_EQ(g.getEdge(2).id1, 9u);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(g.getEdge(k).nodeIndex, k);
  // Many edges: the pool grows and records keep their place.
  for (std::size_t i = 0; i < 20000; ++i) g.addEdge(100 + i, 101 + i);
  // The loop's edges are distinct and none was added before, so they follow the first three: 3 +
  // 20000.
  EXPECT_EQ(g.getNumEdges(), 20003u);
  EXPECT_EQ(g.addEdge(7, 3), 0u);
  // Edge (5100, 5101) came from i = 5000, so its number is 3 + 5000.
  EXPECT_EQ(g.addEdge(5101, 5100), 5003u);
}

TEST(KeInterpolatedGeometryI, LinearFieldNodesLieExactlyOnTheLevel) {
  const Geometry cube = cubeCorners();
  std::vector<double> values;
  for (const Vec& p : cube.coords) values.push_back(field(p));
  DataSet<double> f(values, KiDataSet::PER_NODE);
  KeInterpolatedGeometryI g(100);
  // Every cube edge whose ends straddle the level 0.5, added in both directions.
  const std::size_t edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                    {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  std::size_t cut = 0;
  for (const auto& e : edges) {
    if ((values[e[0]] < 0.5) != (values[e[1]] < 0.5)) {
      g.addEdge(e[1], e[0]);
      g.addEdge(e[0], e[1]);
      ++cut;
    }
  }
  ASSERT_EQ(g.getNumEdges(), cut);
  // Factors come first, since computeCoords places the nodes by them. On an edge from (0, 0, 0)
  // with value -1 to (0, 0, 1) with value 3 the factor is 1.5 / 4 = 0.375, and the field at z =
  // 0.375 is 0.5 again.
  g.computeEdgeFactors(0.5, f);
  const std::size_t stamp = g.getTimeStamp();
  g.computeCoords(cube);
  EXPECT_GT(g.getTimeStamp(), stamp);
  ASSERT_EQ(g.getSize(), cut);
  for (std::size_t k = 0; k < cut; ++k) EXPECT_NEAR(field(g.getCoord(k)), 0.5, 1e-14);

  KeXtractedScalarSetI<double> carried("f", KiDataSet::PER_NODE);
  // Carrying the field that made the cut must return the level itself at each node.
  g.interpolateDataSet(f, carried);
  ASSERT_EQ(carried.getSize(), cut);
  for (std::size_t k = 0; k < cut; ++k) EXPECT_NEAR(carried.get(k), 0.5, 1e-14);

  std::vector<Vec> vectors;
  for (const Vec& p : cube.coords) vectors.push_back(p * 2.0);
  DataSet<Vec> v(vectors, KiDataSet::PER_NODE);
  KeXtractedVec3SetI<Vec> carriedVectors("v", KiDataSet::PER_NODE);
  g.interpolateDataSet(v, carriedVectors);
  for (std::size_t k = 0; k < cut; ++k) {
    // The vectors are twice the corner positions, so linear interpolation must give twice the node
    // position.
    const Vec d = carriedVectors.get(k) - g.getCoord(k) * 2.0;
    EXPECT_NEAR(d.length(), 0.0, 1e-14);
  }
}

TEST(KeInterpolatedGeometryI, FactorsMeasureFromTheSmallerId) {
  // The first three points are there so that ids 3 and 4 fall on x = 10 and x = 20.
  Geometry line({Vec(0, 0, 0), Vec(0, 0, 0), Vec(0, 0, 0), Vec(10, 0, 0), Vec(20, 0, 0)});
  KeInterpolatedGeometryI g(10);
  g.addEdge(4, 3);
  // The edge was added as (4, 3), yet factor 0 lands on node 3 and factor 1 on node 4.
  g.setEdgeFactors(0.0);
  g.computeCoords(line);
  EXPECT_EQ(g.getCoord(0), Vec(10, 0, 0));
  g.setEdgeFactors(1.0);
  g.computeCoords(line);
  EXPECT_EQ(g.getCoord(0), Vec(20, 0, 0));
  // Equal end values leave a defined factor instead of a division by zero.
  DataSet<double> flat({0, 0, 0, 1, 1}, KiDataSet::PER_NODE);
  // Nodes 3 and 4 both hold 1, which is also the level, so the plain quotient would be 0 / 0.
  g.computeEdgeFactors(1.0, flat);
  EXPECT_EQ(g.getEdgeFactor(0), 0.0);
}

TEST(KeInterpolatedGeometryI, EmptyGeometry) {
  KeInterpolatedGeometryI g(90001);
  const std::size_t stamp = g.getTimeStamp();
  // With no edges there is nothing to compute, and the time stamp stays as it was.
  g.computeCoords(Geometry());
  EXPECT_EQ(g.getTimeStamp(), stamp);
  // The empty box is inverted, the minimum above the maximum.
  EXPECT_EQ(g.getMin(), Vec(DBL_MAX, DBL_MAX, DBL_MAX));
  EXPECT_EQ(g.getMax(), Vec(-DBL_MAX, -DBL_MAX, -DBL_MAX));
  DataSet<double> f({}, KiDataSet::PER_NODE);
  KeXtractedScalarSetI<double> out("f", KiDataSet::PER_NODE);
  g.interpolateDataSet(f, out);
  EXPECT_EQ(out.getSize(), 0u);
}

TEST(KeInterpolatedGeometryI, CopyOwnsItsEdgesAndResetEmpties) {
  const Geometry cube = cubeCorners();
  auto source = std::make_unique<KeInterpolatedGeometryI>(100);
  source->addEdge(0, 1);
  source->addEdge(6, 2);
  source->setEdgeFactors(0.5);
  source->computeCoords(cube);
  KeInterpolatedGeometryI copy(*source);
  EXPECT_EQ(copy.getTimeStamp(), source->getTimeStamp());
  // Destroying the source before the checks would expose a copy that still pointed into its
  // storage.
  source.reset();
  ASSERT_EQ(copy.getNumEdges(), 2u);
  // Halfway along the edge from corner 2 at (1, 1, 0) to corner 6 at (1, 1, 1).
  EXPECT_EQ(copy.getCoord(1), Vec(1, 1, 0.5));
  EXPECT_EQ(copy.getEdge(1).id0, 2u);
  EXPECT_EQ(copy.getEdgeFactor(1), 0.5);
  EXPECT_EQ(copy.addEdge(1, 0), 0u);  // the copy still finds its edges
  EXPECT_EQ(copy.addEdge(3, 0), 2u);

  const std::size_t stamp = copy.getTimeStamp();
  copy.reset(10);
  EXPECT_GT(copy.getTimeStamp(), stamp);
  EXPECT_EQ(copy.getNumEdges(), 0u);
  EXPECT_EQ(copy.getSize(), 0u);
  // This edge had number 1 before the reset; numbering starts again at 0.
  EXPECT_EQ(copy.addEdge(2, 6), 0u);
}

// Edges numbered by the caller (as the parallel isosurface does) behave like inserted ones:
// later insertions find them and number new edges after them, and a copy keeps them. Factors,
// coordinates and carried values over many nodes are bit for bit those of the serial loops.
TEST(KeInterpolatedGeometryI, AssignedEdgesAndParallelLoops) {
  // A chain: edge k joins points k and k + 1, so n edges need n + 1 points and values.
  const std::size_t n = 30000;
  std::vector<Vec> points;
  for (std::size_t i = 0; i <= n; ++i) {
    const auto t = static_cast<double>(i);
    points.emplace_back(0.001 * t, std::sin(0.01 * t), 1.0);
  }
  const Geometry line(points);
  KeXtractedScalarSetI<double> values("f", KiDataSet::PER_NODE);
  values.resize(n + 1);
  for (std::size_t i = 0; i <= n; ++i) values.set(i, std::cos(0.37 * static_cast<double>(i)));

  KeInterpolatedGeometryI inserted(90001);
  KeInterpolatedGeometryI assigned(90001);
  inserted.addEdge(5, 9);  // dropped by assignEdges
  assigned.addEdge(5, 9);
  inserted.reset(10);
  // assignEdges sets the number of edges, and the setEdge calls below fill each slot by its index.
  assigned.assignEdges(n);
  for (std::size_t k = 0; k < n; ++k) {
    // The inserted edges are given larger id first, the assigned ones smaller id first. Both
    // measure factors from the smaller id, so the results can be compared.
    inserted.addEdge(k + 1, k);
    assigned.setEdge(k, k, k + 1);
  }
  inserted.computeEdgeFactors(0.1, values, false);
  assigned.computeEdgeFactors(0.1, values, true);
  inserted.computeCoords(line, false);
  assigned.computeCoords(line, true);
  ASSERT_EQ(assigned.getNumEdges(), n);
  ASSERT_EQ(assigned.getSize(), n);
  for (std::size_t k = 0; k < n; ++k) {
    ASSERT_EQ(assigned.getEdge(k).nodeIndex, k);
    // Compared with exact equality, not a tolerance, because the parallel loop must not change a
    // single bit.
    ASSERT_EQ(assigned.getEdgeFactor(k), inserted.getEdgeFactor(k)) << k;
    ASSERT_EQ(assigned.getCoord(k), inserted.getCoord(k)) << k;
  }
  KeXtractedScalarSetI<double> serialValues("v", KiDataSet::PER_NODE);
  KeXtractedScalarSetI<double> parallelValues("v", KiDataSet::PER_NODE);
  inserted.interpolateDataSet(values, serialValues, false);
  assigned.interpolateDataSet(values, parallelValues, true);
  for (std::size_t k = 0; k < n; ++k) ASSERT_EQ(parallelValues.get(k), serialValues.get(k)) << k;

  const KeInterpolatedGeometryI copy(assigned);
  EXPECT_EQ(copy.getEdge(n - 1).id1, n);
  // Edge n - 1 was never passed to addEdge, yet it is found, even with its ends swapped.
  EXPECT_EQ(assigned.addEdge(n, n - 1), n - 1);
  // Points 0 and n are not neighbours in the chain, so this edge is new and takes the next number.
  EXPECT_EQ(assigned.addEdge(0, n), n);
  EXPECT_EQ(assigned.getEdgeFactor(7), inserted.getEdgeFactor(7));
  assigned.reset(10);
  EXPECT_EQ(assigned.addEdge(2, 6), 0u);
}

}  // namespace test_ke_interpolated_geometry_i
