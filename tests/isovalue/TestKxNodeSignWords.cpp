// Node signs as words and as the bit vector the cells read, against a direct comparison.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "UnitCubeMesh.h"
#include "framework/KxShiftIsovalue.h"
#include "gridlux/KeXtractedDataSetI.h"
#include "isovalue/KxNodeSignWords.h"

namespace test_kx_node_sign_words {

namespace {

// Node counts around word boundaries and around the blocks of words of the parallel form, from a
// first node id of 0 and further on, with values that often equal the level and sometimes are not
// numbers: every bit is "strictly below the level", in words and in the bit vector, and the count
// of values equal to the level is exact, serially and in parallel.
TEST(KxNodeSignWords, SignsAndEqualCountMatchADirectComparison) {
  std::mt19937 rng(7);
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const double level = 2.0;
  KxNodeSignWords signs;  // reused, as the extractor does, from larger to smaller counts
  for (bool parallel : {false, true}) {
    for (std::size_t begin : {0u, 5u, 64u}) {
      for (std::size_t n : {40001u, 16384u, 200u, 129u, 128u, 65u, 64u, 63u, 1u, 0u}) {
        SCOPED_TRACE(testing::Message() << "begin " << begin << " nodes " << n << " " << parallel);
        app::ScalarSet values("v", KiDataSet::PER_NODE);
        values.values.assign(begin + n, 100.0);  // ids below begin are never read
        std::size_t equal = 0;
        for (std::size_t k = 0; k < n; ++k) {
          const int draw = std::uniform_int_distribution<int>(0, 9)(rng);
          // Long runs below the level fill whole words; the rest mixes all cases.
          const double v = k >= 70 && k < 140 ? 1.0 : draw == 0 ? kNaN : draw < 4 ? level : draw;
          values.values[begin + k] = v;
          equal += v == level ? 1 : 0;
        }
        EXPECT_EQ(signs.compute(values, begin, n, level, parallel), equal);
        std::vector<bool> bits(3, true);
        signs.unpack(bits, n, parallel);
        ASSERT_EQ(bits.size(), n);
        ASSERT_EQ(signs.data() == nullptr, n == 0);
        for (std::size_t k = 0; k < n; ++k) {
          const bool below = values.values[begin + k] < level;
          ASSERT_EQ(bits[k], below) << k;
          ASSERT_EQ(((signs.data()[k / 64] >> (k % 64)) & 1u) != 0, below) << k;
        }
        // Bits past the last node stay clear, so that no node outside the range reads as below.
        if (n % 64 != 0) {
          EXPECT_EQ(signs.data()[n / 64] >> (n % 64), 0u);
        }
      }
    }
  }
}

// The nudge after a compute that found some values equal to the level moves the level exactly as
// shiftIsovalue does and leaves the signs that a compute at the moved level gives: upwards and
// downwards (at the maximum), with values that are not numbers or infinite, with no finite value
// beyond, with the next value one unit in the last place away, with steps that rounding swallows at
// first (also on many nodes), with a larger value of the set outside the node range, and on many
// nodes; serially and in parallel, from a set and from an array.
TEST(KxNodeSignWords, NudgeMatchesTheFullNudgeAndSigns) {
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::vector<double> values;
    std::size_t begin;
    double level;
  };
  std::vector<Case> cases = {
      {"upwards", {0, 1, 2, 1}, 0, 1.0},
      {"downwards at the maximum", {0, 1, 2, 2}, 0, 2.0},
      {"not numbers and infinities", {kNaN, 1, 3, 1, -kInf, kInf}, 0, 1.0},
      {"no finite value beyond", {1, kInf, 1}, 0, 1.0},
      {"the next value one unit in the last place away",
       {1, std::nextafter(1.0, 2.0), 0.5},
       0,
       1.0},
      {"steps swallowed at first", {1e16, 1e16 + 2, 1e17, 1e16}, 0, 1e16},
      {"steps swallowed at first, downwards", {1e16, 1e16 - 2, -1e17, 1e16}, 0, 1e16},
      {"a larger set value outside the range", {5, 0, 1, 2, 2}, 1, 2.0},
  };
  // Specials spread over two words, where the neighbours are found two values to a compare.
  Case spread{"not numbers and infinities over two words", std::vector<double>(67, 1.0), 0, 1.0};
  const double specials[] = {kNaN, 3, -kInf, kInf, 2.5, kNaN, 0.5, 1.5, -0.0, 7, 0.75, kInf};
  for (std::size_t i = 0; i < std::size(specials); ++i) spread.values[5 * i + 1] = specials[i];
  cases.push_back(spread);
  // Whole words below, above with not numbers, all not numbers, then the values at the level.
  Case sides{"whole words on either side", std::vector<double>(4 * 64 + 5, 1.0), 0, 1.0};
  for (std::size_t j = 0; j < 64; ++j) {
    sides.values[j] = -0.5 * static_cast<double>(j % 7) - (j == 37 ? 0.0 : 0.25);
    sides.values[64 + j] = j % 5 == 2 ? kNaN : 1.5 + static_cast<double>((j * 11) % 13);
    sides.values[128 + j] = kNaN;
  }
  sides.values[64 + 40] = 1.125;
  sides.values[64 + 41] = kInf;
  cases.push_back(sides);
  Case many{"many nodes", std::vector<double>(40001), 3, 4.0};
  std::mt19937 rng(11);
  for (double& v : many.values) v = std::uniform_int_distribution<int>(0, 9)(rng);
  cases.push_back(many);
  // Rounds past the first scan the values, in blocks of the parallel form: upwards, and
  // downwards from the maximum.
  for (double direction : {1.0, -1.0}) {
    Case swallowed{direction > 0 ? "steps swallowed at first, many nodes"
                                 : "steps swallowed at first, downwards, many nodes",
                   std::vector<double>(40001, 1e16), 2, 1e16};
    for (std::size_t i = 2; i < swallowed.values.size(); i += 7) {
      swallowed.values[i] = i % 3 == 0 ? 1e16 + 2 * direction : 1e16 - 1e17;
    }
    cases.push_back(swallowed);
  }

  for (const Case& c : cases) {
    for (bool parallel : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (parallel ? " parallel" : " serial"));
      const std::size_t n = c.values.size() - c.begin;
      app::ScalarSet set("v", KiDataSet::PER_NODE);
      set.values = c.values;
      KeXtractedScalarSetI<double> own("v", KiDataSet::PER_NODE);
      own.resize(c.values.size());
      for (std::size_t i = 0; i < c.values.size(); ++i) own.set(i, c.values[i]);
      const double* array = own.getValues().data() + c.begin;

      const double bySet = shiftIsovalue(c.level, set, c.begin, c.values.size());
      const double byArray = shiftIsovalue(c.level, array, n, own.getMax(), false);
      ASSERT_NE(bySet, c.level);
      KxNodeSignWords reference;
      reference.compute(set, c.begin, n, bySet);
      const std::vector<std::uint64_t> expected(reference.data(), reference.data() + (n + 63) / 64);

      for (bool fromArray : {false, true}) {
        SCOPED_TRACE(fromArray ? "array" : "set");
        KxNodeSignWords signs;
        const std::size_t equal = fromArray ? signs.compute(array, n, c.level, parallel)
                                            : signs.compute(set, c.begin, n, c.level, parallel);
        ASSERT_TRUE(equal != 0 && equal != n);
        const double moved = fromArray ? signs.nudge(array, n, c.level, own, parallel)
                                       : signs.nudge(set, c.begin, n, c.level, parallel);
        EXPECT_EQ(moved, fromArray ? byArray : bySet);
        const std::vector<std::uint64_t> words(signs.data(), signs.data() + (n + 63) / 64);
        EXPECT_EQ(words, expected);
      }
    }
  }
}

}  // namespace

}  // namespace test_kx_node_sign_words
