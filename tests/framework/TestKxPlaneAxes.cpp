// World axes of a plane from its normal.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <limits>

#include "framework/KxPlaneAxes.h"

namespace test_kx_plane_axes {

namespace {

TEST(KxPlaneAxes, DistanceOnTheDominantAxisInPlaneAxesInOrder) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    KbVec3<double> normal;
    // In-plane x axis, in-plane y axis, then distance axis; the first two stay in ascending order
    // whatever the sign of the normal.
    std::array<std::size_t, 3> xyd;
  };
  // The component of largest magnitude gives the distance axis: {0, -0.8, 0.6} gives 1, leaving 0
  // and 2. Equal magnitudes go to the later axis, so a zero normal gives 2, and NaN loses to a
  // number.
  const Case cases[] = {
      {{1, 0, 0}, {1, 2, 0}},       {{-1, 0, 0}, {1, 2, 0}},      {{0, 1, 0}, {0, 2, 1}},
      {{0, -1, 0}, {0, 2, 1}},      {{0, 0, 1}, {0, 1, 2}},       {{0, 0, -1}, {0, 1, 2}},
      {{0, -0.8, 0.6}, {0, 2, 1}},  {{0.6, 0, -0.8}, {0, 1, 2}},  {{0, 0, 0}, {0, 1, 2}},
      {{0.5, 0.5, 0}, {0, 2, 1}},   {{0.5, 0.5, 0.5}, {0, 1, 2}}, {{nan, 0.1, 0}, {0, 2, 1}},
      {{nan, nan, nan}, {0, 1, 2}}, {{-3, 2, nan}, {1, 2, 0}},
  };
  for (const Case& c : cases) {
    const KxPlaneAxes axes = KxPlaneAxes::fromNormal(c.normal);
    EXPECT_EQ((std::array<std::size_t, 3>{axes.xAxis, axes.yAxis, axes.distanceAxis}), c.xyd)
        << c.normal;
  }
}

}  // namespace

}  // namespace test_kx_plane_axes
