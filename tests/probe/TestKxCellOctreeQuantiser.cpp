#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "probe/KxCellOctreeQuantiser.h"

namespace test_kx_cell_octree_quantiser {

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The quantisation as it was first written, with a branch per case, over the tree box's scale.
std::int16_t branchingQuantise(const KxBox3d& tree, int depth, double v, int axis) {
  const double cells = std::ldexp(1.0, depth);
  const double extent = tree.v[axis + 3] - tree.v[axis];
  const double scale = cells / extent, offset = scale * tree.v[axis];
  if (!(extent > 0.0 && std::isfinite(scale) && std::isfinite(offset))) return 0;
  double q = scale * v - offset;
  if (!(q >= 0.0)) return 0;
  if (q > cells - 1.0) q = cells - 1.0;
  return static_cast<std::int16_t>(q);
}

// Boxes and points quantised at once and one coordinate at a time equal the branching formula on
// tree boxes that scale, that are flat, too thin or too large to scale, at depths 0 to 10, for
// coordinates inside, on and outside the tree box, infinite and NaN.
TEST(KxCellOctreeQuantiser, EqualsTheBranchingFormula) {
  const std::vector<KxBox3d> trees = {
      {{0, 0, 0, 1, 1, 1}},
      {{-3.5, 1e-3, -1e6, 7.25, 2e-3, 1e6}},
      {{2, -1, 0, 2, 1, 1e-320}},                // flat x, z too thin to scale
      {{-DBL_MAX, 0, -kInf, DBL_MAX, 1, kInf}},  // extents that overflow
      {{kNaN, 0, 0, 1, 1, 1}}};
  std::mt19937_64 random(7);
  for (const KxBox3d& tree : trees) {
    KxCellOctreeQuantiser quantiser(tree);
    for (int depth : {0, 1, 5, 10}) {
      quantiser.setUp(depth);
      std::vector<double> values = {0.0, -0.0, kInf, -kInf, kNaN, -kNaN, DBL_MAX, -DBL_MAX, 1e-300};
      for (int a = 0; a < 6; ++a) {
        const double bound = tree.v[a];
        values.insert(values.end(),
                      {bound, std::nextafter(bound, kInf), std::nextafter(bound, -kInf)});
      }
      for (int a = 0; a < 3; ++a) {
        std::uniform_real_distribution<double> u(-1.0, 2.0);
        for (int s = 0; s < 50; ++s) {
          const double t = u(random);
          values.push_back(tree.v[a] + t * (tree.v[a + 3] - tree.v[a]));
          // Just below and at a cell boundary.
          const double k = std::floor(t * std::ldexp(1.0, depth));
          const double edge = tree.v[a] + k / std::ldexp(1.0, depth) * (tree.v[a + 3] - tree.v[a]);
          values.insert(values.end(), {edge, std::nextafter(edge, -kInf)});
        }
      }
      const std::size_t n = values.size();
      for (std::size_t i = 0; i < n; ++i) {
        KxBox3d box;
        for (int a = 0; a < 6; ++a) box.v[a] = values[(i + 5 * static_cast<std::size_t>(a)) % n];
        const KxTileBox q = quantiser.quantise(box);
        for (int a = 0; a < 6; ++a) {
          const std::int16_t want = branchingQuantise(tree, depth, box.v[a], a % 3);
          ASSERT_EQ(q.v[a], want) << "depth " << depth << " bound " << a << " " << box.v[a];
          ASSERT_EQ(quantiser.quantise(box.v[a], a % 3), want);
        }
      }
    }
  }
}

// The threshold of j is the smallest float whose coordinate quantises to j or above (NaN when none
// does): it reaches j, the float below it does not, and every float (signed zeros, infinities,
// NaN, values around the cell boundaries) reaches j exactly when it is at or above it; on the same
// tree boxes as above.
TEST(KxCellOctreeQuantiser, ThresholdIsTheSmallestFloatReachingTheCell) {
  const std::vector<KxBox3d> trees = {{{0, 0, 0, 1, 1, 1}},
                                      {{-3.5, 1e-3, -1e6, 7.25, 2e-3, 1e6}},
                                      {{2, -1, 0, 2, 1, 1e-320}},
                                      {{-DBL_MAX, 0, -kInf, DBL_MAX, 1, kInf}},
                                      {{kNaN, 0, 0, 1, 1, 1}}};
  const float fInf = std::numeric_limits<float>::infinity();
  std::mt19937 random(11);
  for (const KxBox3d& tree : trees) {
    KxCellOctreeQuantiser quantiser(tree);
    for (int depth : {1, 4, 10}) {
      quantiser.setUp(depth);
      const int cells = 1 << depth;
      for (int a = 0; a < 3; ++a) {
        for (int j = 1; j < cells; j += depth < 10 ? 1 : 13) {
          const float t = quantiser.threshold(j, a);
          const auto reaches = [&](float f) {
            return quantiser.quantise(static_cast<double>(f), a) >= j;
          };
          const std::string where = "depth " + std::to_string(depth) + " axis " +
                                    std::to_string(a) + " j " + std::to_string(j);
          if (std::isnan(t)) {
            ASSERT_FALSE(reaches(fInf)) << where;
          } else {
            ASSERT_TRUE(reaches(t)) << where;
            if (t != -fInf) {
              ASSERT_FALSE(reaches(std::nextafter(t, -fInf))) << where;
            }
          }
          const double low = std::isfinite(tree.v[a]) ? tree.v[a] : -1e6;
          const double high = std::isfinite(tree.v[a + 3]) ? tree.v[a + 3] : 1e6;
          const double edge = low + (high - low) * j / cells;
          std::vector<float> floats = {0.0f,          -0.0f,   fInf,     -fInf,
                                       std::nanf(""), FLT_MAX, -FLT_MAX, static_cast<float>(edge)};
          std::uniform_real_distribution<double> u(-0.5, 1.5);
          for (int s = 0; s < 8; ++s) {
            floats.push_back(static_cast<float>(low + u(random) * (high - low)));
          }
          for (int s = -3; s <= 3; ++s) {
            float f = static_cast<float>(edge);
            for (int step = 0; step < std::abs(s); ++step)
              f = std::nextafter(f, s < 0 ? -fInf : fInf);
            floats.push_back(f);
          }
          for (float f : floats) ASSERT_EQ(reaches(f), f >= t) << where << " at " << f;
        }
      }
    }
  }
}

}  // namespace

}  // namespace test_kx_cell_octree_quantiser
