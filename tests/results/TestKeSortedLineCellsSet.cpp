// Line cell sets: flat lists, polyline sorting, stamps, copies.
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

#include "../framework/InterfaceStubs.h"
#include "gridlux/KeIndexedLineCellsSet.h"

namespace {

using Segment = std::pair<std::size_t, std::size_t>;
using stubs::dump;

std::vector<Segment> cellsOf(const KiLineTopologyExplicitI& t) {
  std::vector<Segment> out;
  for (std::size_t i = 0; i < t.getNumCells(); ++i) {
    out.emplace_back(t.getCell(i)->getNodeIndex(0), t.getCell(i)->getNodeIndex(1));
  }
  return out;
}

TEST(KeSortedLineCellsSet, SortingCases) {
  struct Case {
    std::vector<Segment> added;
    std::vector<Segment> sorted;
  };
  const Case cases[] = {
      // Appended at the back of the first polyline, then that polyline joins the second.
      {{{1, 2}, {3, 4}, {2, 3}}, {{1, 2}, {2, 3}, {3, 4}}},
      // A reversed segment at a back.
      {{{3, 4}, {5, 4}}, {{3, 4}, {4, 5}}},
      // Front insertion makes both polylines start at 7: the first is reversed and put in front.
      {{{5, 6}, {7, 8}, {7, 5}}, {{6, 5}, {5, 7}, {7, 8}}},
      // Disjoint polylines keep their order.
      {{{10, 11}, {0, 1}, {11, 12}}, {{10, 11}, {11, 12}, {0, 1}}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    KeSortedLineCellsSet set;
    set.reserve(c.added.size());
    std::size_t index = 100;
    for (const Segment& s : c.added) EXPECT_TRUE(set.addCell(s.first, s.second, index++));
    EXPECT_EQ(set.getNumCells(), 0u);
    set.sortCells();
    EXPECT_EQ(cellsOf(set), c.sorted);
  }
}

TEST(KeSortedLineCellsSet, IndicesFollowTheirSegments) {
  KeSortedLineCellsSet set;
  set.addCell(1, 2, 7);
  set.addCell(3, 4, 8);
  set.addCell(2, 3, 9);
  set.sortCells();
  std::vector<std::size_t> indices;
  for (std::size_t i = 0; i < set.getNumCells(); ++i) {
    indices.push_back(set.getIndexedCell(i).getIndex());
  }
  EXPECT_EQ(indices, (std::vector<std::size_t>{7, 9, 8}));
}

TEST(KeSortedLineCellsSet, PendingCellsAreHiddenButCounted) {
  KeSortedLineCellsSet set;
  set.addCell(4, 9, 0);
  set.addCell(9, 2, 1);
  EXPECT_EQ(set.getNumCells(), 0u);
  EXPECT_EQ(set.getEndNodeId(), 10u);
  EXPECT_EQ(dump(set), "#Line topology explicitI \n# num cells\n0\n");
  const std::size_t before = set.getTimeStamp();
  set.clear();
  EXPECT_EQ(set.getNumPendingPolylines(), 0u);
  EXPECT_EQ(set.getEndNodeId(), 0u);
  EXPECT_GT(set.getTimeStamp(), before);
  set.sortCells();
  EXPECT_EQ(set.getNumCells(), 0u);
}

TEST(KeIndexedLineCellsSet, StampsCopiesAndRange) {
  KeIndexedLineCellsSet set;
  std::size_t stamp = set.getTimeStamp();
  set.addCell(3, 1, 5);
  set.addCell(0, 2, 6);
  EXPECT_EQ(set.getTimeStamp(), stamp);
  EXPECT_EQ(set.getEndNodeId(), 4u);
  set.reserve(10);
  EXPECT_GT(set.getTimeStamp(), stamp);

  const KeIndexedLineCellsSet copy(set);
  EXPECT_GT(copy.getTimeStamp(), set.getTimeStamp());
  EXPECT_EQ(cellsOf(copy), cellsOf(set));
  EXPECT_NE(copy.getCell(0), set.getCell(0));
  EXPECT_EQ(copy.getIndexedCell(1).getIndex(), 6u);
  EXPECT_EQ(copy.getEndNodeId(), 4u);
  EXPECT_EQ(dump(*copy.getCell(0)), "KeLineCell (3,1)");

  KeSortedLineCellsSet sorted;
  sorted.addCell(1, 2, 0);
  sorted.sortCells();
  const KeSortedLineCellsSet sortedCopy(sorted);
  EXPECT_EQ(cellsOf(sortedCopy), cellsOf(sorted));
  EXPECT_GT(sortedCopy.getTimeStamp(), sorted.getTimeStamp());
#ifdef NDEBUG
  EXPECT_THROW(set.getCell(2), std::out_of_range);
#endif
}

}  // namespace
