// Node signs as words and as the bit vector the cells read, against a direct comparison.
#include <gtest/gtest.h>

#include <algorithm>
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

// The nudge after a compute at level over the values from begin on, from the set and from an
// array, serially and in parallel: the moved level is shiftIsovalue's, whose every round scans the
// values, and the signs are those a compute at the moved level gives.
void expectNudgeAsTheScans(const std::vector<double>& values, std::size_t begin, double level) {
  const std::size_t n = values.size() - begin;
  app::ScalarSet set(values, KiDataSet::PER_NODE);
  KeXtractedScalarSetI<double> own("v", KiDataSet::PER_NODE);
  own.resize(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) own.set(i, values[i]);
  const double* array = own.getValues().data() + begin;

  const double bySet = shiftIsovalue(level, set, begin, values.size());
  const double byArray = shiftIsovalue(level, array, n, own.getMax(), false);
  KxNodeSignWords reference;
  reference.compute(set, begin, n, bySet);
  const std::vector<std::uint64_t> expected(reference.data(), reference.data() + (n + 63) / 64);
  for (bool parallel : {false, true}) {
    for (bool fromArray : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << (parallel ? "parallel, " : "serial, ") << (fromArray ? "array" : "set"));
      KxNodeSignWords signs;
      const std::size_t equal = fromArray ? signs.compute(array, n, level, parallel)
                                          : signs.compute(set, begin, n, level, parallel);
      ASSERT_TRUE(equal != 0 && equal != n);
      const double moved = fromArray ? signs.nudge(array, n, level, own, parallel)
                                     : signs.nudge(set, begin, n, level, parallel);
      EXPECT_EQ(moved, fromArray ? byArray : bySet);
      EXPECT_EQ(std::vector<std::uint64_t>(signs.data(), signs.data() + (n + 63) / 64), expected);
    }
  }
}

// Values that keep rounding from moving the level for several rounds, shuffled into count values
// (or more): the level a few times, level + k unit for k in [-40, 40] each with a chance of p and
// up to three times (k < 0 only when downwards, the level then being the maximum), a few values
// that are not numbers or infinite, and far values.
std::vector<double> roundsField(std::mt19937& rng, double level, double unit, bool downwards,
                                double p, std::size_t count) {
  std::uniform_real_distribution<double> unitInterval(0.0, 1.0);
  std::uniform_int_distribution<int> repeats(1, 3);
  std::vector<double> values(static_cast<std::size_t>(repeats(rng)), level);
  for (int k = -40; k <= (downwards ? -1 : 40); ++k) {
    if (k == 0 || unitInterval(rng) >= p) continue;
    values.insert(values.end(), static_cast<std::size_t>(repeats(rng)), level + unit * k);
  }
  const double kInf = std::numeric_limits<double>::infinity();
  for (double special : {std::numeric_limits<double>::quiet_NaN(), -kInf, downwards ? -kInf : kInf})
    values.push_back(special);
  const double scale = std::max(std::fabs(level), 1.0);
  while (values.size() < count) {
    const double far = (1.0 + unitInterval(rng)) * scale;
    values.push_back(downwards || unitInterval(rng) < 0.5 ? level - far : level + far);
  }
  std::shuffle(values.begin(), values.end(), rng);
  return values;
}

// Levels among values a few units in the last place away, where rounding swallows the nudge's
// steps for several rounds and each further round looks past the values before: upwards and
// downwards, with repeated values, not numbers and infinities, dense or sparse, in a few values or
// spread over the blocks of the parallel form, at a power of two (the spacing changes there),
// below one, around zero in subnormal steps, at the smallest normal number, and below zero. And a
// field whose last round needs more values than the nudge keeps from its first scan.
TEST(KxNodeSignWords, NudgeOverSeveralRoundsMatchesTheScans) {
  struct Family {
    const char* name;
    double level;
    double unit;
  };
  const Family families[] = {
      {"below a power of two", 0x1p53 - 8, 1.0},
      {"at a power of two", 0x1p53, 1.0},
      {"in steps of two", 1e16, 2.0},
      {"0.45", 0.45, std::nextafter(0.45, 1.0) - 0.45},
      {"zero", 0.0, std::numeric_limits<double>::denorm_min()},
      {"the smallest normal", std::numeric_limits<double>::min(),
       std::numeric_limits<double>::denorm_min()},
      {"below zero", -(0x1p53 - 8), 1.0},
  };
  std::mt19937 rng(23);
  for (const Family& f : families) {
    for (bool downwards : {false, true}) {
      for (int trial = 0; trial < 12; ++trial) {
        const double p = trial % 3 == 0 ? 0.3 : trial % 3 == 1 ? 0.6 : 0.95;
        const std::size_t count = trial % 4 < 2 ? 70 : 40001;
        const std::size_t begin = trial % 2 == 0 ? 0 : 3;
        SCOPED_TRACE(testing::Message()
                     << f.name << (downwards ? ", downwards" : ", upwards") << ", trial " << trial);
        // Values before the first node are never read.
        std::vector<double> values(begin, f.level - 4.0 * std::max(std::fabs(f.level), 1.0));
        const std::vector<double> nodes = roundsField(rng, f.level, f.unit, downwards, p, count);
        values.insert(values.end(), nodes.begin(), nodes.end());
        expectNudgeAsTheScans(values, begin, f.level);
      }
    }
  }

  // Offsets from 2^53 (the level at -10), farthest first, so that each new value pushes a held
  // one out: the sixth round asks for the nearest distance above 6 from 2^53 + 10; the sixteen
  // values above the level nearest it end at 2^53 + 14, the next one is just 6 away, and the
  // answer, 8, comes from 2^53 + 18. The held values alone would answer 10 and move the level to
  // 2^53 + 12 instead of 2^53 + 20.
  std::vector<double> crowded;
  for (double offset :
       {78, 76,  68, 66,  64,  58, 42,  38, 36, 30, 28, 26, 24,  18, 16,  14, 12,  10, -29, 8,
        6,  -24, 4,  -23, -22, 0,  -19, -1, -2, -3, -4, -5, -14, -6, -13, -7, -12, -8, -11, -9}) {
    crowded.push_back(0x1p53 + offset);
  }
  crowded.push_back(0x1p53 - 10);
  SCOPED_TRACE("more values than kept");
  expectNudgeAsTheScans(crowded, 0, 0x1p53 - 10);
}

}  // namespace

}  // namespace test_kx_node_sign_words
