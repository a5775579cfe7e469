/*
 * Checks a six-float box, rounded outwards from a double box, in two ways. First, points are
 * classified against the float box, and whenever the answer is inside or outside it must match the
 * double box's own inclusive test; an undecided answer is accepted, so separate expectations make
 * sure that answers are really given. Second, the rounding itself is compared with a plain
 * reference that handles one bound after another, down to the bits of the floats and the mask of
 * inexact bounds. Random inputs come from fixed seeds.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "probe/KxCompactBox.h"

namespace test_kx_compact_box {

namespace {

using KbVec3d = KbVec3<double>;

// The type matters where this is a direction for nextafter: a double steps to the neighbouring
// double, while the float macro INFINITY together with a float argument steps to the neighbouring
// float.
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The double box's inclusive test is the oracle: a decided answer always equals it.
void expectAgrees(const KxBox3d& box, const KbVec3d& p) {
  // An undecided answer passes without any check, so this helper alone would accept a classifier
  // that never decides. The count of decided answers and the direct expectations in the tests
  // close that gap.
  const KxCompactBox compact = KxCompactBox::enclosing(box);
  const KxCompactBox::Answer answer = compact.classify(p);
  if (answer != KxCompactBox::UNDECIDED) {
    ASSERT_EQ(answer == KxCompactBox::INSIDE, box.contains(p))
        << box.v[0] << " " << box.v[3] << " point " << p.x << " " << p.y << " " << p.z;
  }
}

// Bounds and points a few double or float steps apart, around float-exact and inexact bounds.
TEST(KxCompactBox, DecidedAnswersEqualTheDoubleBoxNearEveryBound) {
  std::mt19937_64 random(20240611);
  std::uniform_real_distribution<double> u(-3.0, 3.0);
  std::uniform_int_distribution<int> steps(-3, 3);
  std::size_t decided = 0, total = 0;
  for (int trial = 0; trial < 2000; ++trial) {
    KxBox3d box;
    for (int a = 0; a < 3; ++a) {
      double lo = u(random), hi = u(random);
      if (lo > hi) std::swap(lo, hi);
      // Rounding both ends to float keeps lo <= hi, because the conversion is monotonic.
      if (trial % 2 == 0) {  // float-exact bounds
        lo = static_cast<float>(lo);
        hi = static_cast<float>(hi);
      }
      box.v[a] = lo;
      box.v[a + 3] = hi;
    }
    for (int sample = 0; sample < 20; ++sample) {
      KbVec3d p;
      for (int a = 0; a < 3; ++a) {
        // Even samples sit near the lower corner and odd ones near the upper: sample 3 on axis 1
        // takes v[1 + 3], the upper y bound.
        const double bound = box.v[a + 3 * (sample % 2)];
        double c = bound;
        const int n = steps(random);
        // Every third sample lands on the bound's nearest float or one float step beside it. For
        // an inexact bound that nearest float may lie on either side of the double.
        if (sample % 3 == 0) {
          const float f = static_cast<float>(bound);
          c = std::nextafter(f, n < 0 ? -INFINITY : INFINITY);
          if (n == 0) c = f;
        } else {
          // The other samples move up to three double steps, far less than a float step, so
          // casting such a point to float would often lose the difference.
          for (int s = 0; s < std::abs(n); ++s) c = std::nextafter(c, n < 0 ? -kInf : kInf);
        }
        // Samples 4, 9, 14 and 19 drop the stepped value for a uniform one, which mixes in points
        // unrelated to the bounds.
        p[a] = sample % 5 == 4 ? u(random) : c;
      }
      expectAgrees(box, p);
      ++total;
      if (KxCompactBox::enclosing(box).classify(p) != KxCompactBox::UNDECIDED) ++decided;
    }
    // Points well inside and well outside are always decided.
    const KbVec3d centre((box.v[0] + box.v[3]) / 2, (box.v[1] + box.v[4]) / 2,
                         (box.v[2] + box.v[5]) / 2);
    // Below 3 in magnitude a float step is at most 2^-22, about 2.4e-7. With sides over 1e-3 the
    // centre is at least about 5e-4 from each bound, so rounding cannot blur the answer.
    if (box.v[3] - box.v[0] > 1e-3 && box.v[4] - box.v[1] > 1e-3 && box.v[5] - box.v[2] > 1e-3) {
      EXPECT_EQ(KxCompactBox::enclosing(box).classify(centre), KxCompactBox::INSIDE);
    }
    // No upper bound exceeds 3, so x = 4 is outside whatever the other axes hold.
    EXPECT_EQ(KxCompactBox::enclosing(box).classify(KbVec3d(4, 0, 0)), KxCompactBox::OUTSIDE);
  }
  // Of the 40,000 samples more than 20,000 must be decided, although they crowd around the bounds.
  EXPECT_GT(decided, total / 2);
}

TEST(KxCompactBox, SpecialBoxesAndPoints) {
  const KxBox3d unit{{0, 0, 0, 1, 1, 1}};
  const KxBox3d huge{{-DBL_MAX, -1e300, -kInf, DBL_MAX, 1e300, kInf}};
  const KxBox3d beyondFloats{{1e300, 1e300, 1e300, 2e300, 2e300, 2e300}};
  // Here the bounds fall below or between floats. The y side has no width: the float nearest 0.1
  // lies above it, so the lower bound has to step down while the upper one can stay.
  const KxBox3d tiny{{1e-310, 0.1, -1e-45, 2e-310, 0.1, 1e-45}};
  const KxBox3d boxes[] = {unit, huge, beyondFloats, tiny, KxBox3d::empty(), KxBox3d::inverted()};
  const KbVec3d points[] = {{0.5, 0.5, 0.5},
                            {0, 0, 0},
                            {1, 1, 1},
                            {1e300, 0, 0},
                            {1.5e300, 1.5e300, 1.5e300},
                            {3e38, 0, 0},
                            {1.5e-310, 0.1, 0},
                            {kInf, 0, 0},
                            {-kInf, 0, 0},
                            {kNaN, 0.5, 0.5},
                            {0.5, kNaN, 0.5},
                            {0.5, 0.5, kNaN},
                            {0.5, 0.5, kInf},
                            {0.5, 1, -0.0},
                            {-0.0, 0.5, 1.5},
                            {32767, 32767, 32767},
                            {DBL_MAX, 0, 0}};
  for (const KxBox3d& box : boxes) {
    for (const KbVec3d& p : points) expectAgrees(box, p);
  }
  // Float-exact bounds decide every point, inclusive at both ends.
  for (const KbVec3d& p : {KbVec3d(0, 0, 0), KbVec3d(1, 1, 1), KbVec3d(0.5, 0.25, 1)}) {
    EXPECT_EQ(KxCompactBox::enclosing(unit).classify(p), KxCompactBox::INSIDE);
  }
  // This point is 1 + 2^-52, which becomes exactly 1 when cast to float; it is outside only if
  // that lost difference is taken into account.
  EXPECT_EQ(KxCompactBox::enclosing(unit).classify(KbVec3d(std::nextafter(1.0, 2.0), 0.5, 0.5)),
            KxCompactBox::OUTSIDE);
  // A NaN on any axis, or a point outside on one axis only, is outside.
  for (const KbVec3d& p :
       {KbVec3d(kNaN, 0.5, 0.5), KbVec3d(0.5, kNaN, 0.5), KbVec3d(0.5, 0.5, kNaN),
        KbVec3d(0.5, 0.5, 1.5), KbVec3d(0.5, -0.5, 0.5)}) {
    EXPECT_EQ(KxCompactBox::enclosing(unit).classify(p), KxCompactBox::OUTSIDE) << p;
    EXPECT_TRUE(KxCompactBox::enclosing(unit).misses(p)) << p;
  }
  // Negative zero compares equal to the lower bound 0, so it counts as inside.
  EXPECT_EQ(KxCompactBox::enclosing(unit).classify(KbVec3d(-0.0, 1, -0.0)), KxCompactBox::INSIDE);
  // The inverted box of a cell without nodes holds nothing, not even huge points.
  EXPECT_EQ(KxCompactBox::enclosing(KxBox3d::inverted()).classify(KbVec3d(DBL_MAX, 0, 0)),
            KxCompactBox::OUTSIDE);
}

// The rounding as it was first written, one bound at a time: the nearest float, moved one step
// towards the outside by nextafter when on the wrong side.
KxCompactBox nextafterEnclosing(const KxBox3d& box) {
  KxCompactBox c;
  c.inexact = 0;
  for (int a = 0; a < 6; ++a) {
    const double d = box.v[a];
    float f = static_cast<float>(d);
    if (a < 3) {
      // The negated comparison also catches NaN, which nextafter returns as NaN. For 1e300 the
      // cast gives infinity, and the step down makes the lower bound FLT_MAX.
      if (!(static_cast<double>(f) <= d)) f = std::nextafter(f, -INFINITY);
    } else {
      if (!(static_cast<double>(f) >= d)) f = std::nextafter(f, INFINITY);
    }
    // Bit a marks bound a: an inexact upper z alone gives 1 << 5 = 32. A NaN never equals itself,
    // so its bit is set, while an infinite bound is exact and leaves its bit clear.
    if (static_cast<double>(f) != d) c.inexact |= 1u << a;
    c.v[a] = f;
  }
  return c;
}

// Copying the bytes allows NaN payloads that have no literal.
double fromBits(std::uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// Exact floats, doubles between floats and halfway between them, signed zeros, float denormals
// and their halves, the float range's ends and beyond, infinities and NaNs of either sign and
// payload: every value in every one of the six bounds, and random bit patterns, give the same
// floats bit for bit and the same mask as the nextafter rounding.
TEST(KxCompactBox, EnclosingEqualsTheNextafterRoundingBitForBit) {
  // Kept as doubles so that the products below can lie between floats or past their range. FLT_MAX
  // times 1 + 2^-25 is just short of halfway to the next power of two and casts back to FLT_MAX;
  // with 1 + 2^-24 it casts to infinity.
  const double fltMax = FLT_MAX, fltTrue = std::numeric_limits<float>::denorm_min();
  const std::vector<double> values = {0.0,
                                      -0.0,
                                      1.0,
                                      -1.0,
                                      0.5,
                                      0.1,
                                      -0.1,
                                      1.0 / 3,
                                      -2.0 / 3,
                                      1e7 + 0.5,
                                      1.0 + std::ldexp(1.0, -24),
                                      1.0 + std::ldexp(3.0, -25),
                                      -(1.0 + std::ldexp(1.0, -24)),
                                      std::nextafter(1.0, 2.0),
                                      std::nextafter(1.0, 0.0),
                                      std::nextafter(-1.0, 0.0),
                                      fltMax,
                                      -fltMax,
                                      fltMax * (1 + std::ldexp(1.0, -25)),
                                      -fltMax * (1 + std::ldexp(1.0, -25)),
                                      fltMax * (1 + std::ldexp(1.0, -24)),
                                      -fltMax * (1 + std::ldexp(1.0, -24)),
                                      std::nextafter(fltMax, 0.0),
                                      1e39,
                                      -1e39,
                                      1e300,
                                      -1e300,
                                      DBL_MAX,
                                      -DBL_MAX,
                                      FLT_MIN,
                                      -FLT_MIN,
                                      std::nextafter(static_cast<double>(FLT_MIN), 0.0),
                                      fltTrue,
                                      -fltTrue,
                                      fltTrue / 2,
                                      -fltTrue / 2,
                                      fltTrue * 0.75,
                                      -fltTrue * 0.75,
                                      fltTrue * 1.5,
                                      -fltTrue * 1.5,
                                      1e-300,
                                      -1e-300,
                                      std::numeric_limits<double>::denorm_min(),
                                      -std::numeric_limits<double>::denorm_min(),
                                      32767.0,
                                      -32768.0,
                                      kInf,
                                      -kInf,
                                      kNaN,
                                      -kNaN,
                                      fromBits(0x7ff0000000000001ull),
                                      fromBits(0xfff4000000000000ull),
                                      fromBits(0x7ff8000012345678ull),
                                      fromBits(0x7ff0000100000000ull)};
  const auto expectSame = [](const KxBox3d& box) {
    const KxCompactBox got = KxCompactBox::enclosing(box), want = nextafterEnclosing(box);
    // Comparing bytes tells 0 from -0 and accepts equal NaNs; == would do the opposite in both
    // cases.
    ASSERT_EQ(std::memcmp(got.v, want.v, sizeof got.v), 0)
        << box.v[0] << " " << box.v[1] << " " << box.v[2] << " " << box.v[3] << " " << box.v[4]
        << " " << box.v[5];
    ASSERT_EQ(got.inexact, want.inexact);
  };
  const std::size_t n = values.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Stride 0 repeats one value in all six bounds; stride 2 from i = 0 takes values 0, 2, 4, 6, 8
    // and 10. As i runs over the whole list, every value reaches every bound.
    for (std::size_t stride = 0; stride < 7; ++stride) {
      KxBox3d box;
      for (std::size_t a = 0; a < 6; ++a) box.v[a] = values[(i + a * stride) % n];
      expectSame(box);
    }
  }
  expectSame(KxBox3d::empty());
  expectSame(KxBox3d::inverted());
  std::mt19937_64 random(20261216);
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  for (int trial = 0; trial < 20000; ++trial) {
    KxBox3d box;
    // Even trials use raw bit patterns, which reach extreme exponents and NaNs; odd ones use
    // ordinary values. The bounds need no sorting, since the reference rounds each one on its own.
    for (double& v : box.v) v = trial % 2 == 0 ? fromBits(random()) : u(random);
    expectSame(box);
  }
}

}  // namespace

}  // namespace test_kx_compact_box
