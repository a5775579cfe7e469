// Sub-tetrahedron cell: case ids, facets, reloading, and geometry through the tetrahedron kernel.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "../cells/CellTestUtil.h"
#include "gridlux/KiAbstractMethodError.h"
#include "gridlux/KxTetrahedronCellExtract.h"
#include "isovalue/KxSubTetrahedronCell.h"

namespace test_kx_sub_tetrahedron_cell {

using kernel_test::PointGeometry;

// Flags are looked up at the stored id minus the offset, and each flagged node sets the bit of its
// local position: nodes 0 and 2 give 1 + 4 = 5. With all four or none flagged nothing is cut, so
// both give case 0 instead of 15 for the full set.
TEST(KxSubTetrahedronCell, MarchingCaseFromStoredIds) {
  KxSubTetrahedronCell cell(0, 1, 2, 3);
  std::vector<bool> flags{true, false, true, false};
  EXPECT_EQ(cell.getMarchingCaseId(flags, 0), 5);
  std::vector<bool> all(4, true), none(4, false);
  EXPECT_EQ(cell.getMarchingCaseId(all, 0), 0);
  EXPECT_EQ(cell.getMarchingCaseId(none, 0), 0);
  // Mesh ids with an offset: bit n follows stored id n, not the id's rank.
  cell.setNodeIds(27, 25, 26, 24);
  std::vector<bool> byId{false, false, false, true};  // only id 27 flagged
  // Id 27 less the offset 24 reads flag 3, and 27 is stored at position 0, so the case is bit 0,
  // that is 1.
  EXPECT_EQ(cell.getMarchingCaseId(byId, 24), 1);

  std::vector<std::pair<std::size_t, std::size_t>> fromCell, fromKernel;
  cell.getIsosurfTopology(3, fromCell);
  KxTetrahedronCellExtract::getIsosurfTopology(3, fromKernel);
  EXPECT_EQ(fromCell, fromKernel);
  // Case 3 puts nodes 0 and 1 on one side and 2 and 3 on the other, so four edges are crossed, one
  // entry for each.
  EXPECT_EQ(fromCell.size(), 4u);
}

TEST(KxSubTetrahedronCell, ReloadedIdsComeBackUnchanged) {
  KxSubTetrahedronCell cell;
  cell.setNodeIds(3, 0, 2, 1);
  const std::size_t loaded[4] = {3, 0, 2, 1};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(cell.getNodeIndex(i), loaded[i]);
  cell.setNodeId(2, 7);
  EXPECT_EQ(cell.getNodeIndex(2), 7u);
  std::vector<std::size_t> nodes{99};
  // After setNodeId the ids are 3, 0, 7, 1. Facet 3 takes local nodes 1, 3, 2, which is the facet
  // opposite local node 0, and appends them behind the 99 already there.
  EXPECT_EQ(cell.appendNodesIndexOfFacet(3, nodes), 3u);
  EXPECT_EQ(nodes, (std::vector<std::size_t>{99, 0, 1, 7}));
  // A facet number past the last one returns 0 and leaves the vector as it was.
  EXPECT_EQ(cell.appendNodesIndexOfFacet(4, nodes), 0u);
  EXPECT_EQ(nodes.size(), 4u);
  EXPECT_EQ(cell.getNumNodes(), 4u);
  EXPECT_EQ(cell.getNumEdges(), 6u);
  EXPECT_EQ(cell.getNumFacets(), 4u);
  EXPECT_THROW(cell.getIsoParametricCoord(0), KiAbstractMethodError);
}

TEST(KxSubTetrahedronCell, FacetsFaceInwardsAndWeightsReproduceALinearField) {
  PointGeometry g;
  g.coords = {{1, 0, 0}, {0.2, 0.1, 0}, {3, 2, 1}, {0, 0, 0}, {1.5, -1, 2}};
  const KxSubTetrahedronCell cell(2, 1, 0, 4);  // any four ids of the geometry, positively turned
  const KbVec3d centre = cell.getCenter(g);
  const KbVec3d x0 = g.getCoord(2);
  // The facet check below holds for positive orientation only, so it is asserted first; these four
  // points give a triple product of 4.35.
  ASSERT_GT((g.getCoord(1) - x0).cross(g.getCoord(0) - x0).dot(g.getCoord(4) - x0), 0.0);
  for (std::size_t f = 0; f < 4; ++f) {
    std::vector<std::size_t> ids;
    ASSERT_EQ(cell.appendNodesIndexOfFacet(f, ids), 3u);
    const KbVec3d a = g.getCoord(ids[0]);
    const KbVec3d normal = (g.getCoord(ids[1]) - a).cross(g.getCoord(ids[2]) - a);
    // For a positively oriented tetrahedron the right-hand normal of every facet points inwards.
    EXPECT_GT(normal.dot(centre - a), 0.0) << "facet " << f;
  }
  auto field = [](const KbVec3d& p) { return -2.0 * p.x + 4.0 * p.y + 0.5 * p.z + 1.0; };
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int trial = 0; trial < 40; ++trial) {
    double b[4], s = 0;
    // Dividing the four draws by their sum makes them barycentric weights that add up to 1, so p
    // lies inside the cell and the weights expected from the cell are known in advance.
    for (double& x : b) s += (x = unit(rng));
    KbVec3d p;
    for (std::size_t n = 0; n < 4; ++n) p += g.getCoord(cell.getNodeIndex(n)) * (b[n] / s);
    std::vector<double> w(4), inside(4);
    cell.getWeight(g, p, w);
    EXPECT_TRUE(cell.isPointInsideCell(g, p, inside));
    double value = 0;
    for (std::size_t n = 0; n < 4; ++n) {
      EXPECT_NEAR(w[n], b[n] / s, 1e-12);
      EXPECT_NEAR(inside[n], w[n], 1e-12);
      value += w[n] * field(g.getCoord(cell.getNodeIndex(n)));
    }
    EXPECT_NEAR(value, field(p), 1e-9);
  }
  EXPECT_DOUBLE_EQ(cell.getRelativeSize(&g),
                   KxTetrahedronCellExtract::getLongestEdgeLength(g, &cell));
  // Without a geometry there are no edges to measure, and the size falls back to 1.
  EXPECT_EQ(cell.getRelativeSize(nullptr), 1.0);
  std::vector<double> w(4);
  cell.getWeight(KbVec3d(0.25, 0.25, 0.25), w);
  // The overload without a geometry takes reference coordinates; at (0.25, 0.25, 0.25) the
  // remaining weight is 1 - 0.75 = 0.25, exact in binary, so the comparison needs no tolerance.
  EXPECT_EQ(w, std::vector<double>(4, 0.25));
}

}  // namespace test_kx_sub_tetrahedron_cell
