// Implicit quadrangles of structured surface topologies: ids, inside band, weights and dump.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <vector>

#include "CellTestUtil.h"
#include "gridlux/KiAbstractMethodError.h"
#include "gridlux/KxQuadrangleCellImplicit.h"

namespace test_kx_quadrangle_cell_implicit {

namespace {

using kernel_test::PointGeometry;

// Nodes run counter-clockwise from the origin, so ids 0 to 3 stand at (u, v) = (0,0), (1,0), (1,1)
// and (0,1).
PointGeometry unitSquare() {
  PointGeometry g;
  g.coords = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  return g;
}

}  // namespace

TEST(KxQuadrangleCellImplicit, InsideBandIsStrictAndIgnoresTheOffPlaneCoordinate) {
  const PointGeometry g = unitSquare();
  const KxQuadrangleCellImplicit cell(0, 1, 2, 3);
  std::vector<double> w(4, -5.0);
  // With u = 0.25 and v = 0.75 the weights are 0.75 * 0.25, 0.25 * 0.25, 0.25 * 0.75 and 0.75 *
  // 0.75. The height 5 has no effect on them.
  ASSERT_TRUE(cell.isPointInsideCell(g, KbVec3d(0.25, 0.75, 5), w));
  EXPECT_EQ(w, (std::vector<double>{0.1875, 0.0625, 0.1875, 0.5625}));
  std::vector<double> edge(4, -5.0);
  EXPECT_TRUE(cell.isPointInsideCell(g, KbVec3d(1.0, 0.5, 0), edge));
  EXPECT_EQ(cell.getIsoParametricCoord(g, KbVec3d(1.00001, 0.5, 0)).x, 1.00001);
  std::vector<double> untouched(4, -5.0);
  // The inverted u is exactly 1.00001, the band's limit, and a coordinate on the limit counts as
  // outside. A rejected point leaves the weight vector as it was.
  EXPECT_FALSE(cell.isPointInsideCell(g, KbVec3d(1.00001, 0.5, 0), untouched));
  EXPECT_FALSE(cell.isPointInsideCell(g, KbVec3d(0.5, -0.00001, 0), untouched));
  EXPECT_EQ(untouched, std::vector<double>(4, -5.0));
}

TEST(KxQuadrangleCellImplicit, WeightsReproduceALinearFieldOnATiltedParallelogram) {
  PointGeometry g;
  const KbVec3d o(1, 2, 3), a(2, 0.5, 1), b(-0.5, 1.5, 0.25);
  // The corners go round the parallelogram, which makes the map affine: p = o + a * u + b * v. A
  // linear field is then reproduced by the weights up to rounding.
  g.coords = {o, o + a, o + a + b, o + b};
  const KxQuadrangleCellImplicit cell(0, 1, 2, 3);
  auto field = [](const KbVec3d& p) { return 1.5 * p.x + 0.25 * p.y - p.z; };
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int trial = 0; trial < 40; ++trial) {
    const double u = unit(rng), v = unit(rng);
    const KbVec3d p = o + a * u + b * v;
    std::vector<double> w(4);
    cell.getWeight(g, p, w);
    double value = 0;
    // The index n serves both as weight position and as node id, which holds because the cell was
    // built with ids 0 to 3.
    for (std::size_t n = 0; n < 4; ++n) value += w[n] * field(g.getCoord(n));
    EXPECT_NEAR(value, field(p), 1e-9);
    std::vector<double> inside(4);
    EXPECT_TRUE(cell.isPointInsideCell(g, p, inside));
  }
}

TEST(KxQuadrangleCellImplicit, IdsDefaultsAndDump) {
  KxQuadrangleCellImplicit cell;
  // A default cell refers to node 0 four times, so ids must be set before it is used with a
  // geometry.
  for (std::size_t n = 0; n < 4; ++n) EXPECT_EQ(cell.getNodeIndex(n), 0u);
  cell.setNodeIds(4, 5, 6, 7);
  const KxQuadrangleCellImplicit copy(cell);
  EXPECT_EQ(copy.getNodeIndex(2), 6u);
  KxQuadrangleCellImplicit assigned;
  assigned = copy;
  EXPECT_EQ(assigned.getNodeIndex(3), 7u);
  EXPECT_EQ(cell.getNumNodes(), 4u);
  EXPECT_EQ(cell.getNumEdges(), 4u);
  // The overload without a geometry and point throws, while the three-argument form used above
  // does the inversion.
  EXPECT_THROW(cell.getIsoParametricCoord(0), KiAbstractMethodError);
  const PointGeometry g = unitSquare();
  EXPECT_EQ(cell.getRelativeSize(&g), 1.0);
  // The 9 shows that the call neither clears nor extends the vector: an implicit cell gives no
  // sub-triangles and returns 0.
  std::vector<std::size_t> tris{9};
  EXPECT_EQ(cell.getSubTriangleNodesIndex(tris), 0u);
  EXPECT_EQ(tris, std::vector<std::size_t>{9});
  std::ostringstream os;
  os << cell;
  EXPECT_EQ(os.str(), "KxQuadrangleCellImplicit (4,5,6,7)");
}

}  // namespace test_kx_quadrangle_cell_implicit
