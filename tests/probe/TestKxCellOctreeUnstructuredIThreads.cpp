// The unstructured cell octree's builds across threads: serial extractors build on the calling
// thread, and parallel builds whose geometry answers its box late equal the serial ones.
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
#include "ThreadRecorder.h"
#include "framework/KxParallel.h"
#include "probe/KxCellOctreeQuantiser.h"
#include "probe/KxCellOctreeUnstructuredI.h"
#include "probe/KxCompactBox.h"
#include "probe/KxPointProbeVolumeUnstructured.h"

namespace test_kx_cell_octree_unstructured_i_threads {

using namespace octreetest;  // the oracles shared by the octree tests
using probetest::Mesh;
using probetest::Settings;

namespace {

// Forwards to a mesh's geometry and records the threads that read coordinates.
class ThreadRecordingMesh : public KiVolumeMeshUnstructured,
                            public KiGeometryI,
                            public app::ThreadRecorder {
 public:
  explicit ThreadRecordingMesh(const Mesh& inner) : m_inner(&inner) {}
  const KiGeometryI& getGeometry() const override { return *this; }
  const KiVolumeTopologyExplicitI& getTopology() const override { return m_inner->topology; }
  KbVec3d getCoord(std::size_t id) const override {
    record();
    return m_inner->geometry.getCoord(id);
  }
  std::size_t getTimeStamp() const override { return m_inner->geometry.getTimeStamp(); }
  KbVec3d getMin() const override { return m_inner->geometry.getMin(); }
  KbVec3d getMax() const override { return m_inner->geometry.getMax(); }

 private:
  const Mesh* m_inner;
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
  // touch() below renews the stamp alone: the brute-force answers hold for both rounds.
  const probetest::BruteForceFinder bruteForce(*mesh, nullptr);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first build" : "rebuild");
    if (round == 1) mesh->geometry.touch();  // both trees stale: the next queries rebuild them
    serialMesh.takeThreads();
    for (std::size_t i = 0; i < points.size(); ++i) {
      KiPointProbeUnstructured& mine = i % 2 == 0 ? *serial : *sharing;
      const bool found = mine.probe(points[i]);
      ASSERT_EQ(parallel->probe(points[i]), found) << i;
      ASSERT_EQ(mine.getCellId(), parallel->getCellId()) << i;
      ASSERT_EQ(mine.getCellId(), bruteForce.find(points[i])) << i;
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

}  // namespace test_kx_cell_octree_unstructured_i_threads
