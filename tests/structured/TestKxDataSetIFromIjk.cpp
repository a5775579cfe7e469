// Data-set and cell-filter views: (i, j, k) and (i, j) objects addressed by one id.
#include <gtest/gtest.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "BlockMesh.h"
#include "structured/KxCellFilterIFromIj.h"
#include "structured/KxCellFilterIFromIjk.h"
#include "structured/KxDataSetIFromIj.h"
#include "structured/KxDataSetIFromIjk.h"

namespace test_kx_data_set_i_from_ijk {

namespace {

// Gives each index its own decimal digit while all are below ten, so swapped indices show in the
// value: (0, 1, 0) is 10 and (0, 0, 1) is 1.
double ijkValue(std::size_t i, std::size_t j, std::size_t k) {
  return static_cast<double>(100 * i + 10 * j + k);
}

// The view is always given 2 x 3 x 4 cells, and the binding decides how ids are split. Nodes have
// one more per axis, 3 * 4 * 5 = 60, with strides 3 and 12, so id 59 = 2 + 3 * 3 + 4 * 12 is (2,
// 3, 4). Cells number 24 with strides 2 and 6, so id 23 = 1 + 2 * 2 + 3 * 6 is (1, 2, 3).
TEST(KxDataSetIFromIjk, SizesAndIdsFollowTheBinding) {
  const struct {
    KiDataSet::DataBinding binding;
    std::size_t size;
    std::vector<std::pair<std::size_t, stubs::Ijk>> ids;
  } cases[] = {
      {KiDataSet::PER_NODE, 60, {{59, {2, 3, 4}}, {3, {0, 1, 0}}, {12, {0, 0, 1}}}},
      {KiDataSet::PER_CELL, 24, {{23, {1, 2, 3}}, {2, {0, 1, 0}}, {6, {0, 0, 1}}}},
  };
  for (const auto& c : cases) {
    stubs::DataSetIjk<double> set(c.binding);
    const KxDataSetIFromIjk<double> view(set, 2, 3, 4);
    EXPECT_EQ(view.getSize(), c.size);
    for (const auto& [id, ijk] : c.ids) EXPECT_EQ(view.get(id), ijkValue(ijk[0], ijk[1], ijk[2]));
    EXPECT_EQ(view.getName(), "ijk");
    EXPECT_EQ(view.getBinding(), c.binding);
    EXPECT_EQ(view.getMin(), set.getMin());
    EXPECT_EQ(view.getMax(), set.getMax());
    // The stamp changes after the view was built, so a view that copied it at construction would
    // fail here.
    set.stamp = KxTimeStamp::getTimeStamp();
    EXPECT_EQ(view.getTimeStamp(), set.stamp);
    EXPECT_EQ(stubs::dump(static_cast<const KiDataSet&>(view)),
              stubs::dump(static_cast<const KiDataSet&>(set)));

    stubs::DataSetIjk<KbVec3d> vectors(c.binding);
    const KxDataSetIFromIjk<KbVec3d> vectorView(vectors, 2, 3, 4);
    EXPECT_EQ(vectorView.get(c.ids[0].first),
              vectors.get(c.ids[0].second[0], c.ids[0].second[1], c.ids[0].second[2]));
  }
}

// A run of ids gives the values of one get per id, also across the ends of rows and layers.
TEST(KxDataSetIFromIjk, RunsEqualOneGetPerId) {
  for (KiDataSet::DataBinding binding : {KiDataSet::PER_NODE, KiDataSet::PER_CELL}) {
    const stubs::DataSetIjk<double> set(binding);
    const KxDataSetIFromIjk<double> view(set, 2, 3, 4);
    const std::size_t size = view.getSize();
    // Run {2, 5} starts inside a row and crosses into later ones, and {5, 13} covers ids 5 to 17,
    // crossing the layer end at 12 for nodes and those at 6 and 12 for cells. The last run is
    // empty and must write nothing.
    const std::pair<std::size_t, std::size_t> runs[] = {{0, size}, {1, 1},        {2, 5},
                                                        {5, 13},   {size - 1, 1}, {7, 0}};
    for (const auto& [first, count] : runs) {
      // One slot more than the run needs, kept at -1.0 to reveal a write past the end. It also
      // gives the empty run a slot to check.
      std::vector<double> got(count + 1, -1.0);
      view.getRun(first, count, got.data());
      for (std::size_t n = 0; n < count; ++n)
        EXPECT_EQ(got[n], view.get(first + n)) << binding << " id " << first + n;
      EXPECT_EQ(got[count], -1.0) << "written past the run";
    }
  }
}

// The same id 5 lands on different pairs because the row length follows the binding: nodes have
// rows of 4, so 5 = 1 + 1 * 4 is (1, 1), while cells have rows of 3, so 5 = 2 + 1 * 3 is (2, 1).
TEST(KxDataSetIFromIj, SizesAndIdsFollowTheBinding) {
  const struct {
    KiDataSet::DataBinding binding;
    std::size_t size, id, i, j;
  } cases[] = {{KiDataSet::PER_NODE, 12, 5, 1, 1}, {KiDataSet::PER_CELL, 6, 5, 2, 1}};
  for (const auto& c : cases) {
    stubs::DataSetIj<double> set(c.binding);
    const KxDataSetIFromIj<double> view(set, 3, 2);
    EXPECT_EQ(view.getSize(), c.size);
    EXPECT_EQ(view.get(c.id), set.get(c.i, c.j));
    EXPECT_EQ(view.getBinding(), c.binding);
    EXPECT_EQ(view.getTimeStamp(), set.stamp);
    stubs::DataSetIj<KbVec3d> vectors(c.binding);
    const KxDataSetIFromIj<KbVec3d> vectorView(vectors, 3, 2);
    EXPECT_EQ(vectorView.get(c.id), KbVec3d(static_cast<double>(c.i), static_cast<double>(c.j), 0));
    EXPECT_EQ(vectorView.getName(), "ij");
  }
}

// The view computes stride K = ni nj itself: every cell, k >= 1 included, reaches the filter at
// its own (i, j, k), in id order.
TEST(KxCellFilterIFromIjk, EveryCellIdReachesItsOwnIjk) {
  stubs::FilterIjk filter;
  const KxCellFilterIFromIjk view(filter, 2, 3);
  EXPECT_FALSE(view.acceptCell(23));
  EXPECT_EQ(filter.asked.back(), (stubs::Ijk{1, 2, 3}));
  // Drops the single query above, so that the list compared below holds just the 24 queries of the
  // loop.
  filter.asked.clear();
  std::vector<stubs::Ijk> expected;
  // Builds the order with i running fastest, then j, then k, which is the order of rising ids.
  for (std::size_t k = 0; k < 4; ++k)
    for (std::size_t j = 0; j < 3; ++j)
      for (std::size_t i = 0; i < 2; ++i) expected.push_back({i, j, k});
  // Rows are two cells wide, so an even id is a cell with i = 0.
  for (std::size_t id = 0; id < 24; ++id) EXPECT_EQ(view.acceptCell(id), id % 2 == 0);
  EXPECT_EQ(filter.asked, expected);
  filter.stamp = KxTimeStamp::getTimeStamp();
  EXPECT_EQ(view.getTimeStamp(), filter.stamp);
}

// The row length is enough to split an id: with 3 cells per row, 4 = 1 + 1 * 3 is (1, 1) and 8 = 2
// + 2 * 3 is (2, 2).
TEST(KxCellFilterIFromIj, CellIdsReachTheirIj) {
  stubs::FilterIj filter;
  const KxCellFilterIFromIj view(filter, 3);
  EXPECT_TRUE(view.acceptCell(0));
  EXPECT_FALSE(view.acceptCell(4));
  EXPECT_EQ(filter.asked.back(), (std::pair<std::size_t, std::size_t>{1, 1}));
  EXPECT_TRUE(view.acceptCell(8));
  EXPECT_EQ(filter.asked.back(), (std::pair<std::size_t, std::size_t>{2, 2}));
  EXPECT_EQ(view.getTimeStamp(), filter.stamp);
}

}  // namespace

}  // namespace test_kx_data_set_i_from_ijk
