// Result data sets on two and three indices: index order, sizing, clearing, copies, dumps and
// the one shared state behind every interface.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "InterfaceStubs.h"
#include "gridlux/KeXtractedDataSetIj.h"
#include "gridlux/KeXtractedDataSetIjk.h"

namespace test_ke_xtracted_data_set_ijk {

namespace {

using stubs::dump;
using V = KbVec3<double>;
using ScalarIj = KeXtractedScalarSetIj<double>;
using Vec3Ij = KeXtractedVec3SetIj<V>;
using ScalarIjk = KeXtractedScalarSetIjk<double>;
using Vec3Ijk = KeXtractedVec3SetIjk<V>;

// Extents built from this value have products that wrap around size_t, which the overflow tests
// rely on.
constexpr std::size_t kMaxSize = std::numeric_limits<std::size_t>::max();

// Binding to the root interface first makes each concrete set dump through KiDataSet, as calling
// code holding only the base would.
std::string dumpSet(const KiDataSet& d) { return dump(d); }

// A 3 x 2 scalar set holding 0 to 5 in flat order.
ScalarIj makeThreeByTwo() {
  // The set starts with no extents, so it has to be resized before the first write.
  ScalarIj s("P", KiDataSet::PER_NODE);
  s.resize(3, 2);
  // Each value equals its own flat index i + 3 j, so a swapped or wrong stride shows up as a wrong
  // number.
  for (std::size_t j = 0; j < 2; ++j)
    for (std::size_t i = 0; i < 3; ++i) s.set(i, j, static_cast<double>(i + 3 * j));
  return s;
}

TEST(KeXtractedDataSetIj, ThreeByTwoGoldens) {
  const ScalarIj s = makeThreeByTwo();
  const KiScalardSetIj& asInterface = s;
  EXPECT_EQ(s.getSizeI(), 3u);
  EXPECT_EQ(s.getSizeJ(), 2u);
  // Index i runs fastest: (2,1) is flat position 2 + 1 x 3 = 5, and (0,1) is position 3.
  EXPECT_EQ(asInterface.get(2, 1), 5.0);
  EXPECT_EQ(asInterface.get(0, 1), 3.0);
  EXPECT_EQ(s.getValues(), (std::vector<double>{0, 1, 2, 3, 4, 5}));
  // The mean is 15 / 6, so the division here is not an integer one.
  EXPECT_EQ(s.getMean(), 2.5);
  EXPECT_EQ(dumpSet(s),
            "# dataset name\nP\n# min \n0\n# max \n5\n# dataset size\n6\n0\n1\n2\n3\n4\n5\n");

  Vec3Ij v("W", KiDataSet::PER_CELL);
  v.resize(2, 1);
  v.set(1, 0, V(0, 3, 4));
  // Vector sets are read through their interface too, and the value never written at (0,0) comes
  // from the default fill of resize.
  EXPECT_EQ(static_cast<const KiVec3dSetIj&>(v).get(1, 0), V(0, 3, 4));
  EXPECT_EQ(v.get(0, 0), V(0, 0, 0));
  // For vectors the dump gives bounds as lengths, not vectors: (0,3,4) has length sqrt(9 + 16) =
  // 5.
  EXPECT_EQ(dumpSet(v),
            "# dataset name\nW\n# min length \n0\n# max length\n5\n# dataset size\n2\n"
            "(0,0,0)\n(0,3,4)\n");
}

TEST(KeXtractedDataSetIjk, ResizeGivesExtentsAndIndexOrder) {
  ScalarIjk s("T", KiDataSet::PER_NODE);
  // Without values the dump leaves out the two bounds and goes straight from the name to the size.
  EXPECT_EQ(dumpSet(s), "# dataset name\nT\n# dataset size\n0\n");
  EXPECT_EQ(s.getSizeI() + s.getSizeJ() + s.getSizeK(), 0u);

  s.resize(3, 2, 4);
  EXPECT_EQ(s.getSizeI(), 3u);
  EXPECT_EQ(s.getSizeJ(), 2u);
  EXPECT_EQ(s.getSizeK(), 4u);
  ASSERT_EQ(s.getValues().size(), 24u);
  // Flat position 2 + 1 x 3 + 3 x 6 = 23, where 6 = 3 x 2 is the number of values in one k layer.
  s.set(2, 1, 3, 7.0);
  EXPECT_EQ(s.getValues()[23], 7.0);  // (2,1,3) is the last value
  s.set(1, 0, 2, 8.0);
  EXPECT_EQ(s.getValues()[13], 8.0);  // 1 + 0 x 3 + 2 x 6
  EXPECT_EQ(static_cast<const KiScalardSetIjk&>(s).get(1, 0, 2), 8.0);

  Vec3Ijk v("V", KiDataSet::PER_CELL);
  v.resize(2, 2, 2, V(1, 1, 1));
  v.set(1, 1, 1, V(0, 0, 2));
  EXPECT_EQ(v.get(1, 1, 1), V(0, 0, 2));
  EXPECT_EQ(v.get(0, 1, 1), V(1, 1, 1));
  // The maximum of a vector set is its longest vector: (0,0,2) has length 2, the (1,1,1) fill only
  // about 1.73.
  EXPECT_EQ(v.getMax(), V(0, 0, 2));
}

TEST(KeXtractedDataSetIjk, ResizeKeepsFlatValuesFillsTheRestAndRestamps) {
  ScalarIj ij = makeThreeByTwo();
  // Asking for the maximum fills the cache with 5; without this read the later check could not
  // tell a dropped cache from one never filled.
  ASSERT_EQ(ij.getMax(), 5.0);
  std::size_t stamp = ij.getTimeStamp();
  ij.resize(3, 2);  // same extents: still a new stamp and fresh caches
  EXPECT_GT(ij.getTimeStamp(), stamp);
  // A write by set does not renew cached bounds by itself, so seeing 9 below depends on the resize
  // having dropped the cached 5.
  ij.set(0, 0, 9.0);
  EXPECT_EQ(ij.getMax(), 9.0);

  // Growing from 6 to 8 values appends two fills of -1. Flat position 4 was (1,1) with three
  // columns and becomes (0,1) with four, so a caller must rewrite the values after changing sizeI.
  ij.resize(4, 2, -1.0);  // values keep their flat positions, not their (i, j)
  EXPECT_EQ(ij.getValues(), (std::vector<double>{9, 1, 2, 3, 4, 5, -1, -1}));
  EXPECT_EQ(ij.get(0, 1), 4.0);

  ScalarIjk ijk("T", KiDataSet::PER_NODE);
  ijk.resize(1, 1, 2, 5.0);
  stamp = ijk.getTimeStamp();
  // Shrinking cuts values off the end and keeps the first one; the default fill value is not used.
  ijk.resize(1, 1, 1);
  EXPECT_GT(ijk.getTimeStamp(), stamp);
  EXPECT_EQ(ijk.getValues(), std::vector<double>{5.0});
}

TEST(KeXtractedDataSetIjk, ClearForgetsValuesAndExtentsKeepsIdentity) {
  ScalarIj ij = makeThreeByTwo();
  ScalarIjk ijk("K", KiDataSet::PER_CELL);
  ijk.resize(2, 3, 4, 1.0);
  // Input stamps belong to the identity of a set like its name and binding, so they must outlive
  // the clear below.
  ij.setInputStamps(5, 6);
  ijk.setInputStamps(7, 8);
  ASSERT_EQ(ij.getMax(), 5.0);
  const std::size_t ijStamp = ij.getTimeStamp(), ijkStamp = ijk.getTimeStamp();

  ij.clear();
  ijk.clear();
  // Summing unsigned sizes and comparing with zero checks that each of them is zero, short of a
  // wrap.
  EXPECT_EQ(ij.getSizeI() + ij.getSizeJ() + ij.getValues().size(), 0u);
  EXPECT_EQ(ijk.getSizeI() + ijk.getSizeJ() + ijk.getSizeK() + ijk.getValues().size(), 0u);
  EXPECT_GT(ij.getTimeStamp(), ijStamp);
  EXPECT_GT(ijk.getTimeStamp(), ijkStamp);
  // The 5 cached before the clear must be gone; with no values the maximum falls back to the
  // lowest finite double.
  EXPECT_EQ(ij.getMax(), -std::numeric_limits<double>::max());
  EXPECT_EQ(ij.getName(), "P");
  EXPECT_EQ(ijk.getBinding(), KiDataSet::PER_CELL);
  EXPECT_TRUE(ij.matchesInputStamps(5, 6));
  EXPECT_TRUE(ijk.matchesInputStamps(7, 8));
}

TEST(KeXtractedDataSetIjk, CopiesKeepExtentsValuesStampsAndCaches) {
  ScalarIj ij = makeThreeByTwo();
  ASSERT_EQ(ij.getMax(), 5.0);
  ij.set(0, 0, 50.0);  // the cached bounds are stale on purpose and must be copied as they are
  const ScalarIj ijCopy(ij);
  // A copy is the same state, so it takes over the stamp instead of drawing a new one.
  EXPECT_EQ(ijCopy.getTimeStamp(), ij.getTimeStamp());
  EXPECT_EQ(ijCopy.getSizeI(), 3u);
  EXPECT_EQ(ijCopy.getSizeJ(), 2u);
  EXPECT_EQ(ijCopy.getValues(), ij.getValues());
  // The copy holds 50 among its values yet still answers 5. That shows the cache was copied, not
  // recomputed.
  EXPECT_EQ(ijCopy.getMax(), 5.0);
  EXPECT_EQ(ijCopy.get(2, 1), 5.0);

  Vec3Ijk v("V", KiDataSet::PER_NODE);
  v.resize(2, 1, 3, V(1, 2, 3));
  const Vec3Ijk vCopy(v);
  EXPECT_EQ(vCopy.getTimeStamp(), v.getTimeStamp());
  EXPECT_EQ(vCopy.getSizeK(), 3u);
  EXPECT_EQ(vCopy.get(1, 0, 2), V(1, 2, 3));
  // Equal dumps cover name, bounds, size and values in one comparison.
  EXPECT_EQ(dumpSet(vCopy), dumpSet(v));
}

TEST(KeXtractedDataSetIjk, EveryInterfaceSeesTheOneState) {
  ScalarIjk s("T", KiDataSet::PER_NODE);
  KiDataSet* base = &s;
  // Down from the root and across to every other part: always the same complete object.
  auto* concrete = dynamic_cast<ScalarIjk*>(base);
  // These are casts across the hierarchy, which only work at run time; each gives null if the part
  // is not a base of the object or is ambiguous.
  auto* extension = dynamic_cast<KeXDataSetIjk<double>*>(base);
  auto* state = dynamic_cast<KeXtractedDataSet<double, double>*>(base);
  auto* bounded = dynamic_cast<KeXBoundedDataSet<double>*>(base);
  ASSERT_EQ(concrete, &s);
  ASSERT_NE(extension, nullptr);
  ASSERT_NE(state, nullptr);
  ASSERT_NE(bounded, nullptr);
  // A cast to void* yields the address of the complete object, so this holds even when the two
  // parts sit at different offsets inside it.
  EXPECT_EQ(dynamic_cast<void*>(extension), dynamic_cast<void*>(base));

  concrete->resize(1, 1, 2, 4.0);
  concrete->set(0, 0, 1, 6.0);
  // The stamp is taken through the concrete type and then read through the root and the state. The
  // two readings would differ if the parts kept separate copies.
  concrete->updateTimeStamp();
  EXPECT_EQ(base->getTimeStamp(), state->getTimeStamp());
  EXPECT_EQ(extension->getSizeK(), 2u);
  EXPECT_EQ(bounded->getMax(), 6.0);
  // The two values are the fill 4 and the written 6, so the mean is 10 / 2.
  EXPECT_EQ(bounded->getMean(), 5.0);
  EXPECT_EQ(static_cast<const KiScalardSetIjk&>(s).get(0, 0, 1), 6.0);

  Vec3Ij v("V", KiDataSet::PER_CELL);
  KiDataSet* vBase = &v;
  auto* vExtension = dynamic_cast<KeXDataSetIj<V>*>(vBase);
  auto* vState = dynamic_cast<KeXtractedDataSet<V, V>*>(vBase);
  ASSERT_NE(vExtension, nullptr);
  ASSERT_NE(vState, nullptr);
  // Six equal vectors are set through the concrete type; extents, values, stamp and mean are then
  // each read through another part.
  v.resize(2, 3, V(0, 1, 0));
  EXPECT_EQ(vExtension->getSizeI(), 2u);
  EXPECT_EQ(vExtension->getSizeJ(), 3u);
  EXPECT_EQ(vState->getValues().size(), 6u);
  EXPECT_EQ(vBase->getTimeStamp(), vState->getTimeStamp());
  EXPECT_EQ(vExtension->getMean(), V(0, 1, 0));
}

TEST(KeXtractedDataSetIjk, OverflowingExtentsThrowAndChangeNothing) {
  ScalarIj ij = makeThreeByTwo();
  ScalarIjk ijk("T", KiDataSet::PER_NODE);
  ijk.resize(2, 1, 1, 3.0);
  const std::size_t ijStamp = ij.getTimeStamp(), ijkStamp = ijk.getTimeStamp();
  // These are full copies, not references, so they still hold the old values if a refused resize
  // were to touch the set.
  const std::vector<double> ijValues = ij.getValues(), ijkValues = ijk.getValues();

  // An unchecked product would wrap to kMaxSize - 1 here, and to 0 in the next call, where the
  // second extent is exactly half the range of size_t. A wrapped 0 would pass for a valid empty
  // set.
  EXPECT_THROW(ij.resize(kMaxSize, 2), std::length_error);
  EXPECT_THROW(ij.resize(2, kMaxSize / 2 + 1), std::length_error);
  EXPECT_THROW(ij.resize(kMaxSize / 8, 1), std::length_error);  // fits size_t, not a vector
  // The first two extents already wrap to 0, and a further factor of 1 cannot reveal it, so the
  // partial product needs a check as well.
  EXPECT_THROW(ijk.resize(kMaxSize / 2 + 1, 2, 1), std::length_error);
  // Here 2 x 2 is fine and only the last factor takes the product to the full range of size_t.
  EXPECT_THROW(ijk.resize(2, 2, kMaxSize / 4 + 1), std::length_error);
  EXPECT_THROW(ijk.resize(1, kMaxSize, 2), std::length_error);

  // A refused resize must leave stamp, values and extents as they were, so the size check has to
  // come before the first change.
  EXPECT_EQ(ij.getTimeStamp(), ijStamp);
  EXPECT_EQ(ij.getValues(), ijValues);
  EXPECT_EQ(ij.getSizeI(), 3u);
  EXPECT_EQ(ij.getSizeJ(), 2u);
  EXPECT_EQ(ijk.getTimeStamp(), ijkStamp);
  EXPECT_EQ(ijk.getValues(), ijkValues);
  EXPECT_EQ(ijk.getSizeI(), 2u);
  EXPECT_EQ(ijk.getSizeK(), 1u);
  EXPECT_EQ(ijk.get(1, 0, 0), 3.0);
}

// Index checks past the quick one inside the extents: a flat index beyond the values is refused
// even inside the extents (values emptied by the base class's clear), and one past sizeI that is
// still below the count reads on, as the flat index says.
TEST(KeXtractedDataSetIj, IndicesAreCheckedAgainstTheValuesNotOnlyTheExtents) {
  // With extents 3 x 2, (3,0) is flat position 3, which is below the count of 6 and holds the
  // value of (0,1).
  ScalarIj s = makeThreeByTwo();
  EXPECT_EQ(s.get(3, 0), 3.0);
#ifdef NDEBUG
  // The extents still say 3 x 2 after this, so only a check against the number of values can
  // refuse (0,0).
  static_cast<KeXtractedDataSet<double, double>&>(s).clear();
  EXPECT_THROW(s.get(0, 0), std::out_of_range);
  EXPECT_THROW(s.set(2, 1, 9.0), std::out_of_range);
  // The refused write must not have grown the values.
  EXPECT_TRUE(s.getValues().empty());
#endif
}

TEST(KxIjkToI, StridesFromCellOrNodeCounts) {
  // Counts are given in cells. With true the strides are 3 and 3 x 2 = 6; with false each count
  // grows by one, giving 4 and 4 x 3 = 12.
  const KxIjkToI cells(3, 2, true), nodes(3, 2, false);
  EXPECT_EQ(cells.getIndex(2, 1, 3), 2u + 3u + 18u);
  // 1 x 4 for j and 3 x 12 for k, so the same indices give 42 instead of 23.
  EXPECT_EQ(nodes.getIndex(2, 1, 3), 2u + 4u + 36u);
  EXPECT_EQ(KxIjToI(3, true).getIndex(2, 1), 5u);
  EXPECT_EQ(KxIjToI(3, false).getIndex(2, 1), 6u);
  // For nodes the count plus one already wraps to 0, although the cell count itself fits.
  EXPECT_THROW(KxIjkToI(kMaxSize, 1, false), std::length_error);
  // For cells nothing is added, but half the range times 2 wraps in the k stride.
  EXPECT_THROW(KxIjkToI(kMaxSize / 2 + 1, 2, true), std::length_error);
  EXPECT_THROW(KxIjToI(kMaxSize, false), std::length_error);
}

}  // namespace

}  // namespace test_ke_xtracted_data_set_ijk
