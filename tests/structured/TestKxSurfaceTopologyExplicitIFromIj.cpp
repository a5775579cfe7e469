// Surface topology view: implicit quadrangles of a structured surface by cell id.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "BlockMesh.h"
#include "structured/KxSurfaceTopologyExplicitIFromIj.h"

namespace test_kx_surface_topology_explicit_i_from_ij {

namespace {

using stubs::nodeIds;
using Ids = std::vector<std::size_t>;

TEST(KxSurfaceTopologyExplicitIFromIj, QuadranglesCountsAndDeadCells) {
  // 3 x 2 cells have 4 x 3 = 12 nodes. The dead cell (1, 1) has id 1 + 3 * 1 = 4.
  stubs::TopologyIj topo(3, 2);
  topo.deadFlag = true;
  topo.dead = {{1, 1}};
  KxSurfaceTopologyExplicitIFromIj view(topo);
  EXPECT_EQ(view.getNumCells(), 6u);
  EXPECT_EQ(view.getEndNodeId(), 12u);
  EXPECT_EQ(view.getBeginNodeId(), 0u);
  const KiSurfaceCell* cell = view.getCell(4);
  EXPECT_EQ(nodeIds(cell), (Ids{5, 6, 10, 9}));
  // Both overloads refill the same cell object, so the pointer from the first call now shows cell
  // (0, 0). A caller that needs two cells at once must copy the ids first.
  EXPECT_EQ(view.getCell(0, 0), cell);
  EXPECT_EQ(nodeIds(cell), (Ids{0, 1, 5, 4}));
  // Both faces give the application's dead flags.
  EXPECT_TRUE(view.isDead(4));
  EXPECT_TRUE(view.isDead(1, 1));
  EXPECT_FALSE(view.isDead(5));
  EXPECT_TRUE(view.hasDeadCells());
  EXPECT_EQ(view.getTimeStamp(), topo.stamp);

  // The counts are those of the last update.
  topo.ni = 4;
  topo.nj = 3;
  EXPECT_EQ(view.getNumCellsI(), 3u);
  EXPECT_EQ(view.getNumCells(), 6u);
  view.update();
  EXPECT_EQ(view.getNumCellsI(), 4u);
  EXPECT_EQ(view.getNumCellsJ(), 3u);
  // 4 x 3 cells have 5 x 4 = 20 nodes.
  EXPECT_EQ(view.getEndNodeId(), 20u);
  // In rows of 4, cell 5 is (1, 1) and starts at node 1 + 5 * 1 = 6.
  EXPECT_EQ(nodeIds(view.getCell(5)), (Ids{6, 7, 12, 11}));

  const KxSurfaceTopologyExplicitIFromIj copy(view);
  // The copy has the updated count, 4 * 3.
  EXPECT_EQ(copy.getNumCells(), 12u);
  const std::string dump = stubs::dump(static_cast<const KiTopology&>(view));
  EXPECT_EQ(dump.rfind("#Surface topology explicitI \n# num cells\n12\n", 0), 0u) << dump;
}

}  // namespace

}  // namespace test_kx_surface_topology_explicit_i_from_ij
