// The hexahedra of a curvilinear grid one cell at a time, against the grid's node-id views.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <mutex>
#include <tuple>
#include <vector>

#include "BlockMesh.h"
#include "structured/KxCurvilinearCellCorners.h"
#include "structured/KxGeometryIFromIjk.h"
#include "structured/KxVolumeTopologyExplicitIjk.h"

namespace test_kx_curvilinear_cell_corners {

namespace {

using Node = std::tuple<std::size_t, std::size_t, std::size_t>;

// The inside test of every cell of a bent grid at points inside, on and outside it gives the same
// answer, weights and node reads (the same nodes in the same order) as through the node ids of
// KxImplicitHexahedra over KxGeometryIFromIjk; the box and stamp are the grid's.
TEST(KxCurvilinearCellCorners, InsideTestsReadTheNodesOfTheNodeIdViews) {
  const std::size_t ni = 3, nj = 2, nk = 2;
  std::vector<Node> reads;
  std::mutex readsLock;
  app::GeometryIjk grid([&](std::size_t i, std::size_t j, std::size_t k) {
    const std::lock_guard<std::mutex> guard(readsLock);
    reads.emplace_back(i, j, k);
    return app::bentNode(i, j, k);
  });
  const stubs::TopologyIjk topology(ni, nj, nk);
  const KxImplicitHexahedra ids(topology);
  const KxGeometryIFromIjk nodes(grid, ni, nj, nk);
  const KxCurvilinearCellCorners corners(grid);
  // Iso-parametric points: the centre, a corner, a face and two outside the cell.
  const double probes[][3] = {
      {0.5, 0.5, 0.5}, {0.0, 0.0, 0.0}, {1.0, 0.25, 0.75}, {1.5, 0.5, 0.5}, {0.5, -0.2, 1.1}};
  std::size_t inside = 0, outside = 0;
  for (std::size_t k = 0; k < nk; ++k) {
    for (std::size_t j = 0; j < nj; ++j) {
      for (std::size_t i = 0; i < ni; ++i) {
        for (const auto& u : probes) {
          // A point of the cell's trilinear map, from its nodes read directly.
          const KbVec3d p0 = app::bentNode(i, j, k), p1 = app::bentNode(i + 1, j + 1, k + 1);
          const KbVec3d point(p0.x + u[0] * (p1.x - p0.x), p0.y + u[1] * (p1.y - p0.y),
                              p0.z + u[2] * (p1.z - p0.z));
          std::vector<double> expectedWeights(8, -1.0), weights(8, -1.0);
          reads.clear();
          const bool expected =
              ids.getCell(i, j, k)->isPointInsideCell(nodes, point, expectedWeights);
          const std::vector<Node> expectedReads = reads;
          reads.clear();
          const bool found = corners.getCell(i, j, k)->isPointInsideCell(corners, point, weights);
          SCOPED_TRACE(testing::Message()
                       << "cell " << i << " " << j << " " << k << " at " << point);
          EXPECT_EQ(found, expected);
          ++(found ? inside : outside);
          EXPECT_EQ(reads, expectedReads);
          EXPECT_EQ(std::memcmp(weights.data(), expectedWeights.data(), 8 * sizeof(double)), 0);
        }
      }
    }
  }
  EXPECT_GE(inside, 2 * ni * nj * nk);
  EXPECT_GT(outside, 2 * ni * nj * nk);
  EXPECT_EQ(corners.getMin(), grid.min);
  EXPECT_EQ(corners.getMax(), grid.max);
  EXPECT_EQ(corners.getTimeStamp(), grid.stamp);
}

}  // namespace

}  // namespace test_kx_curvilinear_cell_corners
