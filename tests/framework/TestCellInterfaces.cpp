// Defaults, marching case ids and dumps of the cell interfaces.
#include <gtest/gtest.h>

#include "InterfaceStubs.h"

namespace test_cell_interfaces {

using stubs::dump;

namespace {

// A volume cell with n nodes on ids 100, 101, ... and no facets.
stubs::VolumeCell cellOfNodes(std::size_t n, std::size_t firstId = 100) {
  std::vector<std::size_t> ids;
  for (std::size_t i = 0; i < n; ++i) ids.push_back(firstId + i);
  return stubs::VolumeCell(ids, {}, 0);
}

}  // namespace

TEST(CellInterfaces, NodeListDump) {
  stubs::SurfaceCell triangle({4, 9, 2});
  EXPECT_EQ(dump(static_cast<const KiCell&>(triangle)), "# num cell's nodes\n3\n[4 9 2 ]");
  stubs::SurfaceCell empty({});
  EXPECT_EQ(dump(static_cast<const KiCell&>(empty)), "# num cell's nodes\n0\n[]");
}

TEST(CellInterfaces, VolumeCellDump) {
  stubs::VolumeCell tet = stubs::tetrahedron({5, 6, 7, 8});
  EXPECT_EQ(dump(static_cast<const KiCell&>(tet)),
            "# num cell's facets\n4\n# num cell's edges\n6\n# num cell's nodes\n4\n"
            "[5 6 7 ]\n[5 8 6 ]\n[6 8 7 ]\n[5 7 8 ]");

  // Without facets the dump ends with the node count, without a line end.
  stubs::VolumeCell noFacets = cellOfNodes(5);
  EXPECT_EQ(dump(static_cast<const KiCell&>(noFacets)),
            "# num cell's facets\n0\n# num cell's edges\n0\n# num cell's nodes\n5");
}

TEST(CellInterfaces, DecompositionDefaultsLeaveTheVectorUntouched) {
  const std::vector<std::size_t> before{7, 8, 9};
  std::vector<std::size_t> v = before;

  stubs::SurfaceCell quad({0, 1, 2, 3});
  EXPECT_EQ(quad.getSubTriangleNodesIndex(v), 0u);
  EXPECT_EQ(v, before);

  stubs::LineCell line({0, 1});
  EXPECT_EQ(line.getSubEdgeNodesIndex(v), 0u);
  EXPECT_EQ(v, before);

  stubs::VolumeCell tet = stubs::tetrahedron({0, 1, 2, 3});
  EXPECT_EQ(tet.getSubTriangleNodesIndex(0, v), 0u);
  EXPECT_EQ(tet.getSubTetrahedronNodesIndex(v), 0u);
  EXPECT_EQ(v, before);
}

TEST(CellInterfaces, RelativeSizeDefaultIgnoresTheGeometry) {
  stubs::SurfaceCell triangle({0, 1, 2});
  stubs::GeometryI g({KbVec3d(0, 0, 0), KbVec3d(10, 0, 0), KbVec3d(0, 10, 0)});
  EXPECT_EQ(triangle.getRelativeSize(&g), 1.0);
  EXPECT_EQ(triangle.getRelativeSize(nullptr), 1.0);
}

TEST(CellInterfaces, CenterIsTheMeanOfTheNodes) {
  stubs::GeometryI g({KbVec3d(9, 9, 9), KbVec3d(0, 0, 0), KbVec3d(2, 0, 0), KbVec3d(0, 4, 0)});
  stubs::SurfaceCell triangle({1, 2, 3});
  const KbVec3d c = triangle.getCenter(g);
  EXPECT_DOUBLE_EQ(c.x, 2.0 / 3.0);
  EXPECT_DOUBLE_EQ(c.y, 4.0 / 3.0);
  EXPECT_EQ(c.z, 0.0);

  // A cell without nodes has no mean; the library answers the origin rather than dividing by 0.
  stubs::SurfaceCell none({});
  EXPECT_EQ(none.getCenter(g), KbVec3d(0, 0, 0));
}

TEST(CellInterfaces, MarchingCaseIds) {
  struct Case {
    const char* what;
    std::size_t numNodes;
    std::vector<std::size_t> flagged;  // local nodes whose flag is set
    unsigned expected;
  };
  const std::vector<Case> cases = {
      {"tetrahedron, none flagged", 4, {}, 0},
      {"tetrahedron, all flagged", 4, {0, 1, 2, 3}, 0},
      {"tetrahedron, nodes 0 and 2", 4, {0, 2}, 5},
      {"tetrahedron, node 3", 4, {3}, 8},
      {"hexahedron, all but node 7", 8, {0, 1, 2, 3, 4, 5, 6}, 127},
      {"hexahedron, node 7", 8, {7}, 128},
      {"10 nodes, first eight", 10, {0, 1, 2, 3, 4, 5, 6, 7}, 0},
      {"10 nodes, all ten", 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0},
      {"10 nodes, first eight and node 9", 10, {0, 1, 2, 3, 4, 5, 6, 7, 9}, 0},
      {"10 nodes, only node 9", 10, {9}, 0},
      {"10 nodes, nodes 1 and 8", 10, {1, 8}, 2},
      {"no nodes", 0, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Node ids start at 100 and the flags at beginNodeId 98, so both offsets are exercised.
    const stubs::VolumeCell cell = cellOfNodes(c.numNodes, 100);
    std::vector<bool> flags(2 + c.numNodes, false);
    for (std::size_t local : c.flagged) flags[2 + local] = true;
    EXPECT_EQ(static_cast<unsigned>(cell.getMarchingCaseId(flags, 98)), c.expected);
  }
}

TEST(CellInterfaces, MarchingCaseIdFollowsLocalNodeOrder) {
  // Local node i carries bit i whatever its mesh node id.
  const stubs::VolumeCell tet = stubs::tetrahedron({13, 11, 12, 10});
  std::vector<bool> flags(4, false);
  flags[11 - 10] = true;  // local node 1
  EXPECT_EQ(tet.getMarchingCaseId(flags, 10), 2);
  flags[10 - 10] = true;  // local node 3
  EXPECT_EQ(tet.getMarchingCaseId(flags, 10), 10);
}

}  // namespace test_cell_interfaces
