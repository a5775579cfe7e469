// Small matrices: the inversion cases, including the singular ones, and the products.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "framework/KxMatrix2x2.h"
#include "framework/KxMatrix3x3.h"

namespace test_kx_matrix {

namespace {

using V = KbVec3<double>;

// Checks in-place inversion, determinants and products of the 2x2 and 3x3 matrices. The 3x3
// entries lie column by column in m, and the 2x2 tests cover both row and column construction. A
// refused inversion returns false and must leave the entries as they were, so the tests compare
// the contents as well as the answer. The 3x3 inversion is also held bit for bit to a reference
// written out in the test, over pseudo-random entries.
void expectEntries(const KxMatrix3x3& m, const double (&expected)[9]) {
  for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(m.m[i], expected[i]) << "entry " << i;
}

TEST(KxMatrix3x3, InversionCases) {
  struct Case {
    const char* name;
    V c0, c1, c2;
    bool invertible;
    double expected[9];  // column by column; the input itself when not invertible
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Singularity is judged relative to the size of the determinant's terms, not by the determinant
  // alone. In "singular within rounding" the determinant is about -3e-14 while the term magnitudes
  // add up to 102, a ratio near 3e-16, so it is refused. In "small but regular" the determinant is
  // only 1e-30, but so is the sum of magnitudes, and the ratio is 1.
  const Case cases[] = {
      {"identity", V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), true, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {"diagonal", V(2, 0, 0), V(0, 4, 0), V(0, 0, 8), true, {0.5, 0, 0, 0, 0.25, 0, 0, 0, 0.125}},
      {"equal columns", V(1, 2, 3), V(4, 5, 6), V(1, 2, 3), false, {1, 2, 3, 4, 5, 6, 1, 2, 3}},
      {"zero matrix", V(0, 0, 0), V(0, 0, 0), V(0, 0, 0), false, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"zero column", V(1, 0, 0), V(0, 1, 0), V(0, 0, 0), false, {1, 0, 0, 0, 1, 0, 0, 0, 0}},
      {"singular within rounding",
       V(1, 2, 3),
       V(4, 5, 6),
       V(1, 2, 3 + 1e-14),
       false,
       {1, 2, 3, 4, 5, 6, 1, 2, 3 + 1e-14}},
      {"small but regular",
       V(1e-10, 0, 0),
       V(0, 1e-10, 0),
       V(0, 0, 1e-10),
       true,
       {1e10, 0, 0, 0, 1e10, 0, 0, 0, 1e10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KxMatrix3x3 m(c.c0, c.c1, c.c2);
    EXPECT_EQ(m.invert(), c.invertible);
    expectEntries(m, c.expected);
  }
  KxMatrix3x3 withNan(V(nan, 0, 0), V(0, 1, 0), V(0, 0, 1));
  // A NaN entry must lead to a refusal, not to an inverse full of NaN.
  EXPECT_FALSE(withNan.invert());
}

// The sums of the positive and negative terms, formed without a branch on their signs, against
// the branched sums on entries of every kind (signed zeros, tiny, huge, infinite, NaN): the same
// answer and the same bits.
TEST(KxMatrix3x3, InversionBitsAgainstBranchedSums) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double values[] = {0.0,    -0.0,    1.0,   -1.0, 2.5, -3.0, 0.1,
                           1e-300, -1e-300, 1e300, -inf, inf, nan};
  const auto reference = [](const double(&a)[9], double(&out)[9]) {
    std::copy(a, a + 9, out);
    // An exact identity returns as it came. The general formula would turn its zeros into negative
    // ones, since out[1] would be -(1 * 0 - 0 * 0) / 1 = -0.0, and the bitwise comparison would
    // see that.
    if (a[0] == 1.0 && a[4] == 1.0 && a[8] == 1.0 && a[1] == 0.0 && a[2] == 0.0 && a[3] == 0.0 &&
        a[5] == 0.0 && a[6] == 0.0 && a[7] == 0.0) {
      return true;
    }
    const double terms[6] = {a[4] * a[0] * a[8],    a[5] * a[1] * a[6],    a[3] * a[2] * a[7],
                             -(a[4] * a[2] * a[6]), -(a[3] * a[1] * a[8]), -(a[5] * a[0] * a[7])};
    double pos = 0.0, neg = 0.0;
    // A NaN term fails the comparison and lands in neg, while -0.0 counts as non-negative and goes
    // to pos.
    for (double t : terms) (t >= 0.0 ? pos : neg) += t;
    const double det = neg + pos;
    // pos - neg is the sum of the term magnitudes. The negated >= also refuses a NaN ratio, such
    // as 0 / 0 from a zero matrix, which a plain < would let through.
    if (!(std::fabs(det / (pos - neg)) >= 1e-15)) return false;
    // Cofactors over the determinant, stored by columns like the input. The order of operations
    // and the place of each negation matter here, because rounding and the sign of zero show up in
    // the compared bits.
    out[0] = (a[8] * a[4] - a[7] * a[5]) / det;
    out[1] = -(a[8] * a[1] - a[7] * a[2]) / det;
    out[2] = (a[5] * a[1] - a[4] * a[2]) / det;
    out[3] = -(a[8] * a[3] - a[6] * a[5]) / det;
    out[4] = (a[8] * a[0] - a[6] * a[2]) / det;
    out[5] = -(a[5] * a[0] - a[3] * a[2]) / det;
    out[6] = (a[7] * a[3] - a[6] * a[4]) / det;
    out[7] = -(a[7] * a[0] - a[6] * a[1]) / det;
    out[8] = (a[4] * a[0] - a[3] * a[1]) / det;
    return true;
  };
  std::uint64_t state = 12345;
  const std::size_t numValues = sizeof values / sizeof values[0];
  int inverted = 0;
  for (int sample = 0; sample < 20000; ++sample) {
    double a[9];
    for (double& e : a) {
      // A fixed seed makes each run test the same matrices. The upper bits are taken because the
      // low bits of such a generator repeat after short periods.
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      // Mostly ordinary values, so that many samples invert.
      const std::size_t pick = (state >> 33) % (2 * numValues);
      // With 13 special values pick runs from 0 to 25: below 13 it selects one of them, otherwise
      // it gives a whole number from -3 to 3, for example 13 % 7 - 3 = 3.
      e = pick < numValues ? values[pick] : static_cast<double>(pick % 7) - 3.0;
    }
    double expected[9];
    const bool invertible = reference(a, expected);
    KxMatrix3x3 m(V(a[0], a[1], a[2]), V(a[3], a[4], a[5]), V(a[6], a[7], a[8]));
    ASSERT_EQ(m.invert(), invertible) << "sample " << sample;
    // Comparing bytes tells 0.0 from -0.0 and lets equal NaN patterns match, which == does not.
    // For a refused matrix expected still holds the input, so this also checks that invert left it
    // alone.
    ASSERT_EQ(std::memcmp(m.m, expected, sizeof expected), 0) << "sample " << sample;
    inverted += invertible;
  }
  // Guards against a run in which nearly every sample is refused and the inverse formulas go
  // untested.
  EXPECT_GT(inverted, 1000);
}

TEST(KxMatrix3x3, InverseTimesMatrixIsIdentity) {
  const V c0(2, 1, 0.5), c1(-1, 3, 2), c2(0.25, -2, 4);
  KxMatrix3x3 m(c0, c1, c2);
  // Taken before invert overwrites m; the last check needs the determinant of the original,
  // 37.125.
  const double det = m.determinant();
  ASSERT_TRUE(m.invert());
  // Columns of M are c0, c1, c2: M^-1 maps each back onto a unit vector.
  const V columns[3] = {c0, c1, c2};
  for (int c = 0; c < 3; ++c) {
    V out;
    m.multiply(columns[c], out);
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(out[r], r == c ? 1.0 : 0.0, 1e-14);
  }
  // det(M^-1) = 1 / det(M).
  EXPECT_NEAR(m.determinant() * det, 1.0, 1e-14);
}

TEST(KxMatrix3x3, DeterminantAndMultiply) {
  KxMatrix3x3 m(V(1, 2, 3), V(0, 1, 4), V(5, 6, 0));
  EXPECT_DOUBLE_EQ(m.determinant(), 1.0);
  // The arguments are row, then column: (2, 0) is the third entry of the first column.
  EXPECT_DOUBLE_EQ(m.get(2, 0), 3.0);
  EXPECT_DOUBLE_EQ(m.get(0, 2), 5.0);
  V v(1, 1, 1);
  // The result must not be written before the input is fully read. With x already overwritten by
  // 6, y would become 2 * 6 + 1 + 6 = 19 instead of 9.
  m.multiply(v, v);  // in place
  EXPECT_EQ(v, V(6, 9, 7));
}

TEST(KxMatrix2x2, InversionCases) {
  KxMatrix2x2 singular = KxMatrix2x2::fromRows(1, 2, 2, 4);
  EXPECT_FALSE(singular.invert());
  EXPECT_EQ(singular, KxMatrix2x2::fromRows(1, 2, 2, 4));

  KxMatrix2x2 diag = KxMatrix2x2::fromRows(2, 0, 0, 4);
  EXPECT_TRUE(diag.invert());
  EXPECT_EQ(diag, KxMatrix2x2::fromRows(0.5, 0, 0, 0.25));

  KxMatrix2x2 general = KxMatrix2x2::fromRows(3, 1, 2, 4);
  KxMatrix2x2 inverse = general;
  ASSERT_TRUE(inverse.invert());
  KxVec2d out;
  // The determinant is 10 and the inverse has the rows (0.4, -0.1) and (-0.2, 0.3), so (3, 2) maps
  // to (1, 0).
  inverse.multiply({3, 2}, out);  // first column of general
  EXPECT_NEAR(out[0], 1.0, 1e-15);
  EXPECT_NEAR(out[1], 0.0, 1e-15);
}

TEST(KxMatrix2x2, ConstructionAndProducts) {
  // The last argument says whether the two vectors are rows or columns, so the same vectors with
  // the other flag give the transpose.
  const KxMatrix2x2 rows({1, 2}, {3, 4}, true);
  const KxMatrix2x2 cols({1, 2}, {3, 4}, false);
  EXPECT_EQ(rows, KxMatrix2x2::fromRows(1, 2, 3, 4));
  EXPECT_EQ(cols, rows.transpose());
  EXPECT_DOUBLE_EQ(rows.determinant(), -2.0);

  // Dropping axis 1 keeps x and z.
  EXPECT_EQ(KxMatrix2x2(V(1, 9, 2), V(3, 9, 4), 1, true), rows);
  EXPECT_EQ(KxMatrix2x2(V(9, 1, 2), V(9, 3, 4), 0, false), cols);
  EXPECT_EQ(KxMatrix2x2(V(1, 2, 9), V(3, 4, 9), 2, true), rows);

  KxVec2d out;
  rows.multiply({1, 1}, out);
  EXPECT_EQ(out, (KxVec2d{3, 7}));
  // Sums down the columns, 1 + 3 and 2 + 4, where multiply summed along the rows.
  rows.multiplyTransposed({1, 1}, out);
  EXPECT_EQ(out, (KxVec2d{4, 6}));

  KxMatrix2x2 m;
  m.setScaledIdentity(3);
  EXPECT_EQ(m, KxMatrix2x2({3, 3}));
  m.setIdentity();
  EXPECT_EQ(m, KxMatrix2x2::fromRows(1, 0, 0, 1));
}

TEST(KxMatrix2x2, DiffersByTolerance) {
  const KxMatrix2x2 a = KxMatrix2x2::fromRows(1, 2, 3, 4);
  EXPECT_FALSE(a.differs(KxMatrix2x2::fromRows(1, 2, 3, 4.1), 0.2));
  EXPECT_TRUE(a.differs(KxMatrix2x2::fromRows(1, 2, 3, 4.3), 0.2));
  // 4.5 - 4 is exactly 0.5 in binary, so this tests the limit itself without rounding.
  EXPECT_FALSE(a.differs(KxMatrix2x2::fromRows(1, 2, 3, 4.5), 0.5));  // strictly more
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A NaN difference compares false with the tolerance, so a NaN entry is not reported as a
  // difference even at tolerance 0.
  EXPECT_FALSE(a.differs(KxMatrix2x2::fromRows(nan, 2, 3, 4), 0.0));
}

}  // namespace

}  // namespace test_kx_matrix
