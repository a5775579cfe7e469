// Integer result sets (node and cell ids): values, bounds and statistics read as doubles, exact
// statistics without overflow, integer dumps.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "InterfaceStubs.h"
#include "gridlux/KeXtractedDataSetI.h"
#include "gridlux/KeXtractedDataSetIjk.h"

namespace test_ke_xtracted_scalar_set_int {

namespace {

using stubs::dump;
using IdSetI = KeXtractedScalarSetI<int>;
using IdSetIjk = KeXtractedScalarSetIjk<int>;

// Reserving does not change the size, so an empty input really gives an empty set.
IdSetI makeIds(const std::vector<int>& values) {
  IdSetI s("nodeIds", KiDataSet::PER_NODE);
  s.reserve(values.size());
  for (int v : values) s.append(v);
  return s;
}

// Joins the pattern to itself the given number of times, which makes large sums out of few
// literals.
std::vector<int> repeat(std::vector<int> pattern, std::size_t times) {
  std::vector<int> out;
  for (std::size_t t = 0; t < times; ++t) out.insert(out.end(), pattern.begin(), pattern.end());
  return out;
}

// Gives 0 to n - 1, and nothing for n = 0.
std::vector<int> range(int n) {
  std::vector<int> out;
  for (int i = 0; i < n; ++i) out.push_back(i);
  return out;
}

// 2^62 - 2^31: the variance of alternating INT_MIN and INT_MAX, far beyond 32 bits.
constexpr std::int64_t kWideVariance = 4611686016279904256LL;

// Mean and variance are integer divisions that drop the fraction, and the variance uses the
// truncated mean: (sum of squares - mean x sum) / n. For -1 and -2 the sum is -3, the mean -1 and
// the variance (5 - 3) / 2 = 1.
TEST(KeXtractedScalarSetInt, StatisticsAreTruncatingIntegerDivisionsWithoutOverflow) {
  struct Case {
    const char* what;
    std::vector<int> values;
    double mean;
    std::int64_t variance;
    bool exact;  // false: the sums left 64 bits and the variance is only close
  };
  // Two pairs of INT_MIN and INT_MAX have a sum of squares of 2^64 - 2^33 + 2, which just fits an
  // unsigned 64-bit integer. Five times INT_MIN gives 5 x 2^62, which does not, and so do three
  // pairs.
  const std::vector<Case> cases = {
      {"empty", {}, 0, 0, true},
      {"one and two", {1, 2}, 1, 1, true},  // (5 - 1 x 3) / 2
      {"mean truncates toward zero", {-1, -2}, -1, 1, true},
      {"mixed signs", {-3, 1}, -1, 4, true},  // (10 - 2) / 2
      {"smallest int alone", {INT_MIN}, INT_MIN, 0, true},
      {"ids 0 to 99999", range(100000), 49999, 833358333, true},
      {"variance beyond 32 bits", repeat({INT_MIN, INT_MAX}, 2), 0, kWideVariance, true},
      {"sum of squares beyond 64 bits", repeat({INT_MIN}, 5), INT_MIN, 0, false},
      {"both wide", repeat({INT_MIN, INT_MAX}, 3), 0, kWideVariance, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const IdSetI s = makeIds(c.values);
    const KiScalardSetI& asInterface = s;
    // The mean is returned as a double but has no fraction: 0 to 99999 gives 49999, not 49999.5.
    EXPECT_EQ(s.getMean(), c.mean);
    // The root is taken of the already truncated variance, so the result itself may have a
    // fraction.
    const double expected = std::sqrt(static_cast<double>(c.variance));
    if (c.exact) {
      EXPECT_EQ(s.getStandardDeviation(), expected);
    } else {
      // The relative part covers large deviations, the added 1e-9 the case where the expected
      // value is 0.
      EXPECT_NEAR(s.getStandardDeviation(), expected, 1e-9 * expected + 1e-9);
    }
    if (!c.values.empty()) {
      // Reading through the interface converts the stored int to double. The empty case has no
      // index 0 and is skipped.
      EXPECT_EQ(asInterface.get(0), static_cast<double>(c.values[0]));
    }
  }
  EXPECT_EQ(makeIds(range(100000)).getStandardDeviation(), std::sqrt(833358333.0));
}

TEST(KeXtractedScalarSetInt, BoundsAndDumps) {
  const IdSetI seven = makeIds({7});
  EXPECT_EQ(seven.get(0), 7.0);
  EXPECT_EQ(dump(static_cast<const KiDataSet&>(seven)),
            "# dataset name\nnodeIds\n# min \n7\n# max \n7\n# dataset size\n1\n7\n");

  const IdSetI smallest = makeIds({INT_MIN});
  // A double represents INT_MIN exactly, so the bound can be compared for equality.
  EXPECT_EQ(smallest.getMin(), -2147483648.0);
  EXPECT_EQ(smallest.getMax(), -2147483648.0);
  // Bounds print as doubles, values as integers.
  EXPECT_EQ(dump(static_cast<const KiDataSet&>(smallest)),
            "# dataset name\nnodeIds\n# min \n-2.14748e+09\n# max \n-2.14748e+09\n"
            "# dataset size\n1\n-2147483648\n");

  const IdSetI empty = makeIds({});
  // Without values the bounds are the limits of int, crossed over so that a first value would
  // replace both. The dump leaves them out.
  EXPECT_EQ(empty.getMin(), 2147483647.0);
  EXPECT_EQ(empty.getMax(), -2147483648.0);
  EXPECT_EQ(dump(static_cast<const KiDataSet&>(empty)),
            "# dataset name\nnodeIds\n# dataset size\n0\n");
}

TEST(KeXtractedScalarSetInt, CellIdsOnThreeIndices) {
  IdSetIjk ids("cellIds", KiDataSet::PER_CELL);
  EXPECT_EQ(dump(static_cast<const KiDataSet&>(ids)),
            "# dataset name\ncellIds\n# dataset size\n0\n");
  // The fill of -1 cannot come from 10 j + i, so a position the loop failed to reach would appear
  // in the bounds and the dump.
  ids.resize(2, 2, 1, -1);
  for (std::size_t j = 0; j < 2; ++j)
    for (std::size_t i = 0; i < 2; ++i) ids.set(i, j, 0, static_cast<int>(10 * j + i));
  // One stamp after the last write marks the whole batch as changed.
  ids.updateTimeStamp();
  const KiScalardSetIjk& asInterface = ids;
  // Value (1,1,0) is 10 x 1 + 1 and lies at flat position 1 + 1 x 2 = 3.
  EXPECT_EQ(asInterface.get(1, 1, 0), 11.0);
  EXPECT_EQ(asInterface.getMin(), 0.0);
  EXPECT_EQ(asInterface.getMax(), 11.0);
  EXPECT_EQ(ids.getMean(), 5.0);  // 22 / 4 truncated
  EXPECT_EQ(ids.getSizeI(), 2u);
  EXPECT_EQ(dump(static_cast<const KiDataSet&>(ids)),
            "# dataset name\ncellIds\n# min \n0\n# max \n11\n# dataset size\n4\n0\n1\n10\n11\n");

  KiDataSet* base = &ids;
  // The shared state is named by two types: int for the stored values, double for what the
  // interface reports.
  auto* state = dynamic_cast<KeXtractedDataSet<int, double>*>(base);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->getValues(), (std::vector<int>{0, 1, 10, 11}));
  EXPECT_EQ(dynamic_cast<IdSetIjk*>(base), &ids);

  const IdSetIjk copy(ids);
  // The copy keeps the stamp of its source, as it holds the same data.
  EXPECT_EQ(copy.getTimeStamp(), ids.getTimeStamp());
  // Flat position 0 + 1 x 2 = 2 holds 10.
  EXPECT_EQ(copy.get(0, 1, 0), 10.0);

  const std::size_t stamp = ids.getTimeStamp();
  ids.clear();
  EXPECT_GT(ids.getTimeStamp(), stamp);
  EXPECT_EQ(ids.getSizeI() + ids.getSizeJ() + ids.getSizeK(), 0u);
  // An empty set has mean 0, so the division by the count must not be carried out.
  EXPECT_EQ(ids.getMean(), 0.0);
}

}  // namespace

}  // namespace test_ke_xtracted_scalar_set_int
