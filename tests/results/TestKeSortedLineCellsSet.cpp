// Line cell sets: flat lists, polyline sorting, stamps, copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include "InterfaceStubs.h"
#include "gridlux/KeIndexedLineCellsSet.h"

namespace test_ke_sorted_line_cells_set {

namespace {

using Segment = std::pair<std::size_t, std::size_t>;
using stubs::dump;

// Returns the node pairs in cell order and in their stored direction, so a comparison covers both
// the sorting and the reversal of segments.
std::vector<Segment> cellsOf(const KiLineTopologyExplicitI& t) {
  std::vector<Segment> out;
  for (std::size_t i = 0; i < t.getNumCells(); ++i) {
    out.emplace_back(t.getCell(i)->getNodeIndex(0), t.getCell(i)->getNodeIndex(1));
  }
  return out;
}

TEST(KeSortedLineCellsSet, SortingCases) {
  // The segments in the order they are added, and the list expected after sorting, polyline after
  // polyline.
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
    // Each call must report success. The index is only passed along here; its pairing with the
    // segment is checked by the next test.
    for (const Segment& s : c.added) EXPECT_TRUE(set.addCell(s.first, s.second, index++));
    // Added segments stay out of the cell list until sortCells has run.
    EXPECT_EQ(set.getNumCells(), 0u);
    set.sortCells();
    EXPECT_EQ(cellsOf(set), c.sorted);
  }
}

TEST(KeSortedLineCellsSet, IndicesFollowTheirSegments) {
  KeSortedLineCellsSet set;
  set.addCell(1, 2, 7);
  set.addCell(3, 4, 8);
  // This segment extends 1-2 to node 3, and sorting then joins the result with 3-4. Its index 9
  // therefore moves between 7 and 8.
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
  // The node range already takes in segments that are still waiting: the largest id is 9, so the
  // end is 10.
  EXPECT_EQ(set.getEndNodeId(), 10u);
  EXPECT_EQ(dump(set), "#Line topology explicitI \n# num cells\n0\n");
  const std::size_t before = set.getTimeStamp();
  set.clear();
  EXPECT_EQ(set.getNumPendingPolylines(), 0u);
  EXPECT_EQ(set.getEndNodeId(), 0u);
  EXPECT_GT(set.getTimeStamp(), before);
  // Sorting with nothing pending must leave an empty set, also right after a clear.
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
  // Unlike the polygon set, a copied line set takes a new stamp, although its cells are equal.
  EXPECT_GT(copy.getTimeStamp(), set.getTimeStamp());
  EXPECT_EQ(cellsOf(copy), cellsOf(set));
  // Compares addresses: the copy has cell objects of its own.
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
  // The set has two cells, so index 2 is one past the end. The exception is expected only in
  // builds with NDEBUG defined.
  EXPECT_THROW(set.getCell(2), std::out_of_range);
#endif
}

}  // namespace

namespace {

// The joining rules written plainly: every polyline visited in creation order.
struct ReferenceSortedSet {
  using Cell = std::pair<Segment, std::size_t>;
  // Each deque is one polyline of directed segments, where the second node of a segment is the
  // first node of the next. The functions below keep this rule.
  std::vector<std::deque<Cell>> lines;

  // Tries the polylines in creation order, the back of each before its front, and stops at the
  // first fit. A segment touching two polylines extends only the earlier one; sort closes the gap
  // later.
  void add(std::size_t a, std::size_t b, std::size_t index) {
    for (auto& line : lines) {
      const std::size_t back = line.back().first.second;
      if (back == a || back == b) {
        // The shared node is stored first, which turns the segment round if needed: 5-4 added
        // behind 3-4 becomes 4-5.
        line.push_back({{back, back == a ? b : a}, index});
        return;
      }
      const std::size_t front = line.front().first.first;
      if (front == a || front == b) {
        // At the front the shared node comes second. Adding 7-5 to a polyline that starts at 5
        // stores 7-5, and so would 5-7.
        line.push_front({{front == b ? a : b, front}, index});
        return;
      }
    }
    lines.push_back({{{a, b}, index}});
  }
  static bool join(std::deque<Cell>& q, std::deque<Cell>& r) {
    // Two polylines meeting start to start or end to end cannot be chained as they run, so q is
    // turned round first. One of the two cases below then fits, which means a false result leaves
    // q unchanged.
    if (q.front().first.first == r.front().first.first ||
        q.back().first.second == r.back().first.second) {
      std::reverse(q.begin(), q.end());
      // Reversing the order of the segments is not enough, as each one must also swap its nodes:
      // 7-5, 5-6 becomes 6-5, 5-7.
      for (Cell& c : q) std::swap(c.first.first, c.first.second);
    }
    if (q.back().first.second == r.front().first.first) {
      r.insert(r.begin(), q.begin(), q.end());
      return true;
    }
    if (r.back().first.second == q.front().first.first) {
      r.insert(r.end(), q.begin(), q.end());
      return true;
    }
    return false;
  }
  // Merges each polyline into the first later one it fits, so the joined line takes the later
  // position. The passes end because each step either removes a polyline or moves i forward.
  std::vector<Cell> sort() {
    std::size_t i = 0;
    while (i < lines.size()) {
      bool joined = false;
      for (std::size_t j = i + 1; j < lines.size() && !joined; ++j)
        joined = join(lines[i], lines[j]);
      if (joined) {
        // The cells of line i now live in a later line. After the erase, i already points at the
        // next line and must not be advanced.
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
    std::vector<Cell> out;
    for (const auto& line : lines) out.insert(out.end(), line.begin(), line.end());
    return out;
  }
};

}  // namespace

TEST(KeSortedLineCellsSet, RandomSoupsSortLikeThePlainRules) {
  // The fixed seed makes each run produce the same segments, so a reported trial can be repeated.
  std::mt19937 random(2024);
  for (int trial = 0; trial < 400; ++trial) {
    // Gives 3 to 22 nodes and 0 to 39 segments. With so few nodes, shared ends, loops, repeated
    // segments and segments from a node to itself turn up, as do empty sets.
    const std::size_t numNodes = 3 + random() % 20;
    const std::size_t numSegments = random() % 40;
    ReferenceSortedSet reference;
    KeSortedLineCellsSet set;
    for (std::size_t s = 0; s < numSegments; ++s) {
      const std::size_t a = random() % numNodes, b = random() % numNodes;
      reference.add(a, b, s);
      set.addCell(a, b, s);
    }
    set.sortCells();
    const auto expected = reference.sort();
    // Stops the test on a size mismatch, since the loop below uses the expected size to index the
    // set.
    ASSERT_EQ(set.getNumCells(), expected.size()) << "trial " << trial;
    for (std::size_t c = 0; c < expected.size(); ++c) {
      const KeIndexedLineCell& cell = set.getIndexedCell(c);
      EXPECT_EQ(Segment(cell.getNodeIndex(0), cell.getNodeIndex(1)), expected[c].first)
          << "trial " << trial << " cell " << c;
      EXPECT_EQ(cell.getIndex(), expected[c].second) << "trial " << trial << " cell " << c;
    }
  }
}

}  // namespace test_ke_sorted_line_cells_set
