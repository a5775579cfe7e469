// Isovalue nudge: the documented examples, the unchanged cases and the degenerate data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "framework/KxShiftIsovalue.h"

namespace test_kx_shift_isovalue {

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
    // The array form, serial or on the module's threads, gives the same bits.
    for (bool parallel : {false, true}) {
      EXPECT_EQ(shiftIsovalue(c.isovalue, set.values.data() + c.begin, c.end - c.begin,
                              set.getMax(), parallel),
                shiftIsovalue(c.isovalue, set, c.begin, c.end));
    }
  }
}

// Large enough for the parallel scans to split: the nearest value, NaNs and infinities sit in
// different blocks, and the second search step (1% of the nearest rounds back) runs too.
TEST(KxShiftIsovalue, ArrayFormInParallelEqualsSetForm) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double base = 1.0e6;
  std::vector<double> values(300000);
  for (std::size_t i = 0; i < values.size(); ++i)
    values[i] = base + 1.0 + static_cast<double>(i % 977);
  values[5] = base;
  values[70000] = nan;
  values[150000] = -inf;
  values[299990] = base - 0.25;
  values[123456] = base;
  const ScalarSet set(values);
  for (double level : {base, base - 0.25, base + 1.0, base + 3.5}) {
    SCOPED_TRACE(level);
    const double expected = shiftIsovalue(level, set, 0, values.size());
    EXPECT_EQ(shiftIsovalue(level, values.data(), values.size(), set.getMax(), false), expected);
    EXPECT_EQ(shiftIsovalue(level, values.data(), values.size(), set.getMax(), true), expected);
  }
  // One ulp away: the first steps round back to the base.
  std::vector<double> tiny(100000, 0.0);
  tiny[0] = base;
  tiny[99999] = std::nextafter(base, 2.0e6);
  const ScalarSet tinySet(tiny);
  EXPECT_EQ(shiftIsovalue(base, tiny.data(), tiny.size(), tinySet.getMax(), true),
            shiftIsovalue(base, tinySet, 0, tiny.size()));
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

}  // namespace test_kx_shift_isovalue
