// The unstructured cell octree's look-ups against the brute-force scan: settings, masks above
// and on the current depth, filters, weights and the layouts of the cell objects.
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

namespace test_kx_cell_octree_unstructured_i {

using namespace octreetest;  // the oracles shared by the octree tests
using probetest::Mesh;
using probetest::Settings;

namespace {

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
      const probetest::BruteForceFinder bruteForce(*mesh, &oracleFilter);
      for (const KbVec3d& p : points) {
        asked.clear();
        const std::size_t id = octree.findCell(p, filtered, &filter);
        // Accepting every cell, the look-up without filter is the oracle (itself checked against
        // the brute-force scan elsewhere).
        if (!acceptEvery) {
          ASSERT_EQ(id, octree.getBox().contains(p) ? bruteForce.find(p) : UNDEFINED_ID) << p;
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
