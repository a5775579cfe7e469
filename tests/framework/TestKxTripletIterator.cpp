// Index triplets and the three loop orders over a box of cells.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include "framework/KxTripletIterator.h"

namespace test_kx_triplet_iterator {

namespace {

using Ijk = std::array<std::size_t, 3>;

// An array gives the tests equality, ordering for std::set and readable failure output.
Ijk at(const KxTuple& t) { return {t.getI(), t.getJ(), t.getK()}; }

// Supplies just the overrides needed to create an object, so that the coordinates a
// default-constructed KxTuple starts with can be read.
struct BareTuple : KxTuple {
  bool operator==(const KxTuple&) const override { return false; }
  bool operator<(const KxTuple&) const override { return false; }
  std::ostream& toStream(std::ostream& os) const override { return os; }
};

TEST(KxTriplet, OrderEqualityAndPrintout) {
  const KxTriplet a(1, 2, 3), b(1, 3, 0), c(1, 2, 3);
  EXPECT_TRUE(a < b);
  EXPECT_FALSE(b < a);
  EXPECT_FALSE(a < c);
  EXPECT_TRUE(a == c);
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(KxTriplet(0, 9, 9) < KxTriplet(1, 0, 0));
  EXPECT_TRUE(KxTriplet(1, 2, 2) < a);
  std::ostringstream os;
  os << a;
  EXPECT_EQ(os.str(), "(1,2,3)");
  EXPECT_EQ(at(KxTriplet()), (Ijk{0, 0, 0}));
  const std::size_t none = static_cast<std::size_t>(-1);
  EXPECT_EQ(at(KxTriplet::undefined()), (Ijk{none, none, none}));
  EXPECT_EQ(at(BareTuple()), (Ijk{none, none, none}));
}

std::unique_ptr<KxTripletIterator> make(int order, std::size_t ni, std::size_t nj, std::size_t nk) {
  if (order == 0) return std::make_unique<KxTripletIjk>(ni, nj, nk);
  if (order == 1) return std::make_unique<KxTripletJki>(ni, nj, nk);
  return std::make_unique<KxTripletKji>(ni, nj, nk);
}

// Each order visits the box as its nested loops would and stops exactly on its end position.
TEST(KxTripletIterator, LoopOrdersVisitEveryCellOnceAndEndOnTheirEnd) {
  const std::size_t ni = 2, nj = 3, nk = 4;
  for (int order = 0; order < 3; ++order) {
    std::vector<Ijk> expected;
    // The loop variables run from outermost to innermost, and the triplet puts them back into I,
    // J, K places. For order 1, a is J, b is K and c is I, hence {c, a, b}.
    for (std::size_t a = 0; a < (order == 0 ? ni : order == 1 ? nj : nk); ++a)
      for (std::size_t b = 0; b < (order == 0 ? nj : order == 1 ? nk : nj); ++b)
        for (std::size_t c = 0; c < (order == 0 ? nk : ni); ++c)
          expected.push_back(order == 0 ? Ijk{a, b, c} : order == 1 ? Ijk{c, a, b} : Ijk{c, b, a});
    auto walk = make(order, ni, nj, nk);
    auto end = make(order, ni, nj, nk);
    end->toEnd();
    // At the end the outermost index equals its extent and the other two are back at 0, for
    // example (0,3,0) for order 1.
    const Ijk ends[] = {{ni, 0, 0}, {0, nj, 0}, {0, 0, nk}};
    EXPECT_EQ(at(*end), ends[order]);
    std::vector<Ijk> visited;
    // The size limit ends the loop after at most 25 visits if the walk ever steps past its end, so
    // a failure shows up as a mismatch and not as a hang.
    for (walk->toBegin(); *walk != *end && visited.size() <= expected.size(); ++*walk)
      visited.push_back(at(*walk));
    EXPECT_EQ(visited, expected) << order;
    EXPECT_EQ(std::set<Ijk>(visited.begin(), visited.end()).size(), ni * nj * nk);
  }
}

TEST(KxTripletIterator, JkiGoldenOrderAndClone) {
  KxTripletJki walk(2, 2, 2);
  std::vector<Ijk> visited;
  // There is no toBegin here: a new iterator already stands on (0,0,0).
  for (int n = 0; n < 8; ++n, ++walk) visited.push_back(at(walk));
  EXPECT_EQ(
      visited,
      (std::vector<Ijk>{
          {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 0}, {1, 1, 0}, {0, 1, 1}, {1, 1, 1}}));
  EXPECT_EQ(at(walk), (Ijk{0, 2, 0}));
  walk.toBegin();
  ++walk;
  // clone returns a raw pointer that the caller owns, so it goes straight into a unique_ptr.
  std::unique_ptr<KxTripletIterator> copy(walk.clone());
  EXPECT_NE(dynamic_cast<KxTripletJki*>(copy.get()), nullptr);
  EXPECT_EQ(at(*copy), (Ijk{1, 0, 0}));
  EXPECT_EQ(copy->getExtentJ(), 2u);
  ++*copy;
  EXPECT_EQ(at(*copy), (Ijk{0, 0, 1}));
  EXPECT_EQ(at(walk), (Ijk{1, 0, 0}));
}

}  // namespace

}  // namespace test_kx_triplet_iterator
