/*
 * Checks the cell octree over unstructured meshes: its tile arithmetic, the quantiser that turns a
 * coordinate into a tile index, the rule for splitting a tile, the cell lists per tile and the
 * rebuild after a geometry change. Tests that build an octree first put the depth limit, the cells
 * allowed per tile and the box-storage flag into a Settings object. The tree is complete once its
 * constructor returns, so lists and depth can be read without a look-up first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "ProbeTestMeshes.h"
#include "probe/KxCellOctreeQuantiser.h"
#include "probe/KxCellOctreeUnstructuredI.h"

namespace test_kx_cell_octree {

namespace {

using probetest::Mesh;
using probetest::Settings;
using Tree = KxCellDecompositionTree<std::size_t, 3>;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// A missing list and an empty one both come back as an empty vector, so tests that depend on a
// tile having no list compare getTileList with std::nullopt instead.
std::vector<std::size_t> listOf(const KxCellOctreeUnstructuredI& octree, std::size_t tile) {
  const auto list = octree.getTileList(tile);
  return list ? std::vector<std::size_t>(*list) : std::vector<std::size_t>();
}

TEST(KxCellOctree, LevelTablesHoldTheTileCounts) {
  // With eight children per tile, level L has 8^L tiles and levels 0 to L together have (8^(L+1) -
  // 1) / 7. For level 2 that is 64 and 511 / 7 = 73.
  const std::size_t upTo[] = {1, 9, 73, 585, 4681};
  const std::size_t on[] = {1, 8, 64, 512, 4096};
  for (int level = 0; level < 5; ++level) {
    EXPECT_EQ(Tree::getNumTilesUpToLevel(level), upTo[level]);
    EXPECT_EQ(Tree::getNumTilesOnLevel(level), on[level]);
  }
  EXPECT_EQ(Tree::getNumTilesUpToLevel(9), 153391689u);
  EXPECT_EQ(Tree::getNumTilesOnLevel(9), 134217728u);
}

TEST(KxCellOctree, TileAndChildBoxesFollowTheMortonNumbering) {
  Settings settings(6, 40, false);
  auto mesh = probetest::makeLatticeMesh(1, true, 0.0);
  KxCellOctreeUnstructuredI octree(*mesh);
  struct Case {
    std::size_t tile;
    int level;
    KxTileBox box;
  };
  // Tiles are numbered level by level: 0 is the root, 1 to 8 are level 1, and level 2 starts at 9.
  // Boxes are inclusive index ranges on the finest grid, 64 steps per axis at depth 6. Bit 0 of
  // the Morton code selects the upper half in x, bit 1 in y and bit 2 in z, so tile 2 (code 1)
  // runs from 32 to 63 in x only.
  const Case cases[] = {
      {0, 0, {{0, 0, 0, 63, 63, 63}}},       {1, 1, {{0, 0, 0, 31, 31, 31}}},
      {2, 1, {{32, 0, 0, 63, 31, 31}}},      {8, 1, {{32, 32, 32, 63, 63, 63}}},
      {9 + 6, 2, {{0, 16, 16, 15, 31, 31}}},  // Morton 6: x 0, y 1, z 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tile);
    const KxTileBox box = octree.getTileBox(c.tile, c.level);
    EXPECT_TRUE(std::equal(box.v, box.v + 6, c.box.v));
  }
  const std::int16_t origin[3] = {0, 0, 0};
  std::int16_t lo[3], hi[3];
  // Child 5 is binary 101: upper half in x and z, lower half in y. With a child width of 16 from
  // origin 0 it covers 16 to 31, 0 to 15 and 16 to 31.
  octree.getChildBox(5, 16, origin, lo, hi);
  EXPECT_EQ(std::vector<int>(lo, lo + 3), (std::vector<int>{16, 0, 16}));
  EXPECT_EQ(std::vector<int>(hi, hi + 3), (std::vector<int>{31, 15, 31}));
}

TEST(KxCellOctree, QuantiserStaysInRangeForAnyInput) {
  struct Case {
    KxBox3d box;
    double value;
    int expected;  // on the x axis at depth 6
  };
  // Depth 6 gives 64 steps, so 0.25 in a unit box becomes 0.25 * 64 = 16, while 1.0 would become
  // 64 and is held at 63. Values beyond an end take the nearest end tile and NaN takes 0.
  const Case cases[] = {
      {{{0, 0, 0, 1, 1, 1}}, 0.25, 16},       {{{0, 0, 0, 1, 1, 1}}, 0.0, 0},
      {{{0, 0, 0, 1, 1, 1}}, 1.0, 63},  // the maximum face falls in the last tile
      {{{0, 0, 0, 1, 1, 1}}, -0.5, 0},        {{{0, 0, 0, 1, 1, 1}}, 7.0, 63},
      {{{0, 0, 0, 1, 1, 1}}, kNaN, 0},        {{{0, 0, 0, 1, 1, 1}}, kInf, 63},
      {{{0, 0, 0, 1, 1, 1}}, -kInf, 0},       {{{0, 0, 0, 1, 1, 1}}, DBL_MAX, 63},
      {{{0, 0, 0, 1, 1, 1}}, -DBL_MAX, 0},    {{{0.5, 0, 0, 0.5, 1, 1}}, 0.5, 0},  // zero extent
      {{{0.5, 0, 0, 0.5, 1, 1}}, 7.0, 0},      // zero extent, off the plane
      {{{1, 0, 0, 0, 1, 1}}, 0.5, 0},          // inverted
      {{{kNaN, 0, 0, 1, 1, 1}}, 0.5, 0},       // NaN box
      {{{-kInf, 0, 0, kInf, 1, 1}}, 0.5, 0},   // infinite extent
      {{{0, 0, 0, 1e-320, 1, 1}}, 1e-321, 0},  // extent too small to scale
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    KxCellOctreeQuantiser quantiser(c.box);
    quantiser.setUp(6);
    EXPECT_EQ(quantiser.quantise(c.value, 0), c.expected);
  }
}

// 20 small tetrahedra near the origin and n - 20 near (1, 1, 1), all inside octants 0 and 7.
std::unique_ptr<Mesh> twoClusters(std::size_t n) {
  // The offset t runs from 0 to 0.38, so the low cells stay below 0.5 and the high ones start at
  // 0.6. It repeats after 20 cells: with n = 41, cell 40 coincides with cell 20 and still has to
  // be listed separately.
  auto mesh = std::make_unique<Mesh>();
  for (std::size_t i = 0; i < n; ++i) {
    const double t = 0.02 * static_cast<double>(i % 20);
    const KbVec3d corner = i < 20 ? KbVec3d(t, t, 0.05) : KbVec3d(0.6 + t, 0.6 + t, 0.9);
    probetest::addTetrahedron(*mesh, corner, 0.01);
  }
  // With the box fixed to the unit cube, the octants meet at 0.5 on each axis, whatever part of
  // the cube the tetrahedra cover.
  mesh->geometry.hasBox = true;
  mesh->geometry.boxMin = KbVec3d(0, 0, 0);
  mesh->geometry.boxMax = KbVec3d(1, 1, 1);
  return mesh;
}

TEST(KxCellOctree, FortyCellsKeepTheRootAloneAndTheFortyFirstSplitsIt) {
  Settings settings(6, 40, false);
  auto forty = twoClusters(40);
  KxCellOctreeUnstructuredI small(*forty);
  EXPECT_EQ(small.getCurrentDepth(), 0u);
  EXPECT_EQ(listOf(small, 0).size(), 40u);

  // One cell more than the limit of 40 splits the root. A split tile has no list of its own and
  // neither has an octant without cells, which leaves lists at tiles 1 and 8 only.
  auto fortyOne = twoClusters(41);
  KxCellOctreeUnstructuredI split(*fortyOne);
  EXPECT_EQ(split.getCurrentDepth(), 1u);
  EXPECT_EQ(split.getTileList(0), std::nullopt);
  std::vector<std::size_t> low, high;
  for (std::size_t i = 0; i < 41; ++i) (i < 20 ? low : high).push_back(i);
  EXPECT_EQ(listOf(split, 1), low);
  EXPECT_EQ(listOf(split, 8), high);
  for (std::size_t tile = 2; tile < 8; ++tile) EXPECT_EQ(split.getTileList(tile), std::nullopt);
}

TEST(KxCellOctree, DepthZeroListsEveryCellAtTheRoot) {
  // A limit of one cell calls for a split, but depth 0 leaves no level to split into, so the root
  // keeps the whole mesh.
  Settings settings(0, 1, false);
  auto mesh = probetest::makeLatticeMesh(3, true, 0.05);
  KxCellOctreeUnstructuredI octree(*mesh);
  EXPECT_EQ(octree.getCurrentDepth(), 0u);
  std::vector<std::size_t> all(mesh->topology.getNumCells());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  EXPECT_EQ(listOf(octree, 0), all);
  const auto range = octree.getCandidateCells(KbVec3d(0.3, 0.3, 0.3));
  EXPECT_EQ(static_cast<std::size_t>(range.second - range.first), all.size());
}

TEST(KxCellOctree, EmptyMeshHasOneTileWithoutListAndNoCandidates) {
  Settings settings(6, 40, false);
  Mesh mesh;
  mesh.geometry.coords = {KbVec3d(0, 0, 0), KbVec3d(1, 1, 1)};
  KxCellOctreeUnstructuredI octree(mesh);
  EXPECT_EQ(octree.getCurrentDepth(), 0u);
  EXPECT_EQ(octree.getNumTiles(), 1u);
  EXPECT_EQ(octree.getTileList(0), std::nullopt);
  // The geometry's box enlarged by 1 % about its centre.
  for (int a = 0; a < 3; ++a) {
    // The 1 % is shared by both ends: an extent of 1 grows by 0.005 on each side.
    EXPECT_NEAR(octree.getBox().v[a], -0.005, 1e-15);
    EXPECT_NEAR(octree.getBox().v[a + 3], 1.005, 1e-15);
  }
  for (const KbVec3d& p : {KbVec3d(0.5, 0.5, 0.5), KbVec3d(0, 0, 0), KbVec3d(5, 5, 5)}) {
    const auto range = octree.getCandidateCells(p);
    EXPECT_EQ(range.first, range.second);
  }
  std::vector<double> weights(27);
  EXPECT_EQ(octree.findCell(KbVec3d(0.5, 0.5, 0.5), weights, nullptr), UNDEFINED_ID);
}

TEST(KxCellOctree, FlatMeshHasCandidatesOnlyOnItsPlane) {
  Settings settings(6, 1, false);
  Mesh mesh;
  for (int i = 0; i < 4; ++i) {
    probetest::addTetrahedron(mesh, KbVec3d(0.25 * i, 0.25 * i, 0), 0.2);
  }
  // Flattening gives the box zero extent in z, and a relative enlargement of zero stays zero, so a
  // point 1e-9 off the plane is already outside. The quantiser maps any value on such an axis to 0
  // and therefore can't reject that point itself.
  for (KbVec3d& p : mesh.geometry.coords) p.z = 0.0;
  KxCellOctreeUnstructuredI octree(mesh);
  const auto on = octree.getCandidateCells(KbVec3d(0.55, 0.55, 0.0));
  EXPECT_NE(on.first, on.second);
  const auto off = octree.getCandidateCells(KbVec3d(0.55, 0.55, 1e-9));
  EXPECT_EQ(off.first, off.second);
}

TEST(KxCellOctree, RebuildGivesTheSameTree) {
  Settings settings(3, 1, false);
  auto mesh = probetest::makeLatticeMesh(4, true, 0.05);
  KxCellOctreeUnstructuredI octree(*mesh);
  const std::size_t depth = octree.getCurrentDepth();
  std::vector<std::vector<std::size_t>> before;
  for (std::size_t tile = 0; tile < octree.getNumTiles(); ++tile)
    before.push_back(listOf(octree, tile));
  // The coordinates stay the same, only the time stamp is new; the next look-up finds the tree
  // stale and rebuilds it.
  mesh->geometry.touch();
  std::vector<double> weights(27);
  octree.findCell(KbVec3d(0.5, 0.5, 0.5), weights, nullptr);
  // One call from the constructor's build and one from the rebuild.
  EXPECT_EQ(mesh->geometry.minCalls.load(), 2);
  EXPECT_EQ(octree.getCurrentDepth(), depth);
  for (std::size_t tile = 0; tile < octree.getNumTiles(); ++tile) {
    EXPECT_EQ(listOf(octree, tile), before[tile]) << tile;
  }
}

}  // namespace

}  // namespace test_kx_cell_octree
