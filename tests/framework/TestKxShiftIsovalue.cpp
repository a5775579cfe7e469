// Isovalue nudge: the documented examples, the unchanged cases and the degenerate data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "framework/KxShiftIsovalue.h"

namespace {

class ScalarSet : public KiScalardSetI {
 public:
  explicit ScalarSet(std::vector<double> v) : values(std::move(v)) {}
  std::vector<double> values;
  std::size_t getTimeStamp() const override { return 0; }
  std::string getName() const override { return "s"; }
  DataBinding getBinding() const override { return PER_NODE; }
  double getMin() const override { return *std::min_element(values.begin(), values.end()); }
  double getMax() const override { return *std::max_element(values.begin(), values.end()); }
  double get(std::size_t i) const override { return values.at(i); }
};

TEST(KxShiftIsovalue, Cases) {
  struct Case {
    const char* name;
    std::vector<double> values;
    double isovalue;
    std::size_t begin, end;
    double expected;
  };
  const Case cases[] = {
      {"up by 1% of the nearest distance", {0, 1, 2}, 1.0, 0, 3, 1.01},
      {"down at the maximum", {0, 1, 2}, 2.0, 0, 3, 1.99},
      {"none equal", {0, 1, 2}, 1.5, 0, 3, 1.5},
      {"all equal", {3, 3, 3}, 3.0, 0, 3, 3.0},
      {"empty range", {0, 1, 2}, 1.0, 2, 2, 1.0},
      {"only the range counts", {0, 1, 5, 1}, 1.0, 1, 2, 1.0},
      {"nearest is the closest value", {1, 1.5, 10, -4}, 1.0, 0, 4, 1.005},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScalarSet set(c.values);
    EXPECT_DOUBLE_EQ(shiftIsovalue(c.isovalue, set, c.begin, c.end), c.expected);
  }
}

TEST(KxShiftIsovalue, ResultNeverEqualsADataValue) {
  const ScalarSet set({-1.0, 0.0, 0.0, 1e-300, 7.0, 0.0});
  const double shifted = shiftIsovalue(0.0, set, 0, set.values.size());
  EXPECT_NE(shifted, 0.0);
  EXPECT_GT(shifted, 0.0);
  for (double v : set.values) EXPECT_NE(v, shifted);
}

TEST(KxShiftIsovalue, TinyDistanceAtLargeBaseStillMoves) {
  // The nearest value is one ulp away: 1% of it rounds back to the base, so the search moves on.
  const double base = 1.0e6;
  const double next = std::nextafter(base, 2.0e6);
  const ScalarSet set({base, next, 0.0});
  const double shifted = shiftIsovalue(base, set, 0, 3);
  EXPECT_NE(shifted, base);
  EXPECT_TRUE(std::isfinite(shifted));
}

TEST(KxShiftIsovalue, NoFiniteOtherValueTakesTheSmallestStep) {
  const double inf = std::numeric_limits<double>::infinity();
  const ScalarSet set({2.0, inf, 2.0});
  // 2 is not the maximum (inf is): one representable step upwards, not 1% of the largest double.
  EXPECT_EQ(shiftIsovalue(2.0, set, 0, 3), std::nextafter(2.0, 3.0));
  const ScalarSet withNan({2.0, std::numeric_limits<double>::quiet_NaN()});
  const double shifted = shiftIsovalue(2.0, withNan, 0, 2);
  EXPECT_NE(shifted, 2.0);
  EXPECT_NEAR(shifted, 2.0, 1e-15);
}

}  // namespace
