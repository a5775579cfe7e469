// The unstructured cell octree's builds against the tree's definition: serial and parallel, far
// from the origin, over segments and chunks, subtrees built by queries, and the leaves' masks.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "OctreeOracles.h"
#include "ProbeTestMeshes.h"
#include "framework/KxParallel.h"
#include "probe/KxCellOctreeQuantiser.h"
#include "probe/KxCellOctreeUnstructuredI.h"
#include "probe/KxCompactBox.h"
#include "probe/KxPointProbeVolumeUnstructured.h"

namespace test_kx_cell_octree_unstructured_i_build {

using namespace octreetest;  // the oracles shared by the octree tests
using probetest::Mesh;
using probetest::Settings;

namespace {

// Meshes large enough for the build's parallel box pass: a serial and a parallel build hold the
// same lists, give the brute-force cells and the same weights, on float-exact and jittered
// coordinates (compact boxes deciding alone or deferring to the double boxes).
TEST(KxCellOctreeUnstructuredI, ParallelBuildEqualsSerialBuildAndBruteForce) {
  for (bool cacheBoxes : {false, true}) {
    Settings settings(6, 40, cacheBoxes);
    for (double jitter : {0.0, 0.06}) {
      for (bool tetrahedra : {false, true}) {
        SCOPED_TRACE(std::string(tetrahedra ? "tetrahedra" : "hexahedra") + " jitter " +
                     std::to_string(jitter) + (cacheBoxes ? " stored" : " computed"));
        auto mesh = probetest::makeLatticeMesh(tetrahedra ? 8 : 12, tetrahedra, jitter);
        for (std::size_t id = 0; id < mesh->topology.getNumCells(); id += 7) {
          mesh->topology.dead.insert(id);
        }
        KxParallel::setForceSerial(true);
        KxCellOctreeUnstructuredI serial(*mesh);
        KxParallel::setForceSerial(false);
        KxCellOctreeUnstructuredI parallel(*mesh);
        KxParallel::clearForceSerial();
        ASSERT_EQ(parallel.getNumTiles(), serial.getNumTiles());
        for (std::size_t tile = 0; tile < serial.getNumTiles(); ++tile) {
          const auto a = serial.getTileList(tile);
          const auto b = parallel.getTileList(tile);
          ASSERT_EQ(a.has_value(), b.has_value()) << "tile " << tile;
          if (a) {
            ASSERT_EQ(*a, *b) << "tile " << tile;
          }
        }
        std::vector<KbVec3d> points = probetest::probePoints(*mesh, 3000, -0.05, 1.05);
        const probetest::BruteForceFinder bruteForce(*mesh, nullptr);
        std::vector<double> a(27), b(27);
        for (std::size_t i = 0; i < points.size(); ++i) {
          const KbVec3d& p = points[i];
          const std::size_t found = serial.findCell(p, a, nullptr);
          ASSERT_EQ(parallel.findCell(p, b, nullptr), found) << i;
          if (found != UNDEFINED_ID) {
            ASSERT_EQ(a, b) << i;
          }
          if (i < 3000 || i % 11 == 0) {
            ASSERT_EQ(found, bruteForce.find(p)) << i;
          }
        }
      }
    }
  }
}

// Serial and parallel builds follow the tree's definition on meshes with huge, tiny, flat,
// point-like, nodeless, NaN-cornered and dead cells, and on meshes without live cells.
TEST(KxCellOctreeUnstructuredI, SerialAndParallelBuildsFollowTheTreeDefinition) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const auto mixed = [&] {
    auto mesh = probetest::makeLatticeMesh(9, true, 0.04);
    Mesh& m = *mesh;
    probetest::addTetrahedron(m, KbVec3d(-0.5, -0.5, -0.5), 3.0);  // beyond the tree's box
    for (int i = 0; i < 200; ++i) {
      const double t = 0.005 * i;
      probetest::addTetrahedron(m, KbVec3d(t, 1.0 - t, 0.5), 1e-9);
      probetest::addTetrahedron(m, KbVec3d(0.5, t, t), 0.0);  // point-like
    }
    const std::size_t first = m.geometry.coords.size();
    for (const KbVec3d& p : {KbVec3d(0, 0, 0.5), KbVec3d(1, 0, 0.5), KbVec3d(0, 1, 0.5),
                             KbVec3d(1, 1, 0.5), KbVec3d(nan, 0.5, 0.5)}) {
      m.geometry.coords.push_back(p);
    }
    m.topology.add<app::TetCell>({first, first + 1, first + 2, first + 3});  // flat
    m.topology.add<app::TetCell>({first, first + 1, first + 2, first + 4});  // NaN corner
    m.topology.add<probetest::NodelessCell>({});
    m.topology.endNode = m.geometry.coords.size();
    for (std::size_t id = 3; id < m.topology.getNumCells(); id += 5) m.topology.dead.insert(id);
    m.geometry.hasBox = true;
    m.geometry.boxMin = KbVec3d(0, 0, 0);
    m.geometry.boxMax = KbVec3d(1, 1, 1);
    return mesh;
  };
  std::vector<std::pair<std::string, std::unique_ptr<Mesh>>> meshes;
  meshes.emplace_back("mixed", mixed());
  meshes.emplace_back("empty", std::make_unique<Mesh>());
  meshes.back().second->geometry.coords = {KbVec3d(0, 0, 0), KbVec3d(1, 1, 1)};
  meshes.emplace_back("all dead", probetest::makeLatticeMesh(8, false, 0.0));
  for (std::size_t id = 0; id < 512; ++id) meshes.back().second->topology.dead.insert(id);
  const OracleSettings settings[] = {
      {6, 40, false}, {6, 1, true}, {4, 3, false}, {0, 1, false}, {2, 100000, true}};
  for (const OracleSettings& s : settings) {
    Settings scope(s.depth, s.cellsPerTile, s.cacheBoxes);
    for (const auto& named : meshes) {
      for (bool serial : {true, false}) {
        SCOPED_TRACE(named.first + " D" + std::to_string(s.depth) + " M" +
                     std::to_string(s.cellsPerTile) + (serial ? " serial" : " parallel"));
        KxParallel::setForceSerial(serial);
        KxCellOctreeUnstructuredI octree(*named.second);
        KxParallel::clearForceSerial();
        expectTreeFollowsItsDefinition(octree, *named.second);
      }
    }
  }
}

// The quantised boxes the build derives from the compact ones equal those of the double boxes on
// lattices far from the origin for their size, where a float bound may lie several quantisation
// steps from its double (per axis, a float step below, near and above the quantisation step of
// depth 5): the tree follows its definition, and some boxes are kept aside.
TEST(KxCellOctreeUnstructuredI, FarFromTheOriginBuildsFollowTheTreeDefinition) {
  struct Far {
    const char* name;
    double scale;
    KbVec3d offset;
  };
  const Far far[] = {{"far", 1.0, KbVec3d(5e4, -3e5, 6e5)},
                     {"tiny far", 1e-4, KbVec3d(3.0, -40.0, 200.0)}};
  const OracleSettings settings[] = {{5, 5, false}, {3, 2, true}};
  for (const Far& f : far) {
    auto mesh = probetest::makeLatticeMesh(4, true, 0.04);
    for (KbVec3d& p : mesh->geometry.coords) p = f.offset + p * f.scale;
    for (std::size_t id = 1; id < mesh->topology.getNumCells(); id += 7) {
      mesh->topology.dead.insert(id);
    }
    for (const OracleSettings& s : settings) {
      Settings scope(s.depth, s.cellsPerTile, s.cacheBoxes);
      SCOPED_TRACE(std::string(f.name) + " D" + std::to_string(s.depth) + " M" +
                   std::to_string(s.cellsPerTile));
      KxCellOctreeUnstructuredI octree(*mesh);
      expectTreeFollowsItsDefinition(octree, *mesh);
      // Boxes are kept aside for the subtrees only.
      ASSERT_EQ(octree.getNumOpenTiles() > 0, s.depth > 4);
      if (s.depth > 4) {
        EXPECT_GT(octree.getNumAsideBoxes(), 0u);
      } else {
        EXPECT_EQ(octree.getNumAsideBoxes(), 0u);
      }
    }
  }
}

// The open tiles' entries are kept as offsets in segments of 65,536 cells: on a mesh over two
// segments whose open tiles list cells of both (the parallel build, whose chunks record where the
// segments begin), the tree follows its definition.
TEST(KxCellOctreeUnstructuredI, OpenTilesOverTwoSegmentsFollowTheTreeDefinition) {
  auto mesh = probetest::makeLatticeMesh(24, true, 0.0);  // 82,944 tetrahedra
  Settings scope(5, 60, false);
  KxCellOctreeUnstructuredI octree(*mesh);
  ASSERT_GT(octree.getNumOpenTiles(), 0u);
  expectTreeFollowsItsDefinition(octree, *mesh);
}

// The box pass keeps per cell the tiles of level 4 its quantised box overlaps, from which the fill
// writes the cell into the tiles of the first levels, and the steps that give the quantised box
// from the compact one, none where the bounds are floats: on a lattice whose nodes are floats in a
// box four times as wide (a small cell far off; the first levels have leaves), its cells half a
// tile of level 4 wide so that those at the tiles' sides reach the next tile on one, two or three
// axes, with dead cells, serial and parallel builds with open tiles follow the tree's definition.
TEST(KxCellOctreeUnstructuredI, LatticeOnTheFloatsFollowsTheTreeDefinition) {
  auto mesh = probetest::makeLatticeMesh(8, true, 0.0);
  probetest::addTetrahedron(*mesh, KbVec3d(3.75, 3.75, 3.75), 0.25);
  for (std::size_t id = 2; id < mesh->topology.getNumCells(); id += 11) {
    mesh->topology.dead.insert(id);
  }
  Settings scope(6, 8, false);
  for (bool serial : {true, false}) {
    SCOPED_TRACE(serial ? "serial" : "parallel");
    KxParallel::setForceSerial(serial);
    KxCellOctreeUnstructuredI octree(*mesh);
    KxParallel::clearForceSerial();
    ASSERT_GT(octree.getNumOpenTiles(), 0u);
    expectTreeFollowsItsDefinition(octree, *mesh);
  }
}

// A mesh over several chunks of the build's passes: tiles list cells of many chunks (the crowded
// corner's cells come last), leaves of the first levels meet deeper ones, and serial and
// parallel builds follow the tree's definition.
TEST(KxCellOctreeUnstructuredI, BuildsOverManyChunksFollowTheTreeDefinition) {
  auto mesh = probetest::makeLatticeMesh(16, true, 0.03);  // 24,576 tetrahedra
  for (int i = 0; i < 6000; ++i) {
    const KbVec3d corner(0.1 * (i % 97) / 97.0, 0.1 * (i % 13) / 13.0, 0.1 * (i % 7) / 7.0);
    probetest::addTetrahedron(*mesh, corner, 1e-3);
  }
  for (std::size_t id = 5; id < mesh->topology.getNumCells(); id += 11) {
    mesh->topology.dead.insert(id);
  }
  const OracleSettings settings[] = {
      {6, 40, false}, {6, 3000, false}, {3, 200, true}, {5, 1, false}};
  for (const OracleSettings& s : settings) {
    Settings scope(s.depth, s.cellsPerTile, s.cacheBoxes);
    for (bool serial : {true, false}) {
      SCOPED_TRACE("D" + std::to_string(s.depth) + " M" + std::to_string(s.cellsPerTile) +
                   (serial ? " serial" : " parallel"));
      KxParallel::setForceSerial(serial);
      KxCellOctreeUnstructuredI octree(*mesh);
      KxParallel::clearForceSerial();
      expectTreeFollowsItsDefinition(octree, *mesh);
    }
  }
}

// Subtrees below the open tiles are built by the queries that reach them: a tree queried from
// several threads at once, each in its own random order, gives every point the candidates (cells,
// order and masks) and the cell of a tree whose subtrees were all built first, and equals the
// brute-force scan; a mask never passes over a cell whose box holds the point.
TEST(KxCellOctreeUnstructuredI, SubtreesBuiltByConcurrentQueriesEqualTheCompleteTree) {
  for (bool tetrahedra : {false, true}) {
    SCOPED_TRACE(tetrahedra ? "tetrahedra" : "hexahedra");
    Settings settings(6, tetrahedra ? 14 : 5, false);
    auto mesh = probetest::makeLatticeMesh(tetrahedra ? 5 : 8, tetrahedra, 0.03);
    for (int i = 0; i < 60; ++i) {
      probetest::addTetrahedron(*mesh, KbVec3d(0.9 - 0.003 * i, 0.05, 0.9), 0.002);
    }
    for (std::size_t id = 2; id < mesh->topology.getNumCells(); id += 9) {
      mesh->topology.dead.insert(id);
    }
    const app::CellFilter filter([](std::size_t id) { return id % 4 != 3; });
    KxCellOctreeUnstructuredI complete(*mesh);
    ASSERT_GT(complete.getNumOpenTiles(), 0u);
    ASSERT_EQ(complete.getCurrentDepth(), 6u);
    ASSERT_EQ(complete.getNumBuiltSubtrees(), complete.getNumOpenTiles());
    // Random points, then nodes, edges, faces and centres of the cells: every 31st.
    const std::vector<KbVec3d> all = probetest::probePoints(*mesh, 600, -0.05, 1.05);
    std::vector<KbVec3d> points;
    for (std::size_t i = 0; i < all.size(); i += 31) points.push_back(all[i]);
    struct Answer {
      std::vector<std::uint32_t> cells;
      std::vector<unsigned char> masks;
      unsigned bit;
      std::size_t found, filtered;
    };
    const auto answer = [&](KxCellOctreeUnstructuredI& octree, const KbVec3d& p) {
      const auto candidates = octree.getCandidates(p);
      Answer a{std::vector<std::uint32_t>(candidates.cells.first, candidates.cells.second),
               {},
               candidates.bit,
               0,
               0};
      if (candidates.masks != nullptr)
        a.masks.assign(candidates.masks, candidates.masks + a.cells.size());
      std::vector<double> weights(8);
      a.found = octree.findCell(p, weights, nullptr);
      a.filtered = octree.findCell(p, weights, &filter);
      return a;
    };
    std::vector<Answer> expected;
    for (const KbVec3d& p : points) expected.push_back(answer(complete, p));

    KxCellOctreeUnstructuredI lazy(*mesh);
    ASSERT_EQ(lazy.getNumBuiltSubtrees(), 0u);
    answer(lazy, points[0]);
    ASSERT_LE(lazy.getNumBuiltSubtrees(), 1u);
    constexpr int numThreads = 3;
    std::vector<std::vector<Answer>> answers(numThreads, std::vector<Answer>(points.size()));
    std::vector<std::thread> threads;
    for (int t = 0; t < numThreads; ++t) {
      threads.emplace_back([&, t] {
        std::vector<std::size_t> order(points.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::mt19937 random(static_cast<unsigned>(t) + 17u);
        std::shuffle(order.begin(), order.end(), random);
        for (std::size_t i : order) answers[t][i] = answer(lazy, points[i]);
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < numThreads; ++t) {
      for (std::size_t i = 0; i < points.size(); ++i) {
        const Answer& a = answers[t][i];
        const Answer& b = expected[i];
        ASSERT_EQ(a.cells, b.cells) << "thread " << t << " point " << points[i];
        ASSERT_EQ(a.masks, b.masks) << "thread " << t << " point " << points[i];
        ASSERT_EQ(a.masks.empty() ? 0u : a.bit, b.masks.empty() ? 0u : b.bit) << points[i];
        ASSERT_EQ(a.found, b.found) << points[i];
        ASSERT_EQ(a.filtered, b.filtered) << points[i];
      }
    }
    EXPECT_EQ(lazy.getCurrentDepth(), complete.getCurrentDepth());
    const probetest::BruteForceFinder plain(*mesh, nullptr), filtered(*mesh, &filter);
    for (std::size_t i = 0; i < points.size(); ++i) {
      const KbVec3d& p = points[i];
      const bool inBox = complete.getBox().contains(p);
      ASSERT_EQ(expected[i].found, inBox ? plain.find(p) : UNDEFINED_ID) << p;
      ASSERT_EQ(expected[i].filtered, inBox ? filtered.find(p) : UNDEFINED_ID) << p;
      for (std::size_t e = 0; e < expected[i].masks.size(); ++e) {
        if ((expected[i].masks[e] & expected[i].bit) != 0) continue;
        KxBox3d box;
        complete.getCellBbox()->getManager()->copyBbox(box, expected[i].cells[e]);
        ASSERT_FALSE(box.contains(p)) << "cell " << expected[i].cells[e] << " at " << p;
      }
    }
  }
}

// The masks of every leaf a point reaches, from their definition: on the quantiser's depth (the
// maximum depth when subtrees exist, else the current depth) the children of the leaf's tile on
// the next depth that the cell's compact box meets, its float bounds quantised there; above it
// the children that its box quantised at the maximum depth overlaps. On subtrees of several
// levels and on a tree without subtrees, with NaN-cornered, point-like and dead cells.
TEST(KxCellOctreeUnstructuredI, LeafMasksFollowTheirDefinition) {
  auto mesh = probetest::makeLatticeMesh(6, true, 0.03);
  for (int i = 0; i < 80; ++i) {
    probetest::addTetrahedron(*mesh, KbVec3d(0.9 - 0.003 * i, 0.05, 0.9), 0.002);
    probetest::addTetrahedron(*mesh, KbVec3d(0.5, 0.004 * i, 0.004 * i), 0.0);
  }
  Mesh& m = *mesh;
  const std::size_t first = m.geometry.coords.size();
  for (const KbVec3d& p : {KbVec3d(0.1, 0.1, 0.5), KbVec3d(0.6, 0.1, 0.5), KbVec3d(0.1, 0.6, 0.5),
                           KbVec3d(kNaN, 0.5, 0.5)}) {
    m.geometry.coords.push_back(p);
  }
  m.topology.add<app::TetCell>({first, first + 1, first + 2, first + 3});  // NaN corner
  m.topology.endNode = m.geometry.coords.size();
  for (std::size_t id = 4; id < m.topology.getNumCells(); id += 9) m.topology.dead.insert(id);
  // Random points, then nodes, edges, faces and centres of the cells: every 7th.
  const std::vector<KbVec3d> points = probetest::probePoints(m, 400, -0.05, 1.05);
  std::vector<KbVec3d> all;
  for (std::size_t i = 0; i < points.size(); i += 7) all.push_back(points[i]);
  for (const OracleSettings& s :
       {OracleSettings{6, 6, false}, OracleSettings{7, 10, false}, OracleSettings{4, 10, true}}) {
    Settings scope(s.depth, s.cellsPerTile, s.cacheBoxes);
    for (bool serial : {true, false}) {
      SCOPED_TRACE("D" + std::to_string(s.depth) + (serial ? " serial" : " parallel"));
      KxParallel::setForceSerial(serial);
      KxCellOctreeUnstructuredI octree(m);
      KxParallel::clearForceSerial();
      const int maxDepth = octree.getMaxDepth();
      const int current = static_cast<int>(octree.getCurrentDepth());
      ASSERT_EQ(octree.getNumOpenTiles() > 0, s.depth > 4);
      const int deepest = octree.getNumOpenTiles() > 0 ? maxDepth : current;
      KxCellOctreeQuantiser boxes(octree.getBox()), children(octree.getBox());
      boxes.setUp(maxDepth);
      children.setUp(deepest + 1);
      std::size_t checked[2] = {0, 0};
      for (const KbVec3d& p : all) {
        if (!octree.getBox().contains(p)) continue;
        const auto candidates = octree.getCandidates(p);
        if (candidates.masks == nullptr) continue;
        // The leaf: the point's tile on the current depth or the ancestor with a list.
        std::size_t tile = octree.getTileIndex(p);
        int level = current;
        while (!octree.getTileList(tile)) tile = (tile - 1) / 8, --level;
        const KxTileBox tileBox = octree.getTileBox(tile, level);
        for (const std::uint32_t* it = candidates.cells.first; it != candidates.cells.second;
             ++it) {
          KxBox3d box;
          octree.getCellBbox()->getManager()->copyBbox(box, *it);
          unsigned want = 0xff;
          for (int a = 0; a < 3; ++a) {
            const unsigned lower = a == 0 ? 0x55u : a == 1 ? 0x33u : 0x0fu;
            bool low, high;
            if (level == deepest) {
              const KxCompactBox c = KxCompactBox::enclosing(box);
              const int origin = 2 * (tileBox.v[a] >> (maxDepth - deepest));
              low = children.quantise(static_cast<double>(c.v[a]), a) <= origin;
              high = children.quantise(static_cast<double>(c.v[a + 3]), a) > origin;
            } else {
              const KxTileBox q = boxes.quantise(box);
              const int mid = (tileBox.v[a] + tileBox.v[a + 3] + 1) / 2;
              low = q.v[a] < mid;
              high = q.v[a + 3] >= mid;
            }
            want &= (low ? lower : 0u) | (high ? ~lower & 0xffu : 0u);
          }
          ASSERT_EQ(candidates.masks[it - candidates.cells.first], want)
              << "cell " << *it << " level " << level << " at " << p;
          ++checked[level == deepest ? 0 : 1];
        }
      }
      EXPECT_GT(checked[0], 0u);
      // A tree without subtrees keeps masks on its current depth only.
      if (octree.getNumOpenTiles() > 0) {
        EXPECT_GT(checked[1], 0u);
      }
    }
  }
}

}  // namespace

}  // namespace test_kx_cell_octree_unstructured_i_build
