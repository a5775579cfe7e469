// Volume topology views: implicit, hexahedron-ijk and unstructured-ijk cells by (i, j, k) and by
// id.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "BlockMesh.h"
#include "UnitCubeMesh.h"
#include "structured/KxVolumeTopologyExplicitIFromIjk.h"
#include "structured/KxVolumeTopologyExplicitIjk.h"

namespace test_kx_volume_topology_explicit_i_from_ijk {

namespace {

using stubs::nodeIds;
using Ids = std::vector<std::size_t>;

// In a 2 x 3 x 4 grid a row has 3 nodes and a layer 3 * 4 = 12, so cell (1, 2, 3) starts at node 1
// + 3 * (2 + 4 * 3) = 43. The last four corners are the first four plus 12, and the node range
// ends at 3 * 4 * 5 = 60.
TEST(KxVolumeTopologyExplicitIjk, ImplicitCornersAndNodeRange) {
  stubs::TopologyIjk topo(2, 3, 4);
  KxVolumeTopologyExplicitIjk view(topo);
  const KiVolumeCell* cell = view.getCell(1, 2, 3);
  EXPECT_EQ(nodeIds(cell), (Ids{43, 44, 47, 46, 55, 56, 59, 58}));
  EXPECT_EQ(Ids(view.getLastNodeIds(), view.getLastNodeIds() + 8), nodeIds(cell));
  EXPECT_EQ(view.getEndNodeId(), 60u);
  EXPECT_EQ(view.getBeginNodeId(), 0u);
  // One shared cell object, refilled by every call.
  EXPECT_EQ(view.getCell(0, 0, 0), cell);
  EXPECT_EQ(nodeIds(cell), (Ids{0, 1, 4, 3, 12, 13, 16, 15}));
  // Counts are asked live.
  topo.ni = 3;
  EXPECT_EQ(view.getNumCellsI(), 3u);
  EXPECT_EQ(view.getEndNodeId(), 80u);
  // The copy is asked without any getCell of its own, so it must report the ids of the last cell
  // fetched through the original.
  const KxVolumeTopologyExplicitIjk copy(view);
  EXPECT_EQ(Ids(copy.getLastNodeIds(), copy.getLastNodeIds() + 8), nodeIds(cell));
}

// The I view numbers cells and nodes like the application's own hexahedral lattice.
TEST(KxVolumeTopologyExplicitIFromIjk, MatchesTheUnitCubeLattice) {
  const std::size_t n = 3;
  auto mesh = app::makeHexMesh(n);
  stubs::TopologyIjk topo(n, n, n);
  KxVolumeTopologyExplicitIFromIjk view(topo);
  ASSERT_EQ(view.getNumCells(), mesh->topology.getNumCells());
  EXPECT_EQ(view.getEndNodeId(), mesh->topology.getEndNodeId());
  for (std::size_t c = 0; c < view.getNumCells(); ++c)
    EXPECT_EQ(nodeIds(view.getCell(c)), nodeIds(mesh->topology.getCell(c))) << c;
}

TEST(KxVolumeTopologyExplicitIFromIjk, IdsStridesDeadCellsAndUpdate) {
  stubs::TopologyIjk topo(2, 3, 4);
  topo.deadFlag = true;
  // Cell (1, 2, 3) has id 1 + 2 * (2 + 3 * 3) = 23, so both isDead overloads must agree on it.
  topo.dead = {{1, 2, 3}};
  KxVolumeTopologyExplicitIFromIjk view(topo);
  EXPECT_EQ(view.getNumCells(), 24u);
  EXPECT_EQ(nodeIds(view.getCell(23)), (Ids{43, 44, 47, 46, 55, 56, 59, 58}));
  EXPECT_TRUE(view.hasDeadCells());
  EXPECT_TRUE(view.isDead(23));
  EXPECT_TRUE(view.isDead(1, 2, 3));
  EXPECT_FALSE(view.isDead(22));
  EXPECT_EQ(view.getTimeStamp(), topo.stamp);
  EXPECT_EQ(view.getCellName(7), "7");
  EXPECT_EQ(view.getCellName(1, 2, 3), "(1,2,3)");

  // Grown in I and J: the stored strides hold until update.
  topo.ni = 4;
  // The count stays at 24, and id 5 still splits with row length 2 as 1 + 2 * 2, giving (1, 2, 0).
  // After update the row length is 4, so 5 = 1 + 4 * 1 gives (1, 1, 0).
  EXPECT_EQ(view.getNumCells(), 24u);
  std::size_t i, j, k;
  view.getIjk(5, i, j, k);
  EXPECT_EQ((stubs::Ijk{i, j, k}), (stubs::Ijk{1, 2, 0}));
  view.update();
  EXPECT_EQ(view.getNumCells(), 48u);
  view.getIjk(5, i, j, k);
  EXPECT_EQ((stubs::Ijk{i, j, k}), (stubs::Ijk{1, 1, 0}));

  const std::string dump = stubs::dump(static_cast<const KiTopology&>(view));
  // A result of 0 from rfind limited to position 0 means that the dump starts with this text; what
  // follows it is not checked.
  EXPECT_EQ(dump.rfind("#Volume topology explicitI \n# num cells\n48\n", 0), 0u) << dump;
}

TEST(KxVolumeTopologyExplicitIFromIjk, HexahedronIjkServesTheApplicationsIdsOnBothFaces) {
  app::HexaTopologyIjk topo(2, 3, 4, 1000);
  KxVolumeTopologyExplicitIFromHexaIjk view(topo);
  // These are the ids of cell (1, 2, 3) in the implicit 2 x 3 x 4 grid, each shifted by the 1000
  // given to the topology. The end shifts to 1060 as well, while the begin is still reported as 0.
  const Ids expected{1043, 1044, 1047, 1046, 1055, 1056, 1059, 1058};
  EXPECT_EQ(nodeIds(view.getCell(23)), expected);
  EXPECT_EQ(nodeIds(view.getCell(1, 2, 3)), expected);
  EXPECT_NE(dynamic_cast<const KxHexahedronCell*>(view.getCell(23)), nullptr);
  EXPECT_EQ(view.getEndNodeId(), 1060u);
  EXPECT_EQ(view.getBeginNodeId(), 0u);
  EXPECT_EQ(view.getNumCells(), 24u);

  KxHexahedronTopologyExplicitIjk ijk(topo);
  EXPECT_EQ(nodeIds(ijk.getCell(1, 2, 3)), expected);
  EXPECT_EQ(ijk.getEndNodeId(), 1060u);
}

struct OffsetTopologyIjk : stubs::VolumeTopologyIjk {
  using stubs::VolumeTopologyIjk::VolumeTopologyIjk;
  std::size_t getBeginNodeId() const override { return 5; }
};

TEST(KxVolumeTopologyExplicitIFromIjk, UnstructuredIjkServesTheApplicationsCells) {
  OffsetTopologyIjk topo(2, 1, 2);
  // All cells are added before any address is compared, because a growing vector may move its
  // elements.
  for (std::size_t c = 0; c < 4; ++c)
    topo.cells.push_back(stubs::tetrahedron({c, c + 5, c + 6, c + 7}));
  topo.endNode = 20;
  KxVolumeTopologyExplicitIFromExplicitIjk view(topo);
  EXPECT_EQ(view.getNumCells(), 4u);
  for (std::size_t c = 0; c < 4; ++c) {
    // Comparing addresses shows that the view hands out the application's own cell object, not a
    // copy. Id 3 maps to (1, 0, 1), as 3 = 1 + 2 * 1.
    EXPECT_EQ(view.getCell(c), &topo.cells[c]);
    EXPECT_EQ(view.getCell(c % 2, 0, c / 2), &topo.cells[c]);
  }
  // The end comes from the topology's own value: the largest node id used by these cells is only 3
  // + 7 = 10.
  EXPECT_EQ(view.getEndNodeId(), 20u);
  EXPECT_EQ(view.getBeginNodeId(), 5u);
}

}  // namespace

}  // namespace test_kx_volume_topology_explicit_i_from_ijk
