#include <gtest/gtest.h>

#include <random>

#include "probe/KxCellOctreeLeafCode.h"

namespace test_kx_cell_octree_leaf_code {

namespace {

bool naiveHolds(const int lo[3], const int hi[3], const int p[3]) {
  for (int a = 0; a < 3; ++a) {
    if (p[a] < lo[a] || p[a] > hi[a]) return false;
  }
  return true;
}

}  // namespace

// The packed test equals the three pairs of compares: every step triple on each axis with the
// other axes at random, inverted boxes included.
TEST(KxCellOctreeLeafCode, MayHoldEqualsTheComparesOnEveryAxis) {
  std::mt19937 random(99);
  std::uniform_int_distribution<int> step(0, 15);
  for (int axis = 0; axis < 3; ++axis) {
    for (int l = 0; l < 16; ++l) {
      for (int h = 0; h < 16; ++h) {
        for (int s = 0; s < 16; ++s) {
          int lo[3], hi[3], p[3];
          for (int a = 0; a < 3; ++a) {
            lo[a] = step(random);
            hi[a] = step(random);
            p[a] = step(random);
          }
          lo[axis] = l;
          hi[axis] = h;
          p[axis] = s;
          ASSERT_EQ(KxCellOctreeLeafCode::mayHold(KxCellOctreeLeafCode::box(lo, hi),
                                                  KxCellOctreeLeafCode::point(p)),
                    naiveHolds(lo, hi, p))
              << axis << " " << l << " " << h << " " << s;
        }
      }
    }
  }
  const int p[3] = {15, 0, 7};
  EXPECT_TRUE(
      KxCellOctreeLeafCode::mayHold(KxCellOctreeLeafCode::s_whole, KxCellOctreeLeafCode::point(p)));
}

// Steps are clamped to 0..15 and never decrease with the quantised coordinate.
TEST(KxCellOctreeLeafCode, StepsAreClampedAndNonDecreasing) {
  for (int shift : {0, 2, 5}) {
    const int origin = 64 << shift;
    int previous = 0;
    for (int q = 0; q < origin + (20 << shift); ++q) {
      const int s = KxCellOctreeLeafCode::step(q, origin, shift);
      ASSERT_GE(s, previous) << q;
      ASSERT_LE(s, 15) << q;
      if (q >= origin && q < origin + (16 << shift)) {
        ASSERT_EQ(s, (q - origin) >> shift) << q;
      }
      previous = s;
    }
    EXPECT_EQ(KxCellOctreeLeafCode::step(0, origin, shift), 0);
  }
}

}  // namespace test_kx_cell_octree_leaf_code
