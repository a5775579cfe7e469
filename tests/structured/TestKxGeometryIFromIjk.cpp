// Volume geometry views: curvilinear, regular and rectilinear nodes by one node id.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <sstream>
#include <utility>
#include <vector>

#include "BlockMesh.h"
#include "structured/KeGeometryIjkRegular.h"
#include "structured/KxGeometryIFromIjk.h"
#include "structured/KxGeometryIFromVolumeRectilinear.h"
#include "structured/KxGeometryIFromVolumeRegular.h"
#include "structured/KxGeometryIjkFromVolumeRegular.h"

namespace test_kx_geometry_i_from_ijk {

namespace {

// The point repeats the node's own indices, so a wrong coordinate in a failure message names the
// node that was really reached.
KbVec3d ijkPoint(std::size_t i, std::size_t j, std::size_t k) {
  return KbVec3d(static_cast<double>(i), static_cast<double>(j), static_cast<double>(k));
}

// Node ids run with i fastest: id = i + (ni + 1) * (j + (nj + 1) * k). With 2 x 3 x 4 cells a row
// has 3 nodes and a layer 12, which gives 60 ids.
TEST(KxGeometryIFromIjk, NodeIdsReachTheirGridNodes) {
  app::GeometryIjk geo(ijkPoint);
  KxGeometryIFromIjk view(geo, 2, 3, 4);
  const struct {
    std::size_t id, i, j, k;
  } cases[] = {{0, 0, 0, 0}, {2, 2, 0, 0}, {3, 0, 1, 0}, {12, 0, 0, 1}, {59, 2, 3, 4}};
  // Id 59 is the far corner: 59 / 12 leaves layer 4 and remainder 11, and 11 / 3 leaves row 3 and
  // i = 2.
  for (const auto& c : cases) EXPECT_EQ(view.getCoord(c.id), ijkPoint(c.i, c.j, c.k)) << c.id;
  EXPECT_EQ(view.getCoord(1, 2, 3), ijkPoint(1, 2, 3));
  EXPECT_EQ(view.getMin(), geo.min);
  EXPECT_EQ(view.getMax(), geo.max);
  EXPECT_EQ(view.getTimeStamp(), geo.stamp);
  // The application object changes behind the view, without update. Stamp and box must follow at
  // once, because they are passed through on each call, while the node counts are the view's own.
  geo.stamp = KxTimeStamp::getTimeStamp();
  geo.max = KbVec3d(5, 5, 5);
  EXPECT_EQ(view.getTimeStamp(), geo.stamp);
  EXPECT_EQ(view.getMax(), geo.max);
  EXPECT_EQ(stubs::dump(static_cast<const KiGeometry&>(view)), "");

  // Node 4 is (1, 1, 0) until the grown counts are handed in.
  view.update(3, 3, 4);
  // With 3 cells along i a row has 4 nodes, so id 4 is the first node of the second row.
  EXPECT_EQ(view.getCoord(4), ijkPoint(0, 1, 0));
  // The copy must carry the updated counts; with those from construction it would answer (1, 1,
  // 0).
  const KxGeometryIFromIjk copy(view);
  EXPECT_EQ(copy.getCoord(4), ijkPoint(0, 1, 0));
}

TEST(KxGeometryIFromVolumeRegular, GridNodesOfStraightAndReversedBoxes) {
  const struct {
    KbVec3d lo, hi;
    std::size_t ni, nj, nk;
    std::size_t i, j, k;
    KbVec3d expected;
  } cases[] = {
      {{0, 0, 0}, {2, 4, 6}, 2, 4, 3, 1, 1, 1, {1, 1, 2}},
      {{0, 0, 0}, {2, 4, 6}, 2, 4, 3, 2, 4, 3, {2, 4, 6}},
      {{0, 0, 0}, {2, 3, 4}, 2, 3, 4, 2, 3, 4, {2, 3, 4}},
      {{1, 0, 0}, {0, 1, 1}, 2, 2, 2, 1, 1, 1, {0.5, 0.5, 0.5}},
      {{1, 0, 0}, {0, 1, 1}, 2, 2, 2, 0, 0, 0, {0, 0, 0}},
      {{1, 0, 0}, {0, 1, 1}, 2, 2, 2, 2, 0, 0, {1, 0, 0}},
      // Beyond the grid the view extrapolates.
      {{0, 0, 0}, {2, 4, 6}, 2, 4, 3, 3, 0, 0, {3, 0, 0}},
  };
  for (const auto& c : cases) {
    const stubs::GeometryRegular geo(c.lo, c.hi);
    const KxGeometryIFromVolumeRegular view(geo, c.ni, c.nj, c.nk);
    // The triplet is folded into an id with the numbering the view has to undo, so both getCoord
    // overloads are held to one expected point.
    const std::size_t id = c.i + (c.ni + 1) * (c.j + (c.nj + 1) * c.k);
    EXPECT_EQ(view.getCoord(c.i, c.j, c.k), c.expected) << c.lo << c.hi;
    // An i beyond the grid has no id of its own: (3, 0, 0) with ni = 2 folds to 3, which is node
    // (0, 1, 0). The id overload is therefore left out for that case.
    if (c.i <= c.ni) {
      EXPECT_EQ(view.getCoord(id), c.expected) << id;
    }
    const KxGeometryIjkFromVolumeRegular ijk(geo, c.ni, c.nj, c.nk);
    EXPECT_EQ(ijk.getCoord(c.i, c.j, c.k), c.expected);
  }
}

// origin + index * (|max - min| / cells), in that order of operations, to the last bit.
TEST(KxGeometryIFromVolumeRegular, AwkwardBoxesFollowTheGridFormulaBitwise) {
  // The box is reversed along z, so z starts from hi.z, the smaller value, while x and y start
  // from lo.
  const KbVec3d lo(0.1, -0.3, 1.0), hi(1.0, 0.7, 0.1);
  const std::size_t ni = 3, nj = 7, nk = 7;
  const stubs::GeometryRegular geo(lo, hi);
  const KxGeometryIFromVolumeRegular view(geo, ni, nj, nk);
  KeGeometryIjkRegular grid;
  grid.init(geo, ni, nj, nk);
  EXPECT_EQ(grid.getNumNodesI(), 4u);
  EXPECT_EQ(grid.getNumNodesK(), 8u);
  // The step is rounded first and then multiplied by the index. Computing index * range / cells
  // instead could differ in the last bit.
  const double sx = std::fabs(hi.x - lo.x) / 3.0, sy = std::fabs(hi.y - lo.y) / 7.0,
               sz = std::fabs(hi.z - lo.z) / 7.0;
  // The id is counted along with the loops, i innermost, so it needs no formula that could share a
  // mistake with the view.
  std::size_t id = 0;
  for (std::size_t k = 0; k <= nk; ++k)
    for (std::size_t j = 0; j <= nj; ++j)
      for (std::size_t i = 0; i <= ni; ++i, ++id) {
        const KbVec3d expected(static_cast<double>(i) * sx + lo.x,
                               static_cast<double>(j) * sy + lo.y,
                               static_cast<double>(k) * sz + hi.z);
        EXPECT_EQ(view.getCoord(id), expected) << id;
        EXPECT_EQ(grid.getCoord(i, j, k), expected);
      }
}

TEST(KxGeometryIFromVolumeRegular, CallsTheApplicationOnlyToBuildAndUpdate) {
  stubs::CountingRegular geo(KbVec3d(0, 0, 0), KbVec3d(3, 3, 4));
  KxGeometryIFromVolumeRegular view(geo, 2, 3, 4);
  const std::size_t built = geo.boxCalls;
  EXPECT_EQ(built, 2u);
  // These are all 3 * 4 * 5 nodes, and none of the lookups may ask the application for its box
  // again.
  for (std::size_t id = 0; id < 60; ++id) view.getCoord(id);
  EXPECT_EQ(geo.boxCalls, built);
  EXPECT_EQ(view.getCoord(4), KbVec3d(1.5, 1, 0));
  // Grown in I: the stored grid holds until update, which rescales it.
  view.update(3, 3, 4);
  EXPECT_EQ(geo.boxCalls, built + 2);
  EXPECT_EQ(view.getCoord(4), KbVec3d(0, 1, 0));
  EXPECT_EQ(view.getCoord(3), KbVec3d(3, 0, 0));
  const KxGeometryIFromVolumeRegular copy(view);
  EXPECT_EQ(copy.getCoord(3), KbVec3d(3, 0, 0));
  // Copying takes the stored grid along and makes no call for the box.
  EXPECT_EQ(geo.boxCalls, built + 2);
}

// A run of node ids gives the coordinates of one getCoord per id, bit for bit, also across the
// ends of rows and layers, from the application's nodes and from a regular box alike.
TEST(KxGeometryIFromIjk, RunsEqualOneGetCoordPerId) {
  const std::size_t ni = 3, nj = 2, nk = 4, numNodes = 4 * 3 * 5;
  const app::GeometryIjk curved([](std::size_t i, std::size_t j, std::size_t k) {
    return KbVec3d(0.1 * static_cast<double>(i * i) + 0.3, std::sin(static_cast<double>(j + k)),
                   1.0 / 3.0 * static_cast<double>(k));
  });
  const stubs::GeometryRegular box(KbVec3d(0.1, -0.3, 1.0), KbVec3d(1.0, 0.7, 0.1));
  const KxGeometryIFromIjk curvilinear(curved, ni, nj, nk);
  const KxGeometryIFromVolumeRegular regular(box, ni, nj, nk);
  const KxGeometryIFromIjk* views[] = {&curvilinear, &regular};
  for (const KxGeometryIFromIjk* view : views) {
    // Rows have 4 nodes and layers 12. Run {3, 2} crosses the end of a row, and {10, 17} covers
    // ids 10 to 26 and so crosses the layer ends at 12 and 24. The last run is empty.
    const std::pair<std::size_t, std::size_t> runs[] = {{0, numNodes},     {3, 1}, {3, 2}, {10, 17},
                                                        {numNodes - 1, 1}, {5, 0}};
    for (const auto& [first, count] : runs) {
      // One element more than the run holds a marker that must survive. It also gives the empty
      // run a real element to point at.
      std::vector<KbVec3d> got(count + 1, KbVec3d(-1, -1, -1));
      view->getCoordRun(first, count, got.data());
      for (std::size_t n = 0; n < count; ++n) {
        const KbVec3d expected = view->getCoord(first + n);
        EXPECT_TRUE(std::memcmp(&got[n], &expected, sizeof expected) == 0) << first + n;
      }
      EXPECT_EQ(got[count], KbVec3d(-1, -1, -1)) << "written past the run";
    }
  }
}

TEST(KxGeometryIFromVolumeRectilinear, AxisArraysPerNode) {
  const stubs::GeometryRectilinear geo;
  KxGeometryIFromVolumeRectilinear view(geo, 3, 1, 2);
  // 4 x 2 x 3 nodes: id 13 is (1, 1, 1).
  EXPECT_EQ(view.getCoord(13), KbVec3d(1, 11, -1));
  EXPECT_EQ(view.getCoord(3, 1, 2), KbVec3d(9, 11, -2));
  // The lowest z read through the view's nodes here is -2, so a minimum of -9 comes from the
  // geometry itself and not from a scan of the nodes.
  EXPECT_EQ(view.getMin(), KbVec3d(0, 10, -9));
  view.update(1, 1, 2);
  // Rows now have 2 nodes, so id 3 is (1, 1, 0); in the former rows of 4 it was (3, 0, 0).
  EXPECT_EQ(view.getCoord(3), KbVec3d(1, 11, 0));
}

}  // namespace

}  // namespace test_kx_geometry_i_from_ijk
