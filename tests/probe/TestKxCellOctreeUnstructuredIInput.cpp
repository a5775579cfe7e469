// The unstructured cell octree on bad input, out-of-range settings and bad node ids, and its
// rebuilds: when they happen and what a failed one leaves.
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

namespace test_kx_cell_octree_unstructured_i_input {

using namespace octreetest;  // the oracles shared by the octree tests
using probetest::Mesh;
using probetest::Settings;

namespace {

// Bad input: every case must give the brute-force answer inside the tree's box and no cell
// outside it, without a sanitizer report.
TEST(KxCellOctreeUnstructuredI, BadInputGivesDefinedResults) {
  struct Case {
    const char* name;
    std::function<void(Mesh&)> spoil;
  };
  const Case cases[] = {
      {"NaN node", [](Mesh& m) { m.geometry.coords[5] = KbVec3d(kNaN, 0.5, kNaN); }},
      {"infinite node", [](Mesh& m) { m.geometry.coords[7] = KbVec3d(kInf, -kInf, 0.5); }},
      {"NaN box",
       [](Mesh& m) {
         m.geometry.hasBox = true;
         m.geometry.boxMin = KbVec3d(kNaN, 0, 0);
         m.geometry.boxMax = KbVec3d(1, kNaN, 1);
       }},
      {"infinite box",
       [](Mesh& m) {
         m.geometry.hasBox = true;
         m.geometry.boxMin = KbVec3d(-kInf, 0, 0);
         m.geometry.boxMax = KbVec3d(kInf, 1, kInf);
       }},
      {"inverted box",
       [](Mesh& m) {
         m.geometry.hasBox = true;
         m.geometry.boxMin = KbVec3d(1, 1, 1);
         m.geometry.boxMax = KbVec3d(0, 0, 0);
       }},
      {"box smaller than the nodes",
       [](Mesh& m) {
         m.geometry.hasBox = true;
         m.geometry.boxMin = KbVec3d(0.3, 0.3, 0.3);
         m.geometry.boxMax = KbVec3d(0.6, 0.6, 0.6);
       }},
      {"nodeless cells",
       [](Mesh& m) {
         m.topology.add<probetest::NodelessCell>({});
         m.topology.add<probetest::NodelessCell>({});
       }},
      {"all cells dead",
       [](Mesh& m) {
         for (std::size_t id = 0; id < m.topology.getNumCells(); ++id) m.topology.dead.insert(id);
       }},
  };
  std::vector<KbVec3d> extra = {KbVec3d(kNaN, 0.5, 0.5), KbVec3d(0.5, kNaN, 0.5),
                                KbVec3d(kInf, 0.5, 0.5), KbVec3d(0.5, 0.5, -kInf)};
  for (const OracleSettings s : {OracleSettings{6, 40, false}, OracleSettings{3, 1, true}}) {
    Settings settings(s.depth, s.cellsPerTile, s.cacheBoxes);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      auto mesh = probetest::makeLatticeMesh(3, true, 0.05);
      c.spoil(*mesh);
      std::vector<KbVec3d> points = probetest::probePoints(*mesh, 500, -0.1, 1.1);
      points.insert(points.end(), extra.begin(), extra.end());
      KxCellOctreeUnstructuredI octree(*mesh);
      std::vector<double> weights(27);
      const probetest::BruteForceFinder bruteForce(*mesh, nullptr);
      for (const KbVec3d& p : points) {
        const std::size_t expected =
            octree.getBox().contains(p) ? bruteForce.find(p) : UNDEFINED_ID;
        ASSERT_EQ(octree.findCell(p, weights, nullptr), expected)
            << p.x << " " << p.y << " " << p.z;
      }
      for (const KbVec3d& p : extra) {
        const auto range = octree.getCandidateCells(p);
        EXPECT_EQ(range.first, range.second);
      }
      expectListsSortedAndLive(octree, *mesh);
      EXPECT_FALSE(mesh->geometry.badIdSeen.load());
    }
  }
}

TEST(KxCellOctreeUnstructuredI, SettingsOutOfRangeAreClampedAndBadTextIgnored) {
  struct Case {
    const char *depth, *cells, *cache;
    int expectedDepth, expectedCells;
    bool expectedCache;
  };
  const Case cases[] = {
      // Depth 9 only with a leaf size that keeps the small mesh at the root: touching cells
      // split down to the maximum depth, where the tile vectors take gigabytes.
      {"-3", "-5", "1", 0, 1, true},       {"42", "100", "yes", 9, 100, true},
      {"abc", "x", "maybe", 6, 40, false}, {"", "1e3", "", 6, 40, false},
      {"4", "0", "0", 4, 1, false},
  };
  auto mesh = probetest::makeLatticeMesh(2, true, 0.0);
  const std::vector<KbVec3d> points = probetest::probePoints(*mesh, 200, 0, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.depth) + "/" + c.cells + "/" + c.cache);
    Settings settings;
    settings.set("GRIDLUX_OCTREE_MAX_DEPTH", c.depth);
    settings.set("GRIDLUX_OCTREE_MAX_CELL_PER_TILE", c.cells);
    settings.set("GRIDLUX_OCTREE_CACHE_CELLBBOX", c.cache);
    KxCellOctreeUnstructuredI octree(*mesh);
    EXPECT_EQ(octree.getMaxDepth(), c.expectedDepth);
    EXPECT_EQ(octree.getMaxCellPerTile(), c.expectedCells);
    EXPECT_EQ(octree.isCacheCellBbox(), c.expectedCache);
    expectFindCellMatchesBruteForce(octree, *mesh, points, nullptr);
  }
}

TEST(KxCellOctreeUnstructuredI, NodeIdOutsideTheTopologyThrowsBeforeTheGeometryReadsIt) {
  for (bool cacheBoxes : {false, true}) {
    Settings settings(6, 40, cacheBoxes);
    auto mesh = probetest::makeLatticeMesh(2, true, 0.0);
    mesh->topology.idsOf(3)[2] = 99;
    try {
      KxCellOctreeUnstructuredI octree(*mesh);
      FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("cell 3"), std::string::npos) << message;
      EXPECT_NE(message.find("node id 99"), std::string::npos) << message;
    }
    EXPECT_FALSE(mesh->geometry.badIdSeen.load());

    // A built octree whose mesh gains a bad id throws at the next query, and keeps rebuilding
    // until the mesh is mended.
    mesh->topology.idsOf(3)[2] = 1;
    KxCellOctreeUnstructuredI octree(*mesh);
    std::vector<double> weights(27);
    mesh->topology.idsOf(5)[0] = mesh->topology.endNode;
    mesh->topology.touch();
    EXPECT_THROW(octree.findCell(KbVec3d(0.5, 0.5, 0.5), weights, nullptr), std::out_of_range);
    EXPECT_THROW(octree.findCell(KbVec3d(0.5, 0.5, 0.5), weights, nullptr), std::out_of_range);
    EXPECT_FALSE(mesh->geometry.badIdSeen.load());
    mesh->topology.idsOf(5)[0] = 0;
    expectFindCellMatchesBruteForce(octree, *mesh, probetest::probePoints(*mesh, 100, 0, 1),
                                    nullptr);
  }
}

TEST(KxCellOctreeUnstructuredI, RebuildsOncePerStampChangeAndNeverWhenUnchanged) {
  Settings settings(6, 40, false);
  auto mesh = probetest::makeLatticeMesh(3, true, 0.05);
  KxCellOctreeUnstructuredI octree(*mesh);
  std::vector<double> weights(27);
  const KbVec3d p(0.4, 0.4, 0.4);
  EXPECT_EQ(mesh->geometry.minCalls.load(), 1);
  for (int i = 0; i < 3; ++i) octree.findCell(p, weights, nullptr);
  EXPECT_EQ(mesh->geometry.minCalls.load(), 1);

  // Moving the whole mesh with a new geometry stamp: one rebuild, and the moved point is found.
  const std::size_t before = octree.findCell(p, weights, nullptr);
  for (KbVec3d& c : mesh->geometry.coords) c += KbVec3d(10, 0, 0);
  mesh->geometry.touch();
  EXPECT_EQ(octree.findCell(p + KbVec3d(10, 0, 0), weights, nullptr), before);
  EXPECT_EQ(octree.findCell(p, weights, nullptr), UNDEFINED_ID);
  EXPECT_EQ(mesh->geometry.minCalls.load(), 2);
  mesh->topology.touch();
  octree.findCell(p, weights, nullptr);
  octree.findCell(p, weights, nullptr);
  EXPECT_EQ(mesh->geometry.minCalls.load(), 3);
}

// A build asks the topology's node id range once, so every build must ask it anew: a cell on new
// nodes is refused while the range leaves them out, and accepted by the build after the range
// grows, also after a build that threw.
TEST(KxCellOctreeUnstructuredI, EveryBuildChecksAgainstTheNodeRangeOfThatBuild) {
  for (bool cacheBoxes : {false, true}) {
    SCOPED_TRACE(cacheBoxes ? "stored" : "computed");
    Settings settings(6, 40, cacheBoxes);
    auto mesh = probetest::makeLatticeMesh(2, true, 0.0);
    KxCellOctreeUnstructuredI octree(*mesh);
    std::vector<double> weights(27);
    const std::size_t end = mesh->topology.endNode;
    const std::size_t added = mesh->topology.getNumCells();
    probetest::addTetrahedron(*mesh, KbVec3d(2, 2, 2), 0.5);
    mesh->topology.endNode = end;
    mesh->topology.touch();
    try {
      octree.findCell(KbVec3d(2.1, 2.1, 2.1), weights, nullptr);
      ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("cell " + std::to_string(added) + " "), std::string::npos) << message;
    }
    mesh->topology.endNode = mesh->geometry.coords.size();
    mesh->topology.touch();
    EXPECT_EQ(octree.findCell(KbVec3d(2.1, 2.1, 2.1), weights, nullptr), added);
    expectFindCellMatchesBruteForce(octree, *mesh, probetest::probePoints(*mesh, 200, 0, 2.5),
                                    nullptr);
    EXPECT_FALSE(mesh->geometry.badIdSeen.load());
  }
}

TEST(KxCellOctreeUnstructuredI, ThrowingRebuildIsRetriedAtTheNextQuery) {
  Settings settings(6, 40, true);
  auto mesh = probetest::makeLatticeMesh(3, true, 0.05);
  KxCellOctreeUnstructuredI octree(*mesh);
  std::vector<double> weights(27);
  mesh->geometry.throwOnMin = true;
  mesh->geometry.touch();
  EXPECT_THROW(octree.findCell(KbVec3d(0.5, 0.5, 0.5), weights, nullptr), std::runtime_error);
  mesh->geometry.throwOnMin = false;
  expectFindCellMatchesBruteForce(octree, *mesh, probetest::probePoints(*mesh, 200, 0, 1), nullptr);
  EXPECT_EQ(mesh->geometry.minCalls.load(), 3);
}

TEST(KxCellOctreeUnstructuredI, ConcurrentQueriesRebuildOnceAndMatchBruteForce) {
  for (bool cacheBoxes : {false, true}) {
    Settings settings(3, 4, cacheBoxes);
    auto mesh = probetest::makeLatticeMesh(4, true, 0.05);
    const std::vector<KbVec3d> points = probetest::probePoints(*mesh, 400, 0, 1);
    KxCellOctreeUnstructuredI octree(*mesh);
    std::vector<std::size_t> expected;
    const probetest::BruteForceFinder bruteForce(*mesh, nullptr);
    for (const KbVec3d& p : points) expected.push_back(bruteForce.find(p));
    // Stale before the threads start, so they all race to the one rebuild.
    mesh->geometry.touch();
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        std::vector<double> weights(27);
        for (std::size_t i = static_cast<std::size_t>(t); i < points.size() * 2; i += 3) {
          const std::size_t k = i % points.size();
          if (octree.findCell(points[k], weights, nullptr) != expected[k]) ++mismatches;
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(mesh->geometry.minCalls.load(), 2);
  }
}

// The parallel box pass reports the lowest bad cell, as the serial insertion does.
TEST(KxCellOctreeUnstructuredI, ParallelBuildNamesTheFirstBadCell) {
  for (bool cacheBoxes : {false, true}) {
    Settings settings(6, 40, cacheBoxes);
    auto mesh = probetest::makeLatticeMesh(10, false, 0.0);
    mesh->topology.idsOf(950)[1] = 5001;
    mesh->topology.idsOf(700)[4] = 5000;
    for (bool serial : {true, false}) {
      KxParallel::setForceSerial(serial);
      try {
        KxCellOctreeUnstructuredI octree(*mesh);
        ADD_FAILURE() << "no exception";
      } catch (const std::out_of_range& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("cell 700 "), std::string::npos) << message;
        EXPECT_NE(message.find("node id 5000"), std::string::npos) << message;
      }
    }
    KxParallel::clearForceSerial();
    EXPECT_FALSE(mesh->geometry.badIdSeen.load());
  }
}

// A cell of six nodes, over its first four for the inside test.
class SixNodeCell : public app::TetCell {
 public:
  std::size_t getNumNodes() const override { return 6; }
};

// The box pass reads a cell's coordinates through a table of recent nodes by id modulo a power of
// two (512 or less): cells whose nodes collide there (ids 512 apart, near each other in space),
// name a node twice or again at once, of 4, 6, 8 and 10 nodes, follow the tree's definition,
// whose boxes ask the geometry for every node; a bad id after cached ones, SIZE_MAX included (an
// id no entry may hold), throws for the first bad cell before the geometry reads it.
TEST(KxCellOctreeUnstructuredI, CellsOnCollidingNodeIdsFollowTheTreeDefinition) {
  const std::size_t groups = 5, slots = 512, apart = 512;
  Mesh mesh;
  for (std::size_t n = 0; n < groups * apart; ++n) {
    const std::size_t s = n % slots, g = n / apart;
    mesh.geometry.coords.emplace_back((s % 8 + 0.02 * g) / 8.0, ((s / 8) % 8 + 0.03 * g) / 8.0,
                                      (s / 64 + 0.01 * g * g) / 8.0);
  }
  mesh.topology.endNode = mesh.geometry.coords.size();
  for (std::size_t s = 0; s + 1 < slots; s += 3) {
    const auto at = [&](std::size_t g, std::size_t next) { return s + next + g * apart; };
    mesh.topology.add<app::TetCell>({at(0, 0), at(1, 0), at(2, 0), at(3, 0)});
    mesh.topology.add<app::HexCell>(
        {at(0, 0), at(1, 0), at(2, 0), at(3, 0), at(4, 0), at(0, 0), at(1, 0), at(0, 1)});
    mesh.topology.add<app::TetCell>({at(2, 0), at(2, 0), at(0, 1), at(1, 1)});
    mesh.topology.add<SixNodeCell>({at(0, 0), at(0, 1), at(1, 0), at(1, 1), at(4, 0), at(4, 1)});
    mesh.topology.add<app::Tet10Cell>({at(3, 1), at(3, 0), at(2, 1), at(2, 0), at(1, 1), at(1, 0),
                                       at(0, 1), at(0, 0), at(4, 1), at(3, 1)});
  }
  Settings scope(6, 8, false);
  for (bool serial : {true, false}) {
    SCOPED_TRACE(serial ? "serial" : "parallel");
    KxParallel::setForceSerial(serial);
    KxCellOctreeUnstructuredI octree(mesh);
    KxParallel::clearForceSerial();
    expectTreeFollowsItsDefinition(octree, mesh);
  }

  const std::size_t first = 403, next = 500;
  mesh.topology.idsOf(first)[1] = SIZE_MAX;
  mesh.topology.idsOf(next)[0] = mesh.topology.endNode;
  for (bool serial : {true, false}) {
    KxParallel::setForceSerial(serial);
    try {
      KxCellOctreeUnstructuredI octree(mesh);
      ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("cell " + std::to_string(first) + " "), std::string::npos) << message;
      EXPECT_NE(message.find("node id " + std::to_string(SIZE_MAX)), std::string::npos) << message;
    }
  }
  KxParallel::clearForceSerial();
  EXPECT_FALSE(mesh.geometry.badIdSeen.load());
}

}  // namespace

}  // namespace test_kx_cell_octree_unstructured_i_input
