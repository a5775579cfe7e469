// Result geometry: lazily computed bounding box, stamps, copies and dump.
#include <gtest/gtest.h>

#include <string>

#include "InterfaceStubs.h"
#include "gridlux/KeXtractedGeometry.h"
#include "gridlux/KxTimeStamp.h"

namespace test_ke_xtracted_geometry {

namespace {

using stubs::dump;

using V = KbVec3<double>;

// The largest finite double, from which an empty box is formed with its minimum above its maximum.
constexpr double kBig = 1.7976931348623157e308;
const V kEmptyMin(kBig, kBig, kBig);
const V kEmptyMax(-kBig, -kBig, -kBig);

TEST(KeXtractedGeometry, BoxOfTheCoordinatesAndExtremeBoxWhenEmpty) {
  KeXtractedGeometryI g;
  // An inverted box is the neutral start: the first coordinate compared with it replaces both
  // corners.
  EXPECT_EQ(g.getMin(), kEmptyMin);
  EXPECT_EQ(g.getMax(), kEmptyMax);
  g.addCoord(V(1, 5, 0));
  g.addCoord(V(-2, 3, 7));
  const KiGeometry& asInterface = g;
  // The box is taken per component, so its corner need not be a point: x and y come from the
  // second coordinate, z from the first.
  EXPECT_EQ(asInterface.getMin(), V(-2, 3, 0));
  EXPECT_EQ(asInterface.getMax(), V(1, 5, 7));

  const std::size_t stamp = g.getTimeStamp();
  g.clear();
  EXPECT_GT(g.getTimeStamp(), stamp);
  EXPECT_EQ(g.getSize(), 0u);
  EXPECT_EQ(g.getMin(), kEmptyMin);
  EXPECT_EQ(g.getMax(), kEmptyMax);
}

TEST(KeXtractedGeometry, SingleWritesTakeNoStampButNeverLeaveAStaleBox) {
  KeXtractedGeometryI g;
  g.addCoord(V(1, 1, 1));
  const std::size_t stamp = g.getTimeStamp();
  // This read caches the box, so the append that follows has to invalidate it.
  ASSERT_EQ(g.getMax(), V(1, 1, 1));

  // The stamp stays while the box changes, so the stamp alone does not tell a reader that single
  // points were written.
  g.addCoord(V(4, 0, 2));
  EXPECT_EQ(g.getTimeStamp(), stamp);
  EXPECT_EQ(g.getMax(), V(4, 1, 2));
  EXPECT_EQ(g.getMin(), V(1, 0, 1));

  // Overwriting point 0 also drops the box cached by the two reads above.
  g.setCoord(0, V(-3, 9, 1));
  EXPECT_EQ(g.getTimeStamp(), stamp);
  EXPECT_EQ(g.getCoord(0), V(-3, 9, 1));
  EXPECT_EQ(g.getMin(), V(-3, 0, 1));
  EXPECT_EQ(g.getMax(), V(4, 9, 2));

  // A box asked for between a clear and the appends that refill the geometry.
  g.clear();
  // The read caches the inverted empty box, which the next append must not leave behind.
  ASSERT_EQ(g.getMin(), kEmptyMin);
  g.addCoord(V(0.5, 0.5, 0.5));
  EXPECT_EQ(g.getMin(), V(0.5, 0.5, 0.5));
  EXPECT_EQ(g.getMax(), V(0.5, 0.5, 0.5));

  const std::size_t before = g.getTimeStamp();
  // After a batch of single writes the caller takes the stamp itself.
  g.updateTimeStamp();
  EXPECT_GT(g.getTimeStamp(), before);
}

TEST(KeXtractedGeometry, ResizeAndReserveTakeStamps) {
  KeXtractedGeometryI g;
  g.addCoord(V(5, 5, 5));
  ASSERT_EQ(g.getMin(), V(5, 5, 5));
  std::size_t stamp = g.getTimeStamp();
  // Existing points stay and new ones start at the origin, so the cached minimum (5,5,5) has to
  // give way to (0,0,0).
  g.resize(3);
  EXPECT_GT(g.getTimeStamp(), stamp);
  EXPECT_EQ(g.getSize(), 3u);
  EXPECT_EQ(g.getCoord(0), V(5, 5, 5));
  EXPECT_EQ(g.getCoord(2), V(0, 0, 0));
  EXPECT_EQ(g.getMin(), V(0, 0, 0));

  stamp = g.getTimeStamp();
  // Reserving takes a stamp even though the number of points does not change.
  g.reserve(100);
  EXPECT_GT(g.getTimeStamp(), stamp);
  EXPECT_EQ(g.getSize(), 3u);
}

TEST(KeXtractedGeometry, CopyKeepsCoordinatesBoxAndStamp) {
  KeXtractedGeometryI g;
  g.addCoord(V(1, 2, 3));
  g.addCoord(V(-1, 0, 4));
  // The box is computed before copying, so the copy starts with a filled cache.
  ASSERT_EQ(g.getMin(), V(-1, 0, 3));
  const KeXtractedGeometryI copy(g);
  EXPECT_EQ(copy.getTimeStamp(), g.getTimeStamp());
  EXPECT_EQ(copy.getSize(), 2u);
  EXPECT_EQ(copy.getCoord(1), V(-1, 0, 4));
  EXPECT_EQ(copy.getMax(), V(1, 2, 4));
  // The copy owns its coordinates, so a later write to the source does not reach it.
  g.setCoord(0, V(7, 7, 7));
  EXPECT_EQ(copy.getCoord(0), V(1, 2, 3));
}

TEST(KeXtractedGeometry, Dump) {
  KeXtractedGeometryI g;
  EXPECT_EQ(dump(g), "#Geometry I\n# dataset size\n0\n");
  g.addCoord(V(1, 2, 3));
  EXPECT_EQ(dump(g), "#Geometry I\n# dataset size\n1\n(1,2,3)\n");
  // Numbers print in default stream format, hence 1e+20.
  g.addCoord(V(-0.5, 0, 1e20));
  EXPECT_EQ(dump(g), "#Geometry I\n# dataset size\n2\n(1,2,3)\n(-0.5,0,1e+20)\n");
}

TEST(KeXtractedGeometryDeathTest, OutOfRangeNodesAreRefused) {
  KeXtractedGeometryI g;
  g.addCoord(V(1, 2, 3));
#ifdef NDEBUG
  // With one point, index 1 is the first one outside.
  EXPECT_THROW(g.getCoord(1), std::out_of_range);
  EXPECT_THROW(g.setCoord(5, V(0, 0, 0)), std::out_of_range);
#else
  // Without NDEBUG the bad index ends the process, which only a death test can observe.
  EXPECT_DEATH(g.getCoord(1), "");
#endif
}

}  // namespace

}  // namespace test_ke_xtracted_geometry
