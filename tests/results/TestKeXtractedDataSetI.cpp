// Result data sets on one index: bounds, statistics, dumps, stamps, copies and ordering.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <sstream>
#include <string>

#include "gridlux/KeXtractedDataSetI.h"

namespace test_ke_xtracted_data_set_i {

namespace {

using ScalarSet = KeXtractedScalarSetI<double>;
using Vec3Set = KeXtractedVec3SetI<KbVec3<double>>;
using V = KbVec3<double>;

// The largest finite double. It is the starting minimum, and its negative the starting maximum, so
// that any ordinary value replaces them.
constexpr double kMaxDouble = 1.7976931348623157e308;

template <typename Set>
std::string dump(const Set& s) {
  std::ostringstream os;
  // The cast selects the output operator of the interface, so the dump is also tested as code that
  // knows only KiDataSet would see it.
  os << static_cast<const KiDataSet&>(s);
  return os.str();
}

// The set is resized first because set writes to an existing place. No bound or mean is read here,
// so the caches are first filled by the test itself, from the final values.
ScalarSet makeScalar(const std::string& name, std::initializer_list<double> values) {
  ScalarSet s(name, KiDataSet::PER_NODE);
  s.resize(values.size());
  std::size_t i = 0;
  for (double v : values) s.set(i++, v);
  return s;
}

Vec3Set makeVec3(const std::string& name, std::initializer_list<V> values) {
  Vec3Set s(name, KiDataSet::PER_CELL);
  s.resize(values.size());
  std::size_t i = 0;
  for (const V& v : values) s.set(i++, v);
  return s;
}

// An empty scalar set reports a minimum above its maximum, while an empty vector set reports zero
// vectors. The dump leaves out the lines for the bounds in both cases, so they never show these
// placeholder values.
TEST(KeXtractedDataSetI, NewSetsAreEmptyWithNeutralStatistics) {
  const std::size_t before = KxTimeStamp::getTimeStamp();
  ScalarSet s("T", KiDataSet::PER_CELL);
  Vec3Set v("W", KiDataSet::PER_NODE);
  EXPECT_GT(s.getTimeStamp(), before);
  EXPECT_EQ(s.getName(), "T");
  EXPECT_EQ(s.getBinding(), KiDataSet::PER_CELL);
  EXPECT_EQ(v.getBinding(), KiDataSet::PER_NODE);
  EXPECT_EQ(s.getSize(), 0u);
  EXPECT_EQ(s.getMean(), 0.0);
  EXPECT_EQ(s.getStandardDeviation(), 0.0);
  EXPECT_EQ(s.getMin(), kMaxDouble);
  EXPECT_EQ(s.getMax(), -kMaxDouble);
  EXPECT_EQ(v.getMin(), V(0, 0, 0));
  EXPECT_EQ(v.getMax(), V(0, 0, 0));
  EXPECT_EQ(v.getMean(), V(0, 0, 0));
  EXPECT_EQ(v.getStandardDeviation(), V(0, 0, 0));
  EXPECT_EQ(dump(s), "# dataset name\nT\n# dataset size\n0\n");
  EXPECT_EQ(dump(v), "# dataset name\nW\n# dataset size\n0\n");
}

TEST(KeXtractedDataSetI, ScalarBoundsStatisticsAndDump) {
  const ScalarSet s = makeScalar("T", {3, -1, 7});
  const KiScalardSetI& asInterface = s;
  EXPECT_EQ(asInterface.getMin(), -1.0);
  EXPECT_EQ(asInterface.getMax(), 7.0);
  EXPECT_EQ(asInterface.get(2), 7.0);
  EXPECT_EQ(s.getMean(), 3.0);
  // The mean is 9 / 3 = 3, the deviations are 0, -4 and 4, and their squares add up to 32. The sum
  // is divided by the number of values, 3, and not by 2.
  EXPECT_DOUBLE_EQ(s.getStandardDeviation(), std::sqrt(32.0 / 3.0));
  EXPECT_NEAR(s.getStandardDeviation(), 3.266, 1e-3);
  EXPECT_EQ(dump(s), "# dataset name\nT\n# min \n-1\n# max \n7\n# dataset size\n3\n3\n-1\n7\n");
}

// Every ordered comparison with NaN is false, so such a value never replaces a bound, even in
// first place. A set holding nothing else keeps the starting bounds of an empty one.
TEST(KeXtractedDataSetI, NaNNeverBecomesABound) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(makeScalar("n", {nan, 2, nan, -4}).getMin(), -4.0);
  EXPECT_EQ(makeScalar("n", {nan, 2, nan, -4}).getMax(), 2.0);
  EXPECT_EQ(makeScalar("n", {nan}).getMin(), kMaxDouble);
}

// Vectors are ranked by length, but the bound returned is the whole vector; only the dump prints
// the lengths, here 1 and 5.
TEST(KeXtractedDataSetI, VectorBoundsByLengthAndDump) {
  const Vec3Set v = makeVec3("V", {V(3, 4, 0), V(0, 0, 5), V(1, 0, 0)});
  EXPECT_EQ(v.getMin(), V(1, 0, 0));
  // (3,4,0) and (0,0,5) both have length 5: the first in index order wins.
  EXPECT_EQ(v.getMax(), V(3, 4, 0));
  const V mean = v.getMean();
  EXPECT_DOUBLE_EQ(mean.x, 4.0 / 3.0);
  EXPECT_DOUBLE_EQ(mean.y, 4.0 / 3.0);
  EXPECT_DOUBLE_EQ(mean.z, 5.0 / 3.0);
  // Per-component population deviation: x of 3, 0, 1 has variance 14/9.
  EXPECT_DOUBLE_EQ(v.getStandardDeviation().x, std::sqrt(14.0 / 9.0));
  EXPECT_EQ(dump(v),
            "# dataset name\nV\n# min length \n1\n# max length\n5\n# dataset size\n3\n"
            "(3,4,0)\n(0,0,5)\n(1,0,0)\n");
  EXPECT_EQ(makeVec3("z", {V(0, 0, 0), V(0, 0, 0)}).getMax(), V(0, 0, 0));
}

TEST(KeXtractedDataSetI, RoundingNeverMakesTheDeviationNaN) {
  // Three copies of 0.1 give sumSq - mean * sum slightly below zero in double arithmetic.
  const ScalarSet s = makeScalar("r", {0.1, 0.1, 0.1});
  // The root of a negative number is NaN, so a variance that rounding pushed below zero has to
  // count as zero.
  EXPECT_EQ(s.getStandardDeviation(), 0.0);
  const Vec3Set v = makeVec3("r", {V(0.1, 0.2, 0.7), V(0.1, 0.2, 0.7), V(0.1, 0.2, 0.7)});
  const V dev = v.getStandardDeviation();
  EXPECT_FALSE(std::isnan(dev.x) || std::isnan(dev.y) || std::isnan(dev.z));
  // 0.1 and 0.2 round below zero, 0.7 slightly above.
  EXPECT_EQ(dev.x, 0.0);
  EXPECT_EQ(dev.y, 0.0);
  EXPECT_LT(dev.z, 1e-7);
}

TEST(KeXtractedDataSetI, WholeChangesInvalidateCachesAndTakeStamps) {
  ScalarSet s = makeScalar("T", {3, -1, 7});
  // These two reads fill both caches. Without them the checks further down could not tell a
  // recomputed value from one that had never been cached.
  ASSERT_EQ(s.getMax(), 7.0);
  ASSERT_EQ(s.getMean(), 3.0);

  // Resizing, even to the current size, takes a stamp and forces a recomputation.
  std::size_t stamp = s.getTimeStamp();
  s.resize(3);
  EXPECT_GT(s.getTimeStamp(), stamp);
  // Written after the resize and before the next read, so the recomputation picks it up: 20 - 1 +
  // 7 = 26, and the mean is 26 / 3.
  s.set(0, 20);
  EXPECT_EQ(s.getMax(), 20.0);
  EXPECT_DOUBLE_EQ(s.getMean(), 26.0 / 3.0);

  stamp = s.getTimeStamp();
  s.clear();
  EXPECT_GT(s.getTimeStamp(), stamp);
  EXPECT_EQ(s.getSize(), 0u);
  EXPECT_EQ(s.getMax(), -kMaxDouble);
  EXPECT_EQ(s.getMean(), 0.0);
  EXPECT_EQ(s.getName(), "T");

  stamp = s.getTimeStamp();
  s.assign(2, 5.0);
  EXPECT_GT(s.getTimeStamp(), stamp);
  EXPECT_EQ(s.getMin(), 5.0);

  stamp = s.getTimeStamp();
  s.reserve(8);
  // The set holds 5, 5 at this point, so a minimum still cached from the line above would be 5 and
  // not -2.
  s.append(-2.0);
  EXPECT_GT(s.getTimeStamp(), stamp);
  EXPECT_EQ(s.getMin(), -2.0);
  EXPECT_EQ(s.getSize(), 3u);
}

TEST(KeXtractedDataSetI, SingleWritesKeepStampAndCachesUntilTheBatchEnds) {
  Vec3Set v = makeVec3("V", {V(1, 0, 0), V(2, 0, 0)});
  ASSERT_EQ(v.getMax(), V(2, 0, 0));
  ASSERT_EQ(v.getMean(), V(1.5, 0, 0));
  const std::size_t stamp = v.getTimeStamp();
  // A single write changes the value but neither the stamp nor the caches, so bounds and mean
  // remain those of the old data. Whoever writes a batch has to call updateTimeStamp at its end;
  // only then does the mean go from 1.5 to (9 + 2) / 2 = 5.5.
  v.set(0, V(9, 0, 0));
  EXPECT_EQ(v.getTimeStamp(), stamp);
  EXPECT_EQ(v.getMax(), V(2, 0, 0));
  EXPECT_EQ(v.getMean(), V(1.5, 0, 0));
  EXPECT_EQ(v.get(0), V(9, 0, 0));

  v.updateTimeStamp();
  EXPECT_GT(v.getTimeStamp(), stamp);
  EXPECT_EQ(v.getMax(), V(9, 0, 0));
  EXPECT_EQ(v.getMean(), V(5.5, 0, 0));
}

TEST(KeXtractedDataSetI, BoundsAndStatisticsAreSeparateCaches) {
  ScalarSet s = makeScalar("T", {1, 2});
  // Reading the maximum fills the bounds alone. After the write, the mean is computed for the
  // first time from 1 and 4, while the maximum is still the cached 2.
  ASSERT_EQ(s.getMax(), 2.0);
  s.set(1, 4);
  // The statistics were never computed, so they see the new value; the bounds stay cached.
  EXPECT_EQ(s.getMean(), 2.5);
  EXPECT_EQ(s.getMax(), 2.0);
}

TEST(KeXtractedDataSetI, CopyKeepsValuesStampsAndCaches) {
  ScalarSet s = makeScalar("T", {3, -1, 7});
  s.setInputStamps(11, 22);
  ASSERT_EQ(s.getMax(), 7.0);
  s.set(0, 100);  // cached bounds now stale on purpose
  const ScalarSet copy(s);
  EXPECT_EQ(copy.getTimeStamp(), s.getTimeStamp());
  EXPECT_EQ(copy.getValues(), s.getValues());
  // The values of the copy include 100, so an answer of 7 proves that the cached bounds were
  // copied and not computed anew.
  EXPECT_EQ(copy.getMax(), 7.0);
  EXPECT_TRUE(copy.matchesInputStamps(11, 22));
  EXPECT_EQ(copy.getName(), "T");
  EXPECT_EQ(dump(copy), dump(s));

  const Vec3Set v = makeVec3("V", {V(1, 2, 3)});
  const Vec3Set vcopy(v);
  EXPECT_EQ(vcopy.getTimeStamp(), v.getTimeStamp());
  EXPECT_EQ(vcopy.getBinding(), KiDataSet::PER_CELL);
  EXPECT_EQ(dump(vcopy), dump(v));
}

TEST(KeXtractedDataSetI, SourceStampsDecideWhetherARefillIsNeeded) {
  ScalarSet s("T", KiDataSet::PER_NODE);
  EXPECT_EQ(s.getTopologyStamp(), KX_NO_TIME_STAMP);
  EXPECT_EQ(s.getInputStamp(), KX_NO_TIME_STAMP);
  const std::size_t topo = KxTimeStamp::getTimeStamp();
  const std::size_t input = KxTimeStamp::getTimeStamp();
  // A new set has no recorded sources and matches no real pair of stamps, so it is filled the
  // first time it is needed.
  EXPECT_FALSE(s.matchesInputStamps(topo, input));

  const std::size_t stamp = s.getTimeStamp();
  // Recording the sources also gives the set a new stamp of its own. Both source stamps must agree
  // later, so a change in either one asks for a refill.
  s.setInputStamps(topo, input);
  EXPECT_GT(s.getTimeStamp(), stamp);
  EXPECT_TRUE(s.matchesInputStamps(topo, input));
  EXPECT_FALSE(s.matchesInputStamps(topo, input + 1));
  EXPECT_FALSE(s.matchesInputStamps(topo + 1, input));

  s.clear();  // emptied by a rebuild of the mesh, the recorded sources stay
  EXPECT_TRUE(s.matchesInputStamps(topo, input));
}

TEST(KeXtractedDataSetI, OrderIsNameThenBinding) {
  const ScalarSet tNode("T", KiDataSet::PER_NODE), tCell("T", KiDataSet::PER_CELL);
  const ScalarSet p("P", KiDataSet::PER_NODE), a("A", KiDataSet::PER_NODE);
  const ScalarSet b("B", KiDataSet::PER_CELL), tt("TT", KiDataSet::PER_CELL);
  // The first byte of this name is 0xC3, or 195, and z is 122. Read as signed char it would be -61
  // and sort before z.
  const ScalarSet high("\xC3\xA9", KiDataSet::PER_CELL), z("z", KiDataSet::PER_NODE);
  const KeDataSetLess less;
  EXPECT_TRUE(less(&p, &tCell));
  EXPECT_TRUE(less(&tCell, &tNode));
  EXPECT_FALSE(less(&tNode, &tCell));
  EXPECT_FALSE(less(&tNode, &tNode));
  EXPECT_TRUE(less(&a, &b));       // name first, whatever the bindings
  EXPECT_TRUE(less(&tNode, &tt));  // a proper prefix comes first
  EXPECT_TRUE(less(&z, &high));    // bytes compare as unsigned values

  // The set stores pointers and does not own the data sets. It orders them by name and binding and
  // not by address, so inserting an equivalent entry again is refused.
  std::set<const KiDataSet*, KeDataSetLess> ordered{&tNode, &p, &tCell};
  std::string order;
  for (const KiDataSet* d : ordered) order += d->getName() + std::to_string(d->getBinding());
  // The digits are the numeric bindings, 0 for PER_CELL and 1 for PER_NODE, which is why the cell
  // set named T comes before the node set of that name.
  EXPECT_EQ(order, "P1T0T1");
  EXPECT_FALSE(ordered.insert(&tNode).second);
}

}  // namespace

}  // namespace test_ke_xtracted_data_set_i
