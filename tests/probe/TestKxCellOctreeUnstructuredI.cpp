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

#include "ProbeTestMeshes.h"
#include "framework/KxParallel.h"
#include "probe/KxCellOctreeQuantiser.h"
#include "probe/KxCellOctreeUnstructuredI.h"
#include "probe/KxCompactBox.h"
#include "probe/KxPointProbeVolumeUnstructured.h"

namespace test_kx_cell_octree_unstructured_i {

namespace {

using probetest::Mesh;
using probetest::Settings;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Every tile list in increasing id order and free of dead cells.
void expectListsSortedAndLive(const KxCellOctreeUnstructuredI& octree, const Mesh& mesh) {
  for (std::size_t tile = 0; tile < octree.getNumTiles(); ++tile) {
    const auto list = octree.getTileList(tile);
    if (!list) continue;
    EXPECT_TRUE(std::is_sorted(list->begin(), list->end())) << "tile " << tile;
    for (std::size_t id : *list) EXPECT_EQ(mesh.topology.dead.count(id), 0u) << id;
  }
}

// findCell against the brute-force scan, points outside the tree's box having no cell.
void expectFindCellMatchesBruteForce(KxCellOctreeUnstructuredI& octree, const Mesh& mesh,
                                     const std::vector<KbVec3d>& points,
                                     const KiCellFilterI* filter) {
  std::vector<double> weights(27);
  std::size_t found = 0;
  for (const KbVec3d& p : points) {
    const std::size_t expected =
        octree.getBox().contains(p) ? probetest::bruteForceFind(mesh, p, filter) : UNDEFINED_ID;
    const std::size_t actual = octree.findCell(p, weights, filter);
    ASSERT_EQ(actual, expected) << p.x << " " << p.y << " " << p.z;
    if (actual != UNDEFINED_ID) ++found;
  }
  if (!points.empty()) {
    EXPECT_GT(found, 0u);
  }
}

struct OracleSettings {
  int depth, cellsPerTile;
  bool cacheBoxes;
};

std::string settingsName(const ::testing::TestParamInfo<OracleSettings>& info) {
  return "D" + std::to_string(info.param.depth) + "M" + std::to_string(info.param.cellsPerTile) +
         (info.param.cacheBoxes ? "Stored" : "Computed");
}

class OctreeOracle : public ::testing::TestWithParam<OracleSettings> {};

TEST_P(OctreeOracle, FindCellEqualsBruteForceWithDeadCellsAndFilter) {
  const OracleSettings s = GetParam();
  Settings settings(s.depth, s.cellsPerTile, s.cacheBoxes);
  for (bool tetrahedra : {true, false}) {
    SCOPED_TRACE(tetrahedra ? "tetrahedra" : "hexahedra");
    auto mesh = probetest::makeLatticeMesh(tetrahedra ? 4 : 5, tetrahedra, 0.06);
    const std::vector<KbVec3d> points = probetest::probePoints(*mesh, 1500, -0.05, 1.05);
    KxCellOctreeUnstructuredI octree(*mesh);
    EXPECT_EQ(octree.getMaxDepth(), s.depth);
    EXPECT_EQ(octree.isCacheCellBbox(), s.cacheBoxes);
    expectListsSortedAndLive(octree, *mesh);
    expectFindCellMatchesBruteForce(octree, *mesh, points, nullptr);

    // Dead cells and a filter; the topology's new stamp rebuilds the tree.
    for (std::size_t id = 0; id < mesh->topology.getNumCells(); id += 3) {
      mesh->topology.dead.insert(id);
    }
    mesh->topology.touch();
    app::CellFilter filter([](std::size_t id) { return id % 5 != 1; });
    expectFindCellMatchesBruteForce(octree, *mesh, points, &filter);
    expectListsSortedAndLive(octree, *mesh);
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, OctreeOracle,
                         ::testing::Values(OracleSettings{6, 40, false},
                                           OracleSettings{6, 40, true}, OracleSettings{0, 1, false},
                                           OracleSettings{0, 1, true}, OracleSettings{3, 1, false},
                                           OracleSettings{3, 1, true}),
                         settingsName);

// Leaves above the current depth pass over the candidates whose child mask misses the point's
// child: the look-up still equals the brute-force scan, points on faces, edges and nodes included.
TEST(KxCellOctreeUnstructuredI, LeavesAboveTheCurrentDepthEqualBruteForce) {
  for (int cellsPerTile : {4, 8, 27}) {
    SCOPED_TRACE(cellsPerTile);
    Settings settings(6, cellsPerTile, false);
    auto mesh = probetest::makeLatticeMesh(7, false, 0.03);
    // Small cells in one corner take the tree deeper there.
    for (int i = 0; i < 40; ++i) {
      probetest::addTetrahedron(*mesh, KbVec3d(0.01 + 0.002 * i, 0.02, 0.03), 0.004);
    }
    KxCellOctreeUnstructuredI octree(*mesh);
    const std::size_t depth = octree.getCurrentDepth();
    ASSERT_GT(depth, 1u);
    std::size_t above = 0;
    for (std::size_t tile = 0; tile < octree.getNumTilesUpToLevel(static_cast<int>(depth) - 1);
         ++tile) {
      if (octree.getTileList(tile)) ++above;
    }
    ASSERT_GT(above, 0u);
    expectFindCellMatchesBruteForce(octree, *mesh, probetest::probePoints(*mesh, 3000, -0.05, 1.05),
                                    nullptr);
  }
}

// Leaves on the current depth pass over the candidates whose mask from the compact boxes misses
// the point's child: the look-up equals the brute-force scan and, weights to the last bit, the
// look-up with a filter accepting every cell (which tests every candidate). Long lists on the
// maximum depth (on depth 0, one list of more than 64 candidates, whose masks are read in several
// blocks); stored boxes too.
TEST(KxCellOctreeUnstructuredI, LeavesOnTheCurrentDepthEqualTheUnmaskedLookUp) {
  for (const std::size_t depth : {2u, 0u}) {
    for (bool cacheBoxes : {false, true}) {
      for (bool tetrahedra : {false, true}) {
        SCOPED_TRACE(std::string(tetrahedra ? "tetrahedra" : "hexahedra") +
                     (cacheBoxes ? ", stored boxes" : "") + ", depth " + std::to_string(depth));
        Settings settings(static_cast<int>(depth), 1, cacheBoxes);
        auto mesh = depth == 0 ? probetest::makeLatticeMesh(tetrahedra ? 3 : 5, tetrahedra, 0.03)
                               : probetest::makeLatticeMesh(tetrahedra ? 6 : 9, tetrahedra, 0.03);
        KxCellOctreeUnstructuredI octree(*mesh);
        ASSERT_EQ(octree.getCurrentDepth(), depth);
        std::size_t longest = 0;
        for (std::size_t tile = 0; tile < octree.getNumTiles(); ++tile) {
          if (const auto list = octree.getTileList(tile)) {
            longest = std::max<std::size_t>(longest, list->end() - list->begin());
          }
        }
        ASSERT_GT(longest, depth == 0 ? 64u : 40u);
        const std::vector<KbVec3d> points =
            probetest::probePoints(*mesh, depth == 0 ? 500 : 2000, -0.05, 1.05);
        // Brute force on every 31st point, which takes every kind (random, nodes, edges, faces,
        // centres); the masked look-up equals the unmasked one on all of them.
        std::vector<KbVec3d> sample;
        for (std::size_t i = 0; i < points.size(); i += 31) sample.push_back(points[i]);
        expectFindCellMatchesBruteForce(octree, *mesh, sample, nullptr);
        const app::CellFilter every([](std::size_t) { return true; });
        std::vector<double> masked(8), unmasked(8);
        for (const KbVec3d& p : points) {
          const std::size_t id = octree.findCell(p, masked, nullptr);
          ASSERT_EQ(id, octree.findCell(p, unmasked, &every)) << p;
          if (id != UNDEFINED_ID) {
            ASSERT_EQ(masked, unmasked) << p;
          }
        }
      }
    }
  }
}

// A look-up with a filter asks it about every candidate of the point's leaf in list order up to
// the cell it finds (the whole list when none), candidates whose child mask or compact box rejects
// the point included, each before the candidate's box test; the cell is the brute-force scan's,
// and with a filter accepting every cell the look-up equals the one without filter, weights to the
// last bit. Leaves above and on the current depth, in subtrees, and a list of more than 64.
TEST(KxCellOctreeUnstructuredI, FilterIsAskedAboutEveryCandidateUpToTheFoundCell) {
  struct Case {
    const char* name;
    int depth, cellsPerTile;
    std::size_t n;
    bool tetrahedra;
    int numSmall;
  };
  const Case cases[] = {{"depth 0, one long list", 0, 1, 5, false, 0},
                        {"leaves on depth 2", 2, 1, 7, false, 0},
                        {"tetrahedra on depth 2", 2, 1, 5, true, 0},
                        {"subtrees below a crowded corner", 6, 4, 6, false, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings settings(c.depth, c.cellsPerTile, false);
    auto mesh = probetest::makeLatticeMesh(c.n, c.tetrahedra, 0.03);
    for (int i = 0; i < c.numSmall; ++i) {
      probetest::addTetrahedron(*mesh, KbVec3d(0.01 + 0.002 * i, 0.02, 0.03), 0.004);
    }
    KxCellOctreeUnstructuredI octree(*mesh);
    // Every 29th point, which takes every kind (random, nodes, edges, faces, centres).
    const std::vector<KbVec3d> all = probetest::probePoints(*mesh, 400, -0.05, 1.05);
    std::vector<KbVec3d> points;
    for (std::size_t i = 0; i < all.size(); i += 29) points.push_back(all[i]);
    std::vector<std::size_t> asked;
    std::size_t missed = 0;
    for (const bool acceptEvery : {true, false}) {
      const auto accepts = [&](std::size_t id) { return acceptEvery || id % 3 != 1; };
      const app::CellFilter filter([&](std::size_t id) {
        asked.push_back(id);
        return accepts(id);
      });
      const app::CellFilter oracleFilter(accepts);
      std::vector<double> filtered(8), unfiltered(8);
      for (const KbVec3d& p : points) {
        asked.clear();
        const std::size_t id = octree.findCell(p, filtered, &filter);
        // Accepting every cell, the look-up without filter is the oracle (itself checked against
        // the brute-force scan elsewhere).
        if (!acceptEvery) {
          ASSERT_EQ(id, octree.getBox().contains(p)
                            ? probetest::bruteForceFind(*mesh, p, &oracleFilter)
                            : UNDEFINED_ID)
              << p;
        }
        const auto candidates = octree.getCandidateCells(p);
        const std::uint32_t* end = id == UNDEFINED_ID
                                       ? candidates.second
                                       : std::find(candidates.first, candidates.second, id) + 1;
        ASSERT_EQ(asked, std::vector<std::size_t>(candidates.first, end)) << p;
        const KxBox3d at{{p.x, p.y, p.z, p.x, p.y, p.z}};
        for (std::size_t cell : asked) missed += !octree.mayHoldPointOf(cell, at);
        if (acceptEvery) {
          ASSERT_EQ(id, octree.findCell(p, unfiltered, nullptr)) << p;
          if (id != UNDEFINED_ID) {
            ASSERT_EQ(filtered, unfiltered) << p;
          }
        }
      }
    }
    EXPECT_GT(missed, 0u);
  }
}

TEST(KxCellOctreeUnstructuredI, DepthNineOnFewSeparatedCells) {
  Settings settings(9, 1, true);
  Mesh mesh;
  const KbVec3d corners[] = {KbVec3d(0, 0, 0), KbVec3d(0.3, 0.05, 0.1), KbVec3d(0.9, 0.9, 0.9),
                             KbVec3d(0.1, 0.7, 0.4)};
  for (const KbVec3d& c : corners) probetest::addTetrahedron(mesh, c, 0.1);
  KxCellOctreeUnstructuredI octree(mesh);
  EXPECT_EQ(octree.getMaxDepth(), 9);
  EXPECT_LE(octree.getCurrentDepth(), 3u);
  expectFindCellMatchesBruteForce(octree, mesh, probetest::probePoints(mesh, 2000, 0, 1), nullptr);
}

TEST(KxCellOctreeUnstructuredI, SharedFaceGoesToTheFirstInsertedCell) {
  Settings settings(6, 40, false);
  auto mesh = probetest::makeLatticeMesh(2, false, 0.0);
  KxCellOctreeUnstructuredI octree(*mesh);
  std::vector<double> weights(27);
  // The face x = 0.5 between cells 0 and 1, the edge shared by 0, 1, 2, 3 and the centre node.
  EXPECT_EQ(octree.findCell(KbVec3d(0.5, 0.25, 0.25), weights, nullptr), 0u);
  EXPECT_EQ(octree.findCell(KbVec3d(0.5, 0.5, 0.25), weights, nullptr), 0u);
  EXPECT_EQ(octree.findCell(KbVec3d(0.5, 0.5, 0.5), weights, nullptr), 0u);
  app::CellFilter notFirst([](std::size_t id) { return id != 0; });
  EXPECT_EQ(octree.findCell(KbVec3d(0.5, 0.25, 0.25), weights, &notFirst), 1u);
  EXPECT_EQ(octree.findCell(KbVec3d(0.25, 0.25, 0.25), weights, &notFirst), UNDEFINED_ID);
}

TEST(KxCellOctreeUnstructuredI, WeightsOfTheFoundCellAndShortVectorsEnlarged) {
  Settings settings(6, 40, false);
  auto mesh = probetest::makeLatticeMesh(2, false, 0.0);
  KxCellOctreeUnstructuredI octree(*mesh);
  std::vector<double> weights;  // shorter than a hexahedron's node count
  const KbVec3d p(0.75, 0.25, 0.25);
  ASSERT_EQ(octree.findCell(p, weights, nullptr), 1u);
  ASSERT_GE(weights.size(), 8u);
  KbVec3d rebuilt(0, 0, 0);
  const KiCell* cell = mesh->topology.getCell(1);
  for (std::size_t n = 0; n < 8; ++n) {
    rebuilt += mesh->geometry.coords[cell->getNodeIndex(n)] * weights[n];
  }
  EXPECT_NEAR((rebuilt - p).length(), 0.0, 1e-12);
}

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
      for (const KbVec3d& p : points) {
        const std::size_t expected = octree.getBox().contains(p)
                                         ? probetest::bruteForceFind(*mesh, p, nullptr)
                                         : UNDEFINED_ID;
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
    for (const KbVec3d& p : points)
      expected.push_back(probetest::bruteForceFind(*mesh, p, nullptr));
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

// The parallel box pass reports the lowest bad cell, as the serial insertion does.
// The tree's definition, checked from the root down: a tile overlapped by more than M live cells
// (their boxes quantised at the maximum depth; every live cell at the root) splits unless on the
// maximum depth; any other tile lists exactly its overlapping cells in increasing id, or nothing
// when there are none.
void expectTreeFollowsItsDefinition(const KxCellOctreeUnstructuredI& octree, const Mesh& mesh) {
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

namespace {

// Forwards to a mesh's geometry and records the threads that read coordinates.
class ThreadRecordingMesh : public KiVolumeMeshUnstructured, public KiGeometryI {
 public:
  explicit ThreadRecordingMesh(const Mesh& inner) : m_inner(&inner) {}
  const KiGeometryI& getGeometry() const override { return *this; }
  const KiVolumeTopologyExplicitI& getTopology() const override { return m_inner->topology; }
  KbVec3d getCoord(std::size_t id) const override {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_threads.insert(std::this_thread::get_id());
    }
    return m_inner->geometry.getCoord(id);
  }
  std::size_t getTimeStamp() const override { return m_inner->geometry.getTimeStamp(); }
  KbVec3d getMin() const override { return m_inner->geometry.getMin(); }
  KbVec3d getMax() const override { return m_inner->geometry.getMax(); }

  // The threads recorded since the last call.
  std::set<std::thread::id> takeThreads() const {
    std::lock_guard<std::mutex> guard(m_lock);
    std::set<std::thread::id> threads;
    threads.swap(m_threads);
    return threads;
  }

 private:
  const Mesh* m_inner;
  mutable std::mutex m_lock;
  mutable std::set<std::thread::id> m_threads;
};

}  // namespace

// Extractors made serial build the mesh's shared octree on the calling thread alone, at creation
// (a grid-plane slice at its second slice, its first reading the cells there too) and when their
// query rebuilds it after the mesh changed; a parallel probe sharing the tree finds
// it built. The tree and the answers equal those of a parallel build.
TEST(KxCellOctreeUnstructuredI, SerialExtractorsBuildOnTheCallingThreadAndEqualParallelBuilds) {
  Settings settings(6, 40, false);
  auto mesh = probetest::makeLatticeMesh(9, true, 0.06);
  ThreadRecordingMesh serialMesh(*mesh), parallelMesh(*mesh);
  const std::set<std::thread::id> caller{std::this_thread::get_id()};

  const std::vector<std::pair<const char*, std::function<std::shared_ptr<void>()>>> serialMakers = {
      {"point probe",
       [&] {
         return std::shared_ptr<void>(KiPointProbeUnstructured::getNewInstance(serialMesh, false));
       }},
      {"streamlines",
       [&] {
         return std::shared_ptr<void>(
             KiStreamlineExtractUnstructured::getNewInstance(serialMesh, false));
       }},
      {"grid-plane slice", [&] {
         // The first slice reads every cell without an octree, the second builds it.
         std::shared_ptr<KiGridPlaneSliceExtractUnstructured> slice(
             KiGridPlaneSliceExtractUnstructured::getNewInstance(serialMesh, false));
         slice->extractGridPlaneSlice(KbVec3d(0.1, 0.2, 1), 0.5, 0.02);
         slice->extractGridPlaneSlice(KbVec3d(0.1, 0.2, 1), 0.6, 0.02);
         return std::shared_ptr<void>(slice);
       }}};
  for (const auto& maker : serialMakers) {
    SCOPED_TRACE(maker.first);
    serialMesh.takeThreads();
    const std::shared_ptr<void> extractor = maker.second();
    EXPECT_EQ(serialMesh.takeThreads(), caller);
  }

  std::unique_ptr<KiPointProbeUnstructured> serial(
      KiPointProbeUnstructured::getNewInstance(serialMesh, false));
  std::unique_ptr<KiPointProbeUnstructured> parallel(
      KiPointProbeUnstructured::getNewInstance(parallelMesh, true));
  std::unique_ptr<KiPointProbeUnstructured> sharing(
      KiPointProbeUnstructured::getNewInstance(serialMesh, true));
  const auto* a = dynamic_cast<KxPointProbeVolumeUnstructured&>(*serial).getOctree();
  const auto* b = dynamic_cast<KxPointProbeVolumeUnstructured&>(*parallel).getOctree();
  ASSERT_EQ(dynamic_cast<KxPointProbeVolumeUnstructured&>(*sharing).getOctree(), a);
  const auto expectSameTree = [&] {
    ASSERT_EQ(a->getNumTiles(), b->getNumTiles());
    for (std::size_t tile = 0; tile < a->getNumTiles(); ++tile) {
      const auto x = a->getTileList(tile);
      const auto y = b->getTileList(tile);
      ASSERT_EQ(x.has_value(), y.has_value()) << "tile " << tile;
      if (x) {
        ASSERT_EQ(*x, *y) << "tile " << tile;
      }
    }
  };
  expectSameTree();

  // The random points, and every 50th of the nodes, edge midpoints and face centres.
  const std::vector<KbVec3d> all = probetest::probePoints(*mesh, 500, -0.05, 1.05);
  std::vector<KbVec3d> points(all.begin(), all.begin() + 500);
  for (std::size_t i = 500; i < all.size(); i += 50) points.push_back(all[i]);
  std::vector<double> wa, wb;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first build" : "rebuild");
    if (round == 1) mesh->geometry.touch();  // both trees stale: the next queries rebuild them
    serialMesh.takeThreads();
    for (std::size_t i = 0; i < points.size(); ++i) {
      KiPointProbeUnstructured& mine = i % 2 == 0 ? *serial : *sharing;
      const bool found = mine.probe(points[i]);
      ASSERT_EQ(parallel->probe(points[i]), found) << i;
      ASSERT_EQ(mine.getCellId(), parallel->getCellId()) << i;
      ASSERT_EQ(mine.getCellId(), probetest::bruteForceFind(*mesh, points[i], nullptr)) << i;
      if (found) {
        mine.getWeights(wa);
        parallel->getWeights(wb);
        ASSERT_EQ(wa, wb) << i;
      }
    }
    EXPECT_EQ(serialMesh.takeThreads(), caller);
    expectSameTree();
  }
}

namespace {

// Forwards to a mesh; getMin and getMax first wait (50 ms at most) until the cells' boxes have
// read some coordinates.
class SlowBoxMesh : public KiVolumeMeshUnstructured, public KiGeometryI {
 public:
  explicit SlowBoxMesh(const Mesh& inner) : m_inner(&inner) {}
  const KiGeometryI& getGeometry() const override { return *this; }
  const KiVolumeTopologyExplicitI& getTopology() const override { return m_inner->topology; }
  KbVec3d getCoord(std::size_t id) const override {
    ++m_coords;
    return m_inner->geometry.getCoord(id);
  }
  std::size_t getTimeStamp() const override { return m_inner->geometry.getTimeStamp(); }
  KbVec3d getMin() const override {
    waitForBoxes();
    return m_inner->geometry.getMin();
  }
  KbVec3d getMax() const override {
    waitForBoxes();
    return m_inner->geometry.getMax();
  }

 private:
  void waitForBoxes() const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    while (m_coords.load() < 4000 && std::chrono::steady_clock::now() < until) {
      std::this_thread::yield();
    }
  }
  const Mesh* m_inner;
  mutable std::atomic<std::size_t> m_coords{0};
};

// Tetrahedra, tiny ones among them, and hexahedra over two chunks of the box pass, with dead
// cells.
std::unique_ptr<Mesh> makeChunkedMesh(bool tetrahedra) {
  auto mesh = probetest::makeLatticeMesh(tetrahedra ? 12 : 22, tetrahedra, 0.04);
  for (int i = 0; tetrahedra && i < 2000; ++i) {
    const KbVec3d corner(0.1 * (i % 97) / 97.0, 0.1 * (i % 13) / 13.0, 0.1 * (i % 7) / 7.0);
    probetest::addTetrahedron(*mesh, corner, 1e-3);
  }
  for (std::size_t id = 5; id < mesh->topology.getNumCells(); id += 11) {
    mesh->topology.dead.insert(id);
  }
  return mesh;
}

}  // namespace

// A parallel build whose geometry answers getMin and getMax only once the cells' boxes read some
// coordinates (or after 50 ms) equals the serial build: lists, candidates' masks, cells and
// weights.
TEST(KxCellOctreeUnstructuredI, ParallelBuildWithASlowBoxEqualsTheSerialTree) {
  const OracleSettings settings[] = {{6, 40, false}, {3, 200, false}};
  for (bool tetrahedra : {true, false}) {
    const auto mesh = makeChunkedMesh(tetrahedra);
    ASSERT_GT(mesh->topology.getNumCells(), 8192u);
    // Random points, and every 13th node.
    std::vector<KbVec3d> points;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-0.05, 1.05);
    for (int i = 0; i < 600; ++i) {
      const double x = coordinate(random), y = coordinate(random);
      points.emplace_back(x, y, coordinate(random));
    }
    for (std::size_t id = 0; id < mesh->geometry.coords.size(); id += 13) {
      points.push_back(mesh->geometry.coords[id]);
    }
    for (const OracleSettings& s : settings) {
      SCOPED_TRACE(std::string(tetrahedra ? "tetrahedra" : "hexahedra") + " D" +
                   std::to_string(s.depth) + " M" + std::to_string(s.cellsPerTile));
      Settings scope(s.depth, s.cellsPerTile, s.cacheBoxes);
      KxParallel::setForceSerial(true);
      KxCellOctreeUnstructuredI serial(*mesh);
      KxParallel::clearForceSerial();
      const SlowBoxMesh slow(*mesh);
      KxCellOctreeUnstructuredI parallel(slow);
      // The tiles of the levels sorted from the cells' boxes; the deeper ones through the points'
      // candidates.
      ASSERT_EQ(parallel.getNumTiles(), serial.getNumTiles());
      const std::size_t firstLevels = std::min<std::size_t>(
          serial.getNumTiles(), KxCellOctreeUnstructuredI::getNumTilesUpToLevel(4));
      for (std::size_t tile = 0; tile < firstLevels; ++tile) {
        ASSERT_EQ(parallel.getTileList(tile), serial.getTileList(tile)) << "tile " << tile;
      }
      std::vector<double> a(8), b(8);
      for (const KbVec3d& p : points) {
        const auto x = serial.getCandidates(p), y = parallel.getCandidates(p);
        const std::vector<std::uint32_t> cells(x.cells.first, x.cells.second);
        ASSERT_EQ(std::vector<std::uint32_t>(y.cells.first, y.cells.second), cells) << p;
        ASSERT_EQ(x.masks == nullptr, y.masks == nullptr) << p;
        if (x.masks != nullptr) {
          ASSERT_EQ(std::vector<unsigned char>(y.masks, y.masks + cells.size()),
                    std::vector<unsigned char>(x.masks, x.masks + cells.size()))
              << p;
          ASSERT_EQ(y.bit, x.bit) << p;
        }
        const std::size_t found = serial.findCell(p, a, nullptr);
        ASSERT_EQ(parallel.findCell(p, b, nullptr), found) << p;
        if (found != UNDEFINED_ID) {
          ASSERT_EQ(a, b) << p;
        }
      }
    }
  }
}

// Node coordinates between a float and the smallest float of the next tile on the maximum depth,
// so that every bound of a cell's float box quantises apart from the next float inwards (the
// quantised box lies one step inside the float box's or not, as the double decides): a parallel
// build whose geometry answers getMin and getMax late equals the serial build and follows the
// tree's definition.
TEST(KxCellOctreeUnstructuredI, SlowBoxBuildWithBoundsAtTileThresholdsEqualsTheSerialTree) {
  Settings scope(6, 40, false);
  auto mesh = probetest::makeLatticeMesh(12, true, 0.0);  // 10,368 tetrahedra
  mesh->geometry.hasBox = true;
  mesh->geometry.boxMin = KbVec3d(0, 0, 0);
  mesh->geometry.boxMax = KbVec3d(1, 1, 1);
  // The tree's box, the geometry's enlarged by 1 % about its centre, and its boxes' quantiser.
  KxBox3d box;
  for (int a = 0; a < 3; ++a) {
    box.v[a] = 0.5 - 0.505;
    box.v[a + 3] = 0.5 + 0.505;
  }
  KxCellOctreeQuantiser quantiser(box);
  quantiser.setUp(6);
  for (KbVec3d& p : mesh->geometry.coords) {
    for (int a = 0; a < 3; ++a) {
      const int j = std::clamp<int>(quantiser.quantise(p[a], a), 1, 63);
      const float t = quantiser.threshold(j, a);
      const double below = std::nextafter(t, -INFINITY);
      p[a] = below + (static_cast<double>(t) - below) / 2;
      ASSERT_NE(static_cast<double>(static_cast<float>(p[a])), p[a]);
    }
  }
  for (std::size_t id = 4; id < mesh->topology.getNumCells(); id += 9) {
    mesh->topology.dead.insert(id);
  }
  KxParallel::setForceSerial(true);
  KxCellOctreeUnstructuredI serial(*mesh);
  KxParallel::clearForceSerial();
  const SlowBoxMesh slow(*mesh);
  KxCellOctreeUnstructuredI parallel(slow);
  expectTreeFollowsItsDefinition(parallel, *mesh);
  ASSERT_EQ(parallel.getNumTiles(), serial.getNumTiles());
  for (std::size_t tile = 0; tile < serial.getNumTiles(); ++tile) {
    ASSERT_EQ(parallel.getTileList(tile), serial.getTileList(tile)) << "tile " << tile;
  }
  EXPECT_EQ(parallel.getNumAsideBoxes(), serial.getNumAsideBoxes());
}

// With such a geometry, a bad node id fails a parallel build with the lowest bad cell's exception,
// and a throwing getMin passes first, as in a serial build.
TEST(KxCellOctreeUnstructuredI, ParallelFailuresWithASlowBoxAreThoseOfTheSerialBuild) {
  Settings settings(6, 40, false);
  const auto mesh = makeChunkedMesh(true);
  mesh->topology.idsOf(12000)[2] = 900000;
  mesh->topology.idsOf(3001)[1] = 900001;
  for (bool throwOnMin : {false, true}) {
    mesh->geometry.throwOnMin = throwOnMin;
    for (bool serial : {true, false}) {
      SCOPED_TRACE(std::string(serial ? "serial" : "parallel") +
                   (throwOnMin ? " throwing getMin" : ""));
      const SlowBoxMesh slow(*mesh);
      KxParallel::setForceSerial(serial);
      try {
        KxCellOctreeUnstructuredI octree(slow);
        ADD_FAILURE() << "no exception";
      } catch (const std::out_of_range& e) {
        const std::string message = e.what();
        EXPECT_FALSE(throwOnMin) << message;
        EXPECT_NE(message.find("cell 3001 "), std::string::npos) << message;
        EXPECT_NE(message.find("node id 900001"), std::string::npos) << message;
      } catch (const std::runtime_error& e) {
        EXPECT_TRUE(throwOnMin) << e.what();
        EXPECT_EQ(std::string(e.what()), "getMin failed");
      }
      KxParallel::clearForceSerial();
    }
  }
  EXPECT_FALSE(mesh->geometry.badIdSeen.load());
}

namespace {

// The cells of a tetrahedral mesh handed out from objects laid out as an application may keep
// them: an array in id order, an array in reverse order, an array that follows one stride only at
// a few ids, or one object refilled at each call.
class RelaidMesh : public KiVolumeMeshUnstructured, public KiVolumeTopologyExplicitI {
 public:
  enum Layout { ARRAY, REVERSED, STRIDE_AT_FEW_IDS, ONE_OBJECT };

  RelaidMesh(const app::TetMesh& mesh, Layout layout) : m_mesh(mesh), m_layout(layout) {
    const KiVolumeTopologyExplicitI& cells = mesh.getTopology();
    const std::size_t n = cells.getNumCells();
    m_slot.resize(n);
    for (std::size_t id = 0; id < n; ++id) m_slot[id] = layout == REVERSED ? n - 1 - id : id;
    if (layout == STRIDE_AT_FEW_IDS) {
      // In id order at 0, 1, n / 3, n / 2 and n - 1, shuffled everywhere else.
      const std::set<std::size_t> kept = {0, 1, n / 3, n / 2, n - 1};
      std::vector<std::size_t> rest;
      for (std::size_t id = 0; id < n; ++id) {
        if (kept.count(id) == 0) rest.push_back(id);
      }
      std::vector<std::size_t> shuffled = rest;
      std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
      for (std::size_t k = 0; k < rest.size(); ++k) m_slot[rest[k]] = shuffled[k];
    }
    m_objects.resize(n);
    for (std::size_t id = 0; id < n; ++id) {
      m_objects[m_slot[id]] = *static_cast<const app::TetCell*>(cells.getCell(id));
    }
  }

  const KiGeometryI& getGeometry() const override { return m_mesh.getGeometry(); }
  const KiVolumeTopologyExplicitI& getTopology() const override { return *this; }
  std::size_t getNumCells() const override { return m_objects.size(); }
  const KiVolumeCell* getCell(std::size_t id) const override {
    if (m_layout != ONE_OBJECT) return &m_objects[m_slot[id]];
    thread_local app::TetCell object;
    object = m_objects[id];
    return &object;
  }
  std::size_t getEndNodeId() const override { return m_mesh.getTopology().getEndNodeId(); }
  std::size_t getTimeStamp() const override { return m_mesh.getTopology().getTimeStamp(); }

 private:
  const app::TetMesh& m_mesh;
  Layout m_layout;
  std::vector<std::size_t> m_slot;
  std::vector<app::TetCell> m_objects;
};

}  // namespace

// Where the cell objects lie only steers what a look-up asks the memory for ahead: every layout
// finds the cells the plain array finds.
TEST(KxCellOctreeUnstructuredI, EveryLayoutOfTheCellObjectsFindsTheSameCells) {
  const auto mesh = app::makeTetMesh(6);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> coordinate(-0.05, 1.05);
  std::vector<KbVec3d> points(3000);
  for (KbVec3d& p : points) p = KbVec3d(coordinate(random), coordinate(random), coordinate(random));
  KxCellOctreeUnstructuredI plain(*mesh);
  std::vector<double> weights;
  std::vector<std::size_t> expected;
  for (const KbVec3d& p : points) expected.push_back(plain.findCell(p, weights, nullptr));
  for (RelaidMesh::Layout layout : {RelaidMesh::ARRAY, RelaidMesh::REVERSED,
                                    RelaidMesh::STRIDE_AT_FEW_IDS, RelaidMesh::ONE_OBJECT}) {
    SCOPED_TRACE(layout);
    const RelaidMesh relaid(*mesh, layout);
    KxCellOctreeUnstructuredI octree(relaid);
    for (std::size_t i = 0; i < points.size(); ++i) {
      ASSERT_EQ(octree.findCell(points[i], weights, nullptr), expected[i]) << i;
    }
  }
}

}  // namespace test_kx_cell_octree_unstructured_i
