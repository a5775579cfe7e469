// Interval search over the coordinates of one rectilinear axis.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "framework/KxRectilinearArray.h"

namespace test_kx_rectilinear_array {

namespace {

class Array : public KxRectilinearArray {
 public:
  // The base is built before values, so v.size() is read before v is moved from.
  explicit Array(std::vector<double> v) : KxRectilinearArray(v.size()), values(std::move(v)) {}
  std::vector<double> values;
  double get(std::size_t i) const override { return values.at(i); }
};

TEST(KxRectilinearArray, FindIntervalRows) {
  struct Row {
    std::vector<double> values;
    double x;
    std::size_t interval;
    double fraction;
  };
  // A coordinate shared by two intervals belongs to the one with the lower index, at fraction 1.0;
  // only the first coordinate gives 0.0. In {3, 1, 0}, x = 0.5 lies in interval 1 at (1 - 0.5) /
  // (1 - 0) = 0.5.
  const Row rows[] = {
      {{0, 1, 3}, 2.0, 1, 0.5},   {{0, 1, 3}, 1.0, 0, 1.0},
      {{0, 1, 3}, 0.0, 0, 0.0},   {{0, 1, 3}, 3.0, 1, 1.0},
      {{0, 1, 3}, 0.25, 0, 0.25}, {{3, 1, 0}, 2.0, 0, 0.5},
      {{3, 1, 0}, 0.5, 1, 0.5},   {{3, 1, 0}, 3.0, 0, 0.0},
      {{3, 1, 0}, 0.0, 1, 1.0},   {{0, 1, 2, 3, 4, 5, 6, 7}, 6.5, 6, 0.5},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.x);
    const Array a(r.values);
    double fraction = -7.0;
    EXPECT_EQ(a.findInterval(r.x, fraction), r.interval);
    EXPECT_DOUBLE_EQ(fraction, r.fraction);
  }
}

TEST(KxRectilinearArray, OutsideOrTooShortGivesFailureAndKeepsFraction) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<std::vector<double>> arrays = {{0, 1, 3}, {3, 1, 0}};
  for (const auto& values : arrays) {
    const Array a(values);
    for (double x : {3.5, -1.0, nan}) {
      // No interval yields -7.0, so finding it afterwards shows that the failed search wrote
      // nothing.
      double fraction = -7.0;
      EXPECT_EQ(a.findInterval(x, fraction), SIZE_MAX) << x;
      EXPECT_EQ(fraction, -7.0);
    }
  }
  // One coordinate bounds no interval, so even a search for exactly 2.0 fails.
  for (const auto& values : {std::vector<double>{}, std::vector<double>{2.0}}) {
    const Array a(values);
    double fraction = -7.0;
    EXPECT_EQ(a.findInterval(2.0, fraction), SIZE_MAX);
    EXPECT_EQ(fraction, -7.0);
  }
}

TEST(KxRectilinearArray, MatchesLinearScanOnAFineGrid) {
  std::vector<double> values;
  // The spacing repeats as 0.6, 0.6, 0.3 up to 18.6, so x starts and ends outside.
  for (int i = 0; i <= 37; ++i) values.push_back(i * 0.5 + (i % 3) * 0.1);
  const Array a(values);
  for (double x = -0.3; x < 20.0; x += 0.037) {
    std::size_t expected = SIZE_MAX;
    for (std::size_t i = 0; i + 1 < values.size(); ++i) {
      // Open below, closed above. findInterval also accepts the first coordinate, 0, but x steps
      // from about -0.004 to 0.033 and never lands on it.
      if (values[i] < x && x <= values[i + 1]) expected = i;
    }
    double fraction = 0;
    ASSERT_EQ(a.findInterval(x, fraction), expected) << x;
    if (expected != SIZE_MAX) {
      EXPECT_GT(fraction, 0.0);
      EXPECT_LE(fraction, 1.0);
    }
  }
}

}  // namespace

}  // namespace test_kx_rectilinear_array
