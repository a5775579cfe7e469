// Oracles of the unstructured cell octree's tests: every list sorted and live, findCell against
// the brute-force scan, the tree against its definition, and the settings of a case.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "ProbeTestMeshes.h"
#include "probe/KxCellOctreeQuantiser.h"
#include "probe/KxCellOctreeUnstructuredI.h"

namespace octreetest {

using probetest::Mesh;

inline const double kNaN = std::numeric_limits<double>::quiet_NaN();
inline const double kInf = std::numeric_limits<double>::infinity();

// Every tile list in increasing id order and free of dead cells.
inline void expectListsSortedAndLive(const KxCellOctreeUnstructuredI& octree, const Mesh& mesh) {
  for (std::size_t tile = 0; tile < octree.getNumTiles(); ++tile) {
    const auto list = octree.getTileList(tile);
    if (!list) continue;
    EXPECT_TRUE(std::is_sorted(list->begin(), list->end())) << "tile " << tile;
    for (std::size_t id : *list) EXPECT_EQ(mesh.topology.dead.count(id), 0u) << id;
  }
}

// findCell against the brute-force scan, points outside the tree's box having no cell.
inline void expectFindCellMatchesBruteForce(KxCellOctreeUnstructuredI& octree, const Mesh& mesh,
                                            const std::vector<KbVec3d>& points,
                                            const KiCellFilterI* filter) {
  std::vector<double> weights(27);
  std::size_t found = 0;
  const probetest::BruteForceFinder bruteForce(mesh, filter);
  for (const KbVec3d& p : points) {
    const std::size_t expected = octree.getBox().contains(p) ? bruteForce.find(p) : UNDEFINED_ID;
    const std::size_t actual = octree.findCell(p, weights, filter);
    ASSERT_EQ(actual, expected) << p.x << " " << p.y << " " << p.z;
    if (actual != UNDEFINED_ID) ++found;
  }
  if (!points.empty()) {
    EXPECT_GT(found, 0u);
  }
}

// The octree settings of a case: maximum depth, cells per tile, stored boxes.
struct OracleSettings {
  int depth, cellsPerTile;
  bool cacheBoxes;
};

// The tree's definition, checked from the root down: a tile overlapped by more than M live cells
// (their boxes quantised at the maximum depth; every live cell at the root) splits unless on the
// maximum depth; any other tile lists exactly its overlapping cells in increasing id, or nothing
// when there are none.
inline void expectTreeFollowsItsDefinition(const KxCellOctreeUnstructuredI& octree,
                                           const Mesh& mesh) {
  const int maxDepth = octree.getMaxDepth();
  KxCellOctreeQuantiser quantiser(octree.getBox());
  quantiser.setUp(maxDepth);
  std::vector<KxTileBox> boxes(mesh.topology.getNumCells());
  std::vector<std::size_t> live;
  for (std::size_t id = 0; id < boxes.size(); ++id) {
    if (mesh.topology.dead.count(id) != 0) continue;
    KxBox3d box;
    boxes[id] = quantiser.quantise(octree.getCellBbox()->getManager()->copyBbox(box, id));
    live.push_back(id);
  }
  std::size_t deepest = 0;
  const std::function<void(std::size_t, int, const KxTileBox&, const std::vector<std::size_t>&)>
      visit = [&](std::size_t tile, int level, const KxTileBox& tileBox,
                  const std::vector<std::size_t>& parentCells) {
        std::vector<std::size_t> cells;
        for (std::size_t id : parentCells) {
          if (tile == 0 || tileBox.overlaps(boxes[id])) cells.push_back(id);
        }
        deepest = std::max(deepest, static_cast<std::size_t>(level));
        const auto list = octree.getTileList(tile);
        if (cells.size() > static_cast<std::size_t>(octree.getMaxCellPerTile()) &&
            level < maxDepth) {
          ASSERT_EQ(list, std::nullopt) << "split tile " << tile;
          for (int c = 0; c < 8; ++c) {
            const std::size_t child = 8 * tile + 1 + static_cast<std::size_t>(c);
            visit(child, level + 1, octree.getTileBox(child, level + 1), cells);
          }
        } else if (cells.empty()) {
          ASSERT_EQ(list, std::nullopt) << "empty tile " << tile;
        } else {
          ASSERT_NE(list, std::nullopt) << "leaf " << tile;
          ASSERT_EQ(std::vector<std::size_t>(*list), cells) << "leaf " << tile;
        }
      };
  visit(0, 0, octree.getTileBox(0, 0), live);
  EXPECT_EQ(octree.getCurrentDepth(), deepest);
}

}  // namespace octreetest
