// Surface geometry views: curvilinear, regular and rectilinear plane nodes by one node id.
#include <gtest/gtest.h>

#include <cstddef>

#include "BlockMesh.h"
#include "structured/KxGeometryIFromIj.h"
#include "structured/KxGeometryIFromSurfaceRectilinear.h"
#include "structured/KxGeometryIFromSurfaceRegular.h"

namespace test_kx_geometry_i_from_ij {

namespace {

// Puts the indices themselves into x and y, so a returned point tells which node was asked for.
KbVec3d ijPoint(std::size_t i, std::size_t j) {
  return KbVec3d(static_cast<double>(i), static_cast<double>(j), -1.0);
}

// Three cells make rows of four nodes, so id 5 is (1, 1) and id 11 is (3, 2). After the update to
// four cells the rows hold five, and (1, 1) moves to id 6, which was (2, 1) before.
TEST(KxGeometryIFromIj, NodeIdsReachTheirGridNodes) {
  const stubs::GeometryIjFn geo(ijPoint);
  KxGeometryIFromIj view(geo, 3, 2);
  EXPECT_EQ(view.getCoord(5), ijPoint(1, 1));
  EXPECT_EQ(view.getCoord(11), ijPoint(3, 2));
  EXPECT_EQ(view.getCoord(2, 1), ijPoint(2, 1));
  EXPECT_EQ(view.getMin(), geo.getMin());
  EXPECT_EQ(view.getTimeStamp(), geo.stamp);
  EXPECT_EQ(stubs::dump(static_cast<const KiGeometry&>(view)), "");
  view.update(4, 2);
  EXPECT_EQ(view.getCoord(6), ijPoint(1, 1));
}

TEST(KxGeometryIFromSurfaceRegular, PlaneOfTheFlatAxis) {
  const struct {
    KbVec3d lo, hi;
    std::size_t ni, nj;
    KbVec3d origin, stepI, stepJ;
  } cases[] = {
      {{0, 0, 5}, {4, 2, 5}, 4, 2, {0, 0, 5}, {1, 0, 0}, {0, 1, 0}},
      {{0, 0, 0}, {0, 3, 6}, 3, 2, {0, 0, 0}, {0, 1, 0}, {0, 0, 3}},
      {{1, 0, 0}, {3, 0, 6}, 2, 3, {1, 0, 0}, {1, 0, 0}, {0, 0, 2}},
      // x and y both flat: the earlier axis is the normal.
      {{0, 0, 0}, {0, 0, 4}, 2, 2, {0, 0, 0}, {0, 0, 0}, {0, 0, 2}},
      // A reversed box counts from its getMax on that axis.
      {{4, 2, 5}, {0, 0, 5}, 4, 2, {0, 0, 5}, {1, 0, 0}, {0, 1, 0}},
  };
  for (const auto& c : cases) {
    const stubs::GeometryRegular geo(c.lo, c.hi);
    const KxGeometryIFromSurfaceRegular view(geo, c.ni, c.nj);
    EXPECT_EQ(view.getOrigin(), c.origin) << c.lo << c.hi;
    EXPECT_EQ(view.getStepI(), c.stepI) << c.lo << c.hi;
    EXPECT_EQ(view.getStepJ(), c.stepJ) << c.lo << c.hi;
  }
  const stubs::GeometryRegular geo(KbVec3d(0, 0, 5), KbVec3d(4, 2, 5));
  const KxGeometryIFromSurfaceRegular view(geo, 4, 2);
  EXPECT_EQ(view.getCoord(3, 1), KbVec3d(3, 1, 5));
  EXPECT_EQ(view.getCoord(8), KbVec3d(3, 1, 5));
}

TEST(KxGeometryIFromSurfaceRegular, AwkwardPlaneFollowsTheFormulaBitwise) {
  // The plane is flat in y and reversed in z, so the expected origin uses hi.z = 0.7 and the J
  // step runs up towards lo.z = 2.0.
  const KbVec3d lo(0.1, 0.3, 2.0), hi(1.0, 0.3, 0.7);
  const stubs::GeometryRegular geo(lo, hi);
  const KxGeometryIFromSurfaceRegular view(geo, 3, 7);
  // Multiplies by the reciprocal instead of dividing, since the two can round differently and the
  // comparison below allows no tolerance. The grouping of the sums matters for the same reason.
  const double si = (1.0 / 3.0) * (hi.x - lo.x), sj = (1.0 / 7.0) * (lo.z - hi.z);
  std::size_t id = 0;
  for (std::size_t j = 0; j <= 7; ++j)
    for (std::size_t i = 0; i <= 3; ++i, ++id) {
      const double di = static_cast<double>(i), dj = static_cast<double>(j);
      const KbVec3d expected((di * si + lo.x) + dj * 0.0, (di * 0.0 + lo.y) + dj * 0.0,
                             (di * 0.0 + hi.z) + dj * sj);
      EXPECT_EQ(view.getCoord(id), expected) << id;
    }
}

TEST(KxGeometryIFromSurfaceRegular, CallsTheApplicationOnlyToBuildAndUpdate) {
  stubs::CountingRegular geo(KbVec3d(0, 0, 5), KbVec3d(4, 2, 5));
  KxGeometryIFromSurfaceRegular view(geo, 4, 2);
  // Building may read the box any number of times, so the count afterwards is the baseline. The 15
  // lookups, one for each of the 5 x 3 nodes, must leave it unchanged.
  const std::size_t built = geo.boxCalls;
  for (std::size_t id = 0; id < 15; ++id) view.getCoord(id);
  EXPECT_EQ(geo.boxCalls, built);
  EXPECT_EQ(view.getCoord(6), KbVec3d(1, 1, 5));
  // Grown to 5 x 2 cells: node 6 becomes (0, 1) and the I step spreads over 5 cells.
  view.update(5, 2);
  EXPECT_GT(geo.boxCalls, built);
  EXPECT_EQ(view.getCoord(6), KbVec3d(0, 1, 5));
  EXPECT_EQ(view.getStepI(), KbVec3d(0.8, 0, 0));
}

// The distance replaces the coordinate on the axis where the normal is largest in size, and getX
// and getY fill the other two in order. For (0, -0.8, 0.6) that is y, giving (1, 7, 6). The sign
// has no effect: (-1, 0, 0) still puts +7 on x.
TEST(KxGeometryIFromSurfaceRectilinear, DistanceOnTheNormalsAxis) {
  const struct {
    KbVec3d normal;
    KbVec3d expected;  // node (2, 3): getX = 1, getY = 6, distance 7
  } cases[] = {
      {{1, 0, 0}, {7, 1, 6}},  {{0, 1, 0}, {1, 7, 6}},      {{0, 0, 1}, {1, 6, 7}},
      {{-1, 0, 0}, {7, 1, 6}}, {{0, -0.8, 0.6}, {1, 7, 6}},
  };
  for (const auto& c : cases) {
    stubs::SurfaceRectilinear geo;
    geo.normal = c.normal;
    geo.distance = 7;
    const KxGeometryIFromSurfaceRectilinear view(geo, 4, 3);
    EXPECT_EQ(view.getCoord(2, 3), c.expected) << c.normal;
    // Four cells make rows of five nodes, so id 2 + 3 * 5 = 17 is the same node (2, 3).
    EXPECT_EQ(view.getCoord(2 + 3 * 5), c.expected) << c.normal;
  }
  // A changed normal takes effect at update.
  stubs::SurfaceRectilinear geo;
  geo.distance = 7;
  KxGeometryIFromSurfaceRectilinear view(geo, 4, 3);
  geo.normal = KbVec3d(0, 1, 0);
  // The view still uses the axis chosen when it was built, z here, although the normal already
  // points along y.
  EXPECT_EQ(view.getCoord(2, 3), KbVec3d(1, 6, 7));
  view.update(4, 3);
  EXPECT_EQ(view.getCoord(2, 3), KbVec3d(1, 7, 6));
  EXPECT_EQ(view.getDistanceAxis(), 1u);
}

}  // namespace

}  // namespace test_kx_geometry_i_from_ij
