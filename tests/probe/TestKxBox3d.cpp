#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "probe/KxBox3d.h"

namespace test_kx_box3d {

namespace {

// Growing a box over a block of points at once equals growing it one point at a time, bit for
// bit: signed zeros in either order, NaN coordinates (ignored) and infinities, from the inverted,
// the empty and a NaN box, for blocks of 0 to 9 points.
TEST(KxBox3d, ExtendOverABlockEqualsExtendPointByPoint) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double values[] = {0.0, -0.0, 1.0, -1.0, 0.25, nan, inf, -inf, 1e300, -1e-300};
  std::mt19937_64 random(11);
  std::uniform_int_distribution<int> pick(0, 9);
  const KxBox3d starts[] = {KxBox3d::inverted(), KxBox3d::empty(), {{nan, 0, -0.0, nan, 0, 0.0}}};
  for (int trial = 0; trial < 3000; ++trial) {
    std::vector<KbVec3<double>> points(static_cast<std::size_t>(trial % 10));
    for (KbVec3<double>& p : points)
      p = {values[pick(random)], values[pick(random)], values[pick(random)]};
    KxBox3d block = starts[trial % 3], single = starts[trial % 3];
    block.extend(points.data(), points.size());
    for (const KbVec3<double>& p : points) single.extend(p);
    ASSERT_EQ(std::memcmp(block.v, single.v, sizeof block.v), 0) << "trial " << trial;
  }
}

}  // namespace

}  // namespace test_kx_box3d
