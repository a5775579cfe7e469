// Linear id to (i, j, k) and (i, j) conversions of structured grids.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <stdexcept>

#include "gridlux/KxIToIj.h"
#include "gridlux/KxIToIjk.h"

namespace test_kx_i_to_ijk {

namespace {

// Checks that splitting a linear id by the strides of a structured grid gives back its indices, in
// three and in two dimensions. A flag chooses between numbering the cells and numbering the nodes,
// of which there is one more along each direction, and the strides follow from it. Later tests
// resize a live converter and try grids whose strides are zero.
TEST(KxIToIjk, SplitsCellAndNodeIds) {
  struct Case {
    std::size_t ni, nj;
    bool cells;
    std::size_t id;
    std::array<std::size_t, 3> ijk;
  };
  // With 2 by 3 cells the strides are 2 and 6: id 23 is 3 * 6 + 5, and 5 is 2 * 2 + 1, hence (1,
  // 2, 3). The node strides are 3 and 12, so id 59 splits into (2, 3, 4).
  const Case cases[] = {
      {2, 3, true, 23, {1, 2, 3}},  {2, 3, true, 2, {0, 1, 0}},   {2, 3, true, 6, {0, 0, 1}},
      {2, 3, false, 0, {0, 0, 0}},  {2, 3, false, 2, {2, 0, 0}},  {2, 3, false, 3, {0, 1, 0}},
      {2, 3, false, 12, {0, 0, 1}}, {2, 3, false, 59, {2, 3, 4}}, {1, 1, true, 5, {0, 0, 5}},
  };
  for (const Case& c : cases) {
    const KxIToIjk conv(c.ni, c.nj, c.cells);
    // No case expects 99, so an output left unwritten fails the comparison.
    std::size_t i = 99, j = 99, k = 99;
    conv.getIjk(c.id, i, j, k);
    EXPECT_EQ((std::array<std::size_t, 3>{i, j, k}), c.ijk)
        << c.ni << "x" << c.nj << " id " << c.id;
  }
}

TEST(KxIToIjk, InvertsTheLinearNumberingAndFollowsUpdate) {
  KxIToIjk conv(2, 3, false);
  EXPECT_EQ(conv.getStrideJ(), 3u);
  EXPECT_EQ(conv.getStrideK(), 12u);
  // Only the sizes change. Node numbering stays, so the strides become 4 + 1 = 5 and 5 * (1 + 1) =
  // 10.
  conv.update(4, 1);
  EXPECT_TRUE(!conv.isCellCount());
  EXPECT_EQ(conv.getStrideJ(), 5u);
  EXPECT_EQ(conv.getStrideK(), 10u);
  for (std::size_t k = 0; k < 3; ++k)
    for (std::size_t j = 0; j < 2; ++j)
      for (std::size_t i = 0; i < 5; ++i) {
        std::size_t a, b, c;
        conv.getIjk(i + 5 * j + 10 * k, a, b, c);
        EXPECT_EQ(a, i);
        EXPECT_EQ(b, j);
        EXPECT_EQ(c, k);
      }
  const KxIToIjk copy = conv;
  EXPECT_EQ(copy.getStrideK(), 10u);
}

TEST(KxIToIj, SplitsCellAndNodeIds) {
  struct Case {
    std::size_t ni;
    bool cells;
    std::size_t id, i, j;
  };
  // Three cells give stride 3, but four nodes give stride 4: node id 11 is 2 * 4 + 3, hence (3,
  // 2).
  const Case cases[] = {{3, true, 4, 1, 1},
                        {3, true, 5, 2, 1},
                        {3, false, 5, 1, 1},
                        {3, false, 11, 3, 2},
                        {1, true, 7, 0, 7}};
  for (const Case& c : cases) {
    const KxIToIj conv(c.ni, c.cells);
    std::size_t i = 99, j = 99;
    conv.getIj(c.id, i, j);
    EXPECT_EQ(i, c.i) << c.id;
    EXPECT_EQ(j, c.j) << c.id;
  }
  KxIToIj conv(3, true);
  conv.update(5);
  EXPECT_EQ(conv.getStride(), 5u);
}

// A grid without cells has zero cell strides: the conversion refuses instead of dividing by 0.
TEST(KxIToIjk, ZeroStrideIsRefused) {
  // No cells along i makes both strides 0, while none along j makes only the k stride 0, so the
  // two grids reach different zero divisors.
  const KxIToIjk noCellsI(0, 3, true), noCellsJ(2, 0, true);
  const KxIToIj noCells(0, true);
  std::size_t i, j, k;
#ifdef NDEBUG
  EXPECT_THROW(noCellsI.getIjk(0, i, j, k), std::out_of_range);
  EXPECT_THROW(noCellsJ.getIjk(1, i, j, k), std::out_of_range);
  EXPECT_THROW(noCells.getIj(0, i, j), std::out_of_range);
#else
  // Without NDEBUG the refusal ends the process, so the call runs in a child process and its error
  // output is matched.
  EXPECT_DEATH(noCellsI.getIjk(0, i, j, k), "without cells");
  EXPECT_DEATH(noCellsJ.getIjk(1, i, j, k), "without cells");
  EXPECT_DEATH(noCells.getIj(0, i, j), "without cells");
#endif
  // Node numbering of the same grids stays defined.
  const KxIToIjk nodes(0, 0, false);
  // Zero cells still leave one node each way, so both strides are 1 and id 3 lands on k = 3.
  nodes.getIjk(3, i, j, k);
  EXPECT_EQ(k, 3u);
}

}  // namespace

}  // namespace test_kx_i_to_ijk
