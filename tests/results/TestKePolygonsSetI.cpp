// Polygon topology: cells, node-id range, stamps, copies and dump.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InterfaceStubs.h"
#include "gridlux/KePolygonsSetI.h"

namespace test_ke_polygons_set_i {

namespace {

using stubs::dump;

// Builds a triangle and a quadrangle sharing the edge 1-2, one through a vector and one through an
// iterator range. The end node id is set by hand to one past the largest id used, 4 + 1 = 5.
KePolygonsSetI makeTwoCells() {
  KePolygonsSetI set;
  set.addPolygon(std::vector<std::size_t>{0, 1, 2});
  const std::size_t quad[] = {2, 1, 3, 4};
  set.addPolygon(quad, quad + 4);
  set.setEndNodeId(5);
  return set;
}

TEST(KePolygonsSetI, CellsAndDump) {
  const KePolygonsSetI set = makeTwoCells();
  // The reads go through the interface, so the test also covers the overrides a caller sees when
  // it holds only the base type.
  const KiSurfaceTopologyExplicitI& t = set;
  EXPECT_EQ(t.getNumCells(), 2u);
  EXPECT_EQ(t.getBeginNodeId(), 0u);
  EXPECT_EQ(t.getEndNodeId(), 5u);
  EXPECT_EQ(t.getCell(1)->getNodeIndex(3), 4u);
  EXPECT_FALSE(t.hasDeadCells());
  EXPECT_FALSE(t.isDead(0));
  EXPECT_FALSE(t.isDead(1));
  EXPECT_EQ(dump(set),
            "#Surface topology explicitI \n# num cells\n2\n"
            "# cell #0\nKePolygonCell (0,1,2)\n# cell #1\nKePolygonCell (2,1,3,4)\n");
  EXPECT_EQ(dump(KePolygonsSetI()), "#Surface topology explicitI \n# num cells\n0\n");
}

TEST(KePolygonsSetI, StampsOfClearReserveAndAppends) {
  KePolygonsSetI set = makeTwoCells();
  set.setBeginNodeId(1);
  // Read after the begin id is changed, so the comparison below concerns addCell alone: appending
  // leaves the stamp as it is.
  std::size_t stamp = set.getTimeStamp();
  set.addCell(KePolygonCell(std::size_t{5}, std::size_t{3}));
  EXPECT_EQ(set.getTimeStamp(), stamp);
  EXPECT_EQ(set.getNumCells(), 3u);

  // Clearing takes a new stamp and puts both ends of the id range back to 0, from 1 and 5 here.
  set.clear();
  EXPECT_GT(set.getTimeStamp(), stamp);
  EXPECT_EQ(set.getNumCells(), 0u);
  EXPECT_EQ(set.getEndNodeId(), 0u);
  EXPECT_EQ(set.getBeginNodeId(), 0u);

  stamp = set.getTimeStamp();
  set.reserve(10);
  EXPECT_GT(set.getTimeStamp(), stamp);
  stamp = set.getTimeStamp();
  set.updateTimeStamp();
  EXPECT_GT(set.getTimeStamp(), stamp);
}

// A copy carries the stamp of its source, so equal stamps go with equal contents. Clearing the
// source afterwards shows that the copy holds cells of its own.
TEST(KePolygonsSetI, CopyKeepsCellsIdsAndStamp) {
  KePolygonsSetI set = makeTwoCells();
  const KePolygonsSetI copy(set);
  EXPECT_EQ(copy.getTimeStamp(), set.getTimeStamp());
  EXPECT_EQ(copy.getEndNodeId(), 5u);
  EXPECT_EQ(dump(copy), dump(set));
  set.clear();
  EXPECT_EQ(copy.getNumCells(), 2u);
  EXPECT_EQ(copy.getCell(0)->getNumNodes(), 3u);
}

}  // namespace

}  // namespace test_ke_polygons_set_i
