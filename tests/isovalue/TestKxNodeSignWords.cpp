// Node signs as words and as the bit vector the cells read, against a direct comparison.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "UnitCubeMesh.h"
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

}  // namespace

}  // namespace test_kx_node_sign_words
