// The cell extractor of unstructured meshes through its public interface: chosen cells by filter
// and by list against a brute-force oracle, shrinking, change detection and callbacks, carried
// data sets, refilled cell objects and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CellExtractTestSupport.h"
#include "InterfaceStubs.h"
#include "SkinTestMeshes.h"
#include "ThreadRecorder.h"
#include "UnitCubeMesh.h"
#include "gridlux/KiCellExtractUnstructured.h"
#include "gridlux/KiSkinExtractUnstructured.h"
#include "surface/KxCellExtractUnstructured.h"

namespace test_kx_cell_extract_unstructured {

namespace {

using app::callPair;
using celltest::Recorder;
using celltest::same;
using celltest::snapshot;
using Extractor = std::unique_ptr<KiCellExtractUnstructured>;
using Ids = std::vector<std::size_t>;

Extractor make(const KiVolumeMeshUnstructured& mesh, KiTessellator* t = nullptr) {
  return Extractor(KiCellExtractUnstructured::getNewInstance(mesh, false, t));
}

Extractor make(const KiSurfaceMeshUnstructured& mesh, KiTessellator* t = nullptr) {
  return Extractor(KiCellExtractUnstructured::getNewInstance(mesh, false, t));
}

const KxCellExtractUnstructured& engine(const KiCellExtractUnstructured& e) {
  return dynamic_cast<const KxCellExtractUnstructured&>(e);
}

std::size_t numCells(const KiSurfaceMeshUnstructured& m) { return m.getTopology().getNumCells(); }

Ids everyOther(std::size_t n) {
  Ids ids;
  for (std::size_t id = 0; id < n; id += 2) ids.push_back(id);
  return ids;
}

// A unit-square surface mesh of n x n quadrangles, cell (i, j) = i + n j.
class QuadMesh : public KiSurfaceMeshUnstructured {
 public:
  explicit QuadMesh(std::size_t n) : geometry(), topology({}, 0, (n + 1) * (n + 1)) {
    for (std::size_t j = 0; j <= n; ++j)
      for (std::size_t i = 0; i <= n; ++i)
        geometry.coords.emplace_back(static_cast<double>(i), static_cast<double>(j), 0.0);
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t i = 0; i < n; ++i) {
        const std::size_t a = i + (n + 1) * j;
        topology.cells.emplace_back(Ids{a, a + 1, a + n + 2, a + n + 1});
      }
  }
  app::Geometry geometry;
  stubs::SurfaceTopology topology;
  const KiGeometryI& getGeometry() const override { return geometry; }
  const KiSurfaceTopologyExplicitI& getTopology() const override { return topology; }
};

// Chosen cells of hexahedral and tetrahedral blocks, by filter and by list, at several factors,
// equal to the brute-force result: every facet of every chosen cell (interior facets included),
// in cell and facet order, each node at f p + (1 - f) c exactly.
TEST(KxCellExtractUnstructured, ChosenCellsMatchTheOracle) {
  const auto hex = app::makeHexMesh(3);
  const auto tet = app::makeTetMesh(2);
  const app::CellFilter odd([](std::size_t id) { return id % 2 == 1; });
  for (const KiVolumeMeshUnstructured* mesh :
       {static_cast<const KiVolumeMeshUnstructured*>(hex.get()),
        static_cast<const KiVolumeMeshUnstructured*>(tet.get())}) {
    const std::size_t n = mesh->getTopology().getNumCells();
    Ids all, odds;
    for (std::size_t id = 0; id < n; ++id) (id % 2 ? odds : all).push_back(id);
    all.insert(all.end(), odds.begin(), odds.end());
    std::sort(all.begin(), all.end());
    for (double f : {1.0, 0.5, 0.8, 0.0, 1.5, -0.25}) {
      SCOPED_TRACE(std::to_string(n) + " cells, factor " + std::to_string(f));
      Extractor e = make(*mesh);
      EXPECT_TRUE(same(snapshot(e->extractCells(f)), celltest::expectedVolumeCells(*mesh, all, f)));
      EXPECT_TRUE(
          same(snapshot(e->extractCells(f, &odd)), celltest::expectedVolumeCells(*mesh, odds, f)));
      const Ids list = everyOther(n);
      const KiSurfaceMeshUnstructured& r = e->extractCells(list, f);
      EXPECT_TRUE(same(snapshot(r), celltest::expectedVolumeCells(*mesh, list, f)));
      // Shrunk cells own their nodes; unshrunk ones share them with their neighbours.
      const auto& x = dynamic_cast<const KeXtractedTessellatedSurfaceMeshI&>(r);
      const std::size_t corners = numCells(r) * r.getTopology().getCell(0)->getNumNodes();
      if (f == 1.0) {
        EXPECT_LT(x.getGeometrySize(), corners);
        EXPECT_FALSE(x.isShrunk());
      } else {
        EXPECT_EQ(x.getGeometrySize(), corners);
      }
    }
  }
}

TEST(KxCellExtractUnstructured, OneHexahedronHalfShrunk) {
  const auto mesh = app::makeHexMesh(1);
  Extractor e = make(*mesh);
  const KiSurfaceMeshUnstructured& r = e->extractCells(0.5);
  ASSERT_EQ(numCells(r), 6u);
  const auto& x = dynamic_cast<const KeXtractedTessellatedSurfaceMeshI&>(r);
  const KeXTessellationGeometryI& g = x.getTessellationGeometry();
  ASSERT_EQ(g.getSize(), 24u);
  for (std::size_t i = 0; i < 24; ++i) {
    const KbVec3d p = mesh->geometry.coords[g.getSourceNodeIndex(i)];
    for (int c = 0; c < 3; ++c) EXPECT_EQ(g.getCoord(i)[c], 0.5 * p[c] + 0.25);
  }
  double area = 0;
  for (std::size_t c = 0; c < 6; ++c) {
    area += KxPolygonCellExtract::getArea(r.getGeometry(), r.getTopology().getCell(c));
  }
  EXPECT_DOUBLE_EQ(area, 1.5);
}

TEST(KxCellExtractUnstructured, SurfaceCellsShowThemselves) {
  QuadMesh mesh(3);
  celltest::StampedTessellator ignored;
  Extractor e = make(mesh, &ignored);
  const KiSurfaceMeshUnstructured& r = e->extractCells(Ids{4, 0, 8, 9}, 0.5);
  EXPECT_EQ(ignored.surfaceRuns, 0);
  ASSERT_EQ(numCells(r), 3u);
  const double lo[3][2] = {{0, 0}, {1, 1}, {2, 2}};
  for (std::size_t c = 0; c < 3; ++c) {
    const KiSurfaceCell* cell = r.getTopology().getCell(c);
    ASSERT_EQ(cell->getNumNodes(), 4u);
    // The quadrangle of corner lo, halved around its centre, nodes in the input's order.
    const double x0 = lo[c][0] + 0.25, y0 = lo[c][1] + 0.25;
    const double want[4][2] = {{x0, y0}, {x0 + 0.5, y0}, {x0 + 0.5, y0 + 0.5}, {x0, y0 + 0.5}};
    for (std::size_t i = 0; i < 4; ++i) {
      const KbVec3d p = r.getGeometry().getCoord(cell->getNodeIndex(i));
      EXPECT_EQ(p.x, want[i][0]);
      EXPECT_EQ(p.y, want[i][1]);
    }
  }
  EXPECT_EQ(numCells(e->extractCells(1.0)), 9u);
  EXPECT_EQ(r.getGeometry().getCoord(0).x, 0.0);
}

// One extractor through a sequence of requests: what each one reports and rebuilds.
TEST(KxCellExtractUnstructured, ChangeDetectionAndCallbacks) {
  auto mesh = app::makeHexMesh(3);
  app::CellFilter filter([](std::size_t id) { return id < 20; });
  celltest::StampedTessellator tessellator;
  Recorder recorder;
  Extractor e = make(*mesh, &tessellator);
  e->setExtractorCallback(&recorder);
  const KxCellExtractUnstructured& x = engine(*e);
  auto collected = [&] { return x.getCellTopology().getTimeStamp(); };

  const KiSurfaceMeshUnstructured* r = &e->extractCells(0.8, &filter);
  EXPECT_EQ(recorder.take(), callPair(true, true, false));
  EXPECT_EQ(numCells(*r), 120u);
  std::size_t cells = collected();

  // A repeat: the same mesh, untouched, no callback.
  const celltest::Snapshot first = snapshot(*r);
  EXPECT_EQ(&e->extractCells(0.8, &filter), r);
  EXPECT_TRUE(recorder.take().empty());
  EXPECT_TRUE(same(snapshot(*r), first));

  // Factor only: the copies move, the cells stay.
  const std::size_t topologyStamp = r->getTopology().getTimeStamp();
  e->extractCells(0.4, &filter);
  EXPECT_EQ(recorder.take(), callPair(true, false, false));
  EXPECT_EQ(numCells(*r), 120u);
  EXPECT_EQ(r->getTopology().getTimeStamp(), topologyStamp);
  EXPECT_EQ(collected(), cells);
  Ids chosen;
  for (std::size_t id = 0; id < 20; ++id) chosen.push_back(id);
  EXPECT_TRUE(same(snapshot(*r), celltest::expectedVolumeCells(*mesh, chosen, 0.4), 1e-15));

  // Geometry only: a new tessellation of the same cells.
  for (KbVec3d& p : mesh->geometry.coords) p *= 2.0;
  mesh->geometry.touch();
  const int runs = tessellator.surfaceRuns;
  e->extractCells(0.4, &filter);
  EXPECT_EQ(recorder.take(), callPair(true, true, false));
  EXPECT_EQ(tessellator.surfaceRuns, runs + 1);
  EXPECT_EQ(collected(), cells);
  EXPECT_TRUE(same(snapshot(*r), celltest::expectedVolumeCells(*mesh, chosen, 0.4)));

  // Tessellator only: the same.
  tessellator.stamp = KxTimeStamp::getTimeStamp();
  e->extractCells(0.4, &filter);
  EXPECT_EQ(recorder.take(), callPair(true, true, false));
  EXPECT_EQ(tessellator.surfaceRuns, runs + 2);
  EXPECT_EQ(collected(), cells);

  // Filter, then topology: the cells are collected again.
  filter.touch();
  e->extractCells(0.4, &filter);
  EXPECT_EQ(recorder.take(), callPair(true, true, false));
  EXPECT_NE(collected(), cells);
  cells = collected();
  mesh->topology.setDead({});
  e->extractCells(0.4, &filter);
  EXPECT_EQ(recorder.take(), callPair(true, true, false));
  EXPECT_NE(collected(), cells);

  // Lists: order and repeats do not matter, an id at the cell count is ignored.
  e->extractCells(Ids{5, 2, 5, 9, 27}, 0.4);
  EXPECT_EQ(recorder.take(), callPair(true, true, false));
  EXPECT_EQ(numCells(*r), 18u);
  EXPECT_EQ(x.getStoredList(), (Ids{2, 5, 9, 27}));
  cells = collected();
  e->extractCells(Ids{27, 9, 2, 5}, 0.4);
  EXPECT_TRUE(recorder.take().empty());
  e->extractCells(Ids{9, 2, 5, 27}, 0.6);
  EXPECT_EQ(recorder.take(), callPair(true, false, false));
  EXPECT_EQ(collected(), cells);

  // Alternating kinds rebuild every time, even with the same cells and factor.
  const app::CellFilter listed([](std::size_t id) { return id == 2 || id == 5 || id == 9; });
  for (int round = 0; round < 2; ++round) {
    e->extractCells(0.6, &listed);
    EXPECT_EQ(recorder.take(), callPair(true, true, false));
    EXPECT_FALSE(x.isListMode());
    EXPECT_TRUE(x.getStoredList().empty());
    e->extractCells(Ids{2, 5, 9}, 0.6);
    EXPECT_EQ(recorder.take(), callPair(true, true, false));
    EXPECT_TRUE(x.isListMode());
    EXPECT_EQ(numCells(*r), 18u);
  }
  // The filter given with a list takes part in its stamps.
  e->extractCells(Ids{2, 5, 9}, 0.6, &listed);
  EXPECT_EQ(recorder.take(), callPair(true, true, false));
  e->setExtractorCallback(nullptr);
}

// A factor of exactly 1 makes no copies; after a shrink, 1 moves the copies back onto their
// places and keeps them separate.
TEST(KxCellExtractUnstructured, FactorOneAfterAShrinkKeepsSeparateCopies) {
  const auto mesh = app::makeHexMesh(2);
  Extractor e = make(*mesh);
  const Ids all = {0, 1, 2, 3, 4, 5, 6, 7};
  for (double f : {0.5, 0.7, 1.3, -0.5}) {
    SCOPED_TRACE(f);
    const KiSurfaceMeshUnstructured& r = e->extractCells(f);
    e->extractCells(1.0);
    const auto& x = dynamic_cast<const KeXtractedTessellatedSurfaceMeshI&>(r);
    EXPECT_TRUE(x.isShrunk());
    EXPECT_EQ(x.getGeometrySize(), 4 * numCells(r));
    EXPECT_TRUE(same(snapshot(r), celltest::expectedVolumeCells(*mesh, all, 1.0), 1e-15));
    e->extractCells(Ids{0}, 1.0);
    EXPECT_FALSE(x.isShrunk());
    EXPECT_EQ(x.getGeometrySize(), 8u);
  }
}

// Factor 0 collapses every cell onto its centre; a later factor rebuilds with one topology
// callback and equals a fresh extraction with that factor.
TEST(KxCellExtractUnstructured, FactorZeroThenAnotherEqualsAFreshExtraction) {
  const auto mesh = app::makeTetMesh(2);
  const app::CellFilter filter([](std::size_t id) { return id % 3 != 0; });
  for (double next : {0.5, 1.0, 0.0}) {
    SCOPED_TRACE(next);
    Extractor e = make(*mesh);
    Recorder recorder;
    e->setExtractorCallback(&recorder);
    const KiSurfaceMeshUnstructured& collapsed = e->extractCells(0.0, &filter);
    recorder.take();
    for (const celltest::Polygon& p : snapshot(collapsed).polygons) {
      EXPECT_EQ(p.points[0], p.points[2]);
    }
    e->extractCells(next, &filter);
    EXPECT_EQ(recorder.take(),
              next == 0.0 ? std::vector<Recorder::Call>{} : callPair(true, true, false));
    EXPECT_TRUE(
        same(snapshot(e->getExtract()), snapshot(make(*mesh)->extractCells(next, &filter))));
    e->setExtractorCallback(nullptr);
  }
}

TEST(KxCellExtractUnstructured, DeadCellsAreNeverExtracted) {
  auto mesh = app::makeHexMesh(2);
  std::vector<bool> dead(8, false);
  dead[1] = dead[6] = true;
  mesh->topology.setDead(dead);
  const app::CellFilter all([](std::size_t) { return true; });
  Extractor e = make(*mesh);
  const Ids live = {0, 2, 3, 4, 5, 7};
  const celltest::Snapshot want = celltest::expectedVolumeCells(*mesh, live, 0.9);
  EXPECT_TRUE(same(snapshot(e->extractCells(0.9)), want));
  EXPECT_TRUE(same(snapshot(e->extractCells(0.9, &all)), want));
  EXPECT_TRUE(same(snapshot(e->extractCells(Ids{0, 1, 2, 3, 4, 5, 6, 7}, 0.9)), want));
  EXPECT_TRUE(same(snapshot(e->extractCells(Ids{0, 1, 2, 3, 4, 5, 6, 7}, 0.9, &all)), want));
}

// Everything a result holds, to the bit: coordinates, the topology's lists and the provenance of
// every node and cell.
struct Bits {
  std::vector<std::uint64_t> coords;
  std::vector<std::size_t> nodeIds, cellOffsets, sourceNodes, sourceCells;
  bool operator==(const Bits& o) const {
    return coords == o.coords && nodeIds == o.nodeIds && cellOffsets == o.cellOffsets &&
           sourceNodes == o.sourceNodes && sourceCells == o.sourceCells;
  }
};

Bits bitsOf(const KiSurfaceMeshUnstructured& result) {
  const auto& mesh = dynamic_cast<const KeXtractedTessellatedSurfaceMeshI&>(result);
  const auto& geometry = dynamic_cast<const KeXTessellationGeometryI&>(mesh.getGeometry());
  Bits b;
  for (std::size_t i = 0; i < mesh.getGeometrySize(); ++i) {
    const KbVec3d p = geometry.getCoord(i);
    for (int c = 0; c < 3; ++c) {
      std::uint64_t word = 0;
      std::memcpy(&word, &p[c], sizeof word);
      b.coords.push_back(word);
    }
    if (i < geometry.getNumSourceNodes()) b.sourceNodes.push_back(geometry.getSourceNodeIndex(i));
  }
  b.nodeIds = mesh.getTessellationTopology().getNodeIds();
  b.cellOffsets = mesh.getTessellationTopology().getCellOffsets();
  b.sourceCells = mesh.getCellSourceCells();
  return b;
}

// Forwards to a geometry and records the threads that read it.
class ThreadRecordingGeometry : public KiGeometryI, public app::ThreadRecorder {
 public:
  explicit ThreadRecordingGeometry(const KiGeometryI& inner) : m_inner(&inner) {}
  KbVec3d getCoord(std::size_t id) const override {
    record();
    return m_inner->getCoord(id);
  }
  std::size_t getTimeStamp() const override { return m_inner->getTimeStamp(); }
  KbVec3d getMin() const override { return m_inner->getMin(); }
  KbVec3d getMax() const override { return m_inner->getMax(); }

 private:
  const KiGeometryI* m_inner;
};

// A volume mesh over another's topology, read through a recording geometry.
struct RecordedVolumeMesh : KiVolumeMeshUnstructured {
  const KiVolumeMeshUnstructured* inner;
  ThreadRecordingGeometry geometry;
  explicit RecordedVolumeMesh(const KiVolumeMeshUnstructured& mesh)
      : inner(&mesh), geometry(mesh.getGeometry()) {}
  const KiGeometryI& getGeometry() const override { return geometry; }
  const KiVolumeTopologyExplicitI& getTopology() const override { return inner->getTopology(); }
};

// Made serial, the extractor calls the application on the calling thread alone; made parallel,
// it gives the serial result to the bit: linear and quadratic cells (split into sub-triangles),
// dead cells, a filter and a list, shrunk, unshrunk and with the factor changed alone. The
// meshes are large enough for the collection and the copies to run in several runs.
TEST(KxCellExtractUnstructured, SerialStaysOnTheCallingThreadAndParallelGivesTheSerialResult) {
  auto hex = app::makeHexMesh(20);
  auto tet = app::makeTetMesh(12);
  auto tet10 = app::makeTet10Mesh(8, true);
  const auto deadEveryFifth = [](std::size_t numCells) {
    std::vector<bool> dead(numCells, false);
    for (std::size_t c = 0; c < numCells; c += 5) dead[c] = true;
    return dead;
  };
  hex->topology.setDead(deadEveryFifth(hex->topology.getNumCells()));
  tet->topology.setDead(deadEveryFifth(tet->topology.getNumCells()));
  const std::set<std::thread::id> caller{std::this_thread::get_id()};
  const std::pair<const char*, const KiVolumeMeshUnstructured*> meshes[] = {
      {"hexahedra with dead cells", hex.get()},
      {"tetrahedra with dead cells", tet.get()},
      {"bent 10-node tetrahedra", tet10.get()}};
  for (const auto& m : meshes) {
    RecordedVolumeMesh serialMesh(*m.second);
    const std::size_t numCells = m.second->getTopology().getNumCells();
    const app::CellFilter serialFilter([&](std::size_t id) {
      serialMesh.geometry.record();
      return id % 3 != 1;
    });
    const app::CellFilter filter([](std::size_t id) { return id % 3 != 1; });
    Ids list;
    for (std::size_t c = numCells + 10; c-- > 0;) {
      if (c % 2 == 0) list.push_back(c);
    }
    for (double factor : {0.8, 1.0}) {
      SCOPED_TRACE(testing::Message() << m.first << ", factor " << factor);
      Extractor serial(KiCellExtractUnstructured::getNewInstance(serialMesh, false));
      Extractor parallel(KiCellExtractUnstructured::getNewInstance(*m.second, true));
      serialMesh.geometry.takeThreads();
      const Bits a = bitsOf(serial->extractCells(factor, &serialFilter));
      EXPECT_EQ(serialMesh.geometry.takeThreads(), caller);
      ASSERT_GT(a.sourceCells.size(), 5000u);
      EXPECT_TRUE(a == bitsOf(parallel->extractCells(factor, &filter)));
      EXPECT_TRUE(same(snapshot(serial->getExtract()), snapshot(parallel->getExtract())));
      const Bits b = bitsOf(serial->extractCells(list, factor, &serialFilter));
      EXPECT_EQ(serialMesh.geometry.takeThreads(), caller);
      EXPECT_TRUE(b == bitsOf(parallel->extractCells(list, factor, &filter)));
      const Bits c = bitsOf(serial->extractCells(list, 0.5, &serialFilter));
      EXPECT_EQ(serialMesh.geometry.takeThreads(), caller);
      EXPECT_TRUE(c == bitsOf(parallel->extractCells(list, 0.5, &filter)));
    }
  }
}

// A list whose ids are all chosen is read from the extractor's one copy of it, run by run; runs
// with a refused id keep their own: either way the result is the filter form's to the bit,
// serial and parallel. A later request with another list that fails leaves that copy as it was:
// the kept cells re-tessellate to a fresh extraction's result.
TEST(KxCellExtractUnstructured, ListsReadFromTheKeptCopyGiveTheFilterResult) {
  auto mesh = app::makeHexMesh(24);
  const std::size_t numCells = mesh->topology.getNumCells();
  ASSERT_GT(numCells, 3 * 4096u) << "several runs of the parallel collection";
  Ids all(numCells);
  for (std::size_t id = 0; id < numCells; ++id) all[id] = id;
  const Ids descending(all.rbegin(), all.rend());
  bool failing = false;
  const app::CellFilter gap([&](std::size_t id) {
    if (failing && id == 7) throw std::runtime_error("filter failed");
    return id < 5000 || id >= 5100;
  });
  const app::CellFilter every([](std::size_t) { return true; });
  for (bool parallel : {false, true}) {
    SCOPED_TRACE(parallel ? "parallel" : "serial");
    Extractor byList(KiCellExtractUnstructured::getNewInstance(*mesh, parallel));
    Extractor byFilter(KiCellExtractUnstructured::getNewInstance(*mesh, parallel));
    EXPECT_TRUE(bitsOf(byList->extractCells(all, 0.8)) ==
                bitsOf(byFilter->extractCells(0.8, &every)));
    EXPECT_TRUE(bitsOf(byList->extractCells(descending, 0.8, &gap)) ==
                bitsOf(byFilter->extractCells(0.8, &gap)));

    failing = true;
    EXPECT_THROW(byList->extractCells(Ids{7, 9}, 0.8, &gap), std::runtime_error);
    failing = false;
    for (KbVec3d& p : mesh->geometry.coords) p *= 2.0;
    mesh->geometry.touch();
    Extractor fresh(KiCellExtractUnstructured::getNewInstance(*mesh, parallel));
    EXPECT_TRUE(bitsOf(byList->extractCells(all, 0.8, &gap)) ==
                bitsOf(fresh->extractCells(0.8, &gap)));
    EXPECT_EQ(engine(*byList).getStoredList(), all);
  }
}

// A cell naming a node id outside the range throws, from a parallel extractor as from a serial
// one, for the first such cell, however far apart the faulty cells lie; a repaired mesh extracts
// again.
TEST(KxCellExtractUnstructured, ParallelCollectionThrowsForTheFirstFaultyCell) {
  const std::size_t n = 20;
  auto mesh = app::makeHexMesh(n);
  std::vector<std::size_t> ids;
  std::size_t h[8];
  for (std::size_t k = 0; k < n; ++k)
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t i = 0; i < n; ++i) {
        app::hexNodes(n, i, j, k, h);
        ids.insert(ids.end(), h, h + 8);
      }
  const std::size_t end = mesh->geometry.coords.size();
  std::vector<std::size_t> faulty = ids;
  faulty[8 * 6500 + 2] = end + 7;  // cell 6500
  faulty[8 * 4100 + 5] = end;      // cell 4100, in a later run than cell 10
  faulty[8 * 10 + 1] = end + 3;    // cell 10
  for (bool parallel : {false, true}) {
    for (bool byList : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << (parallel ? "parallel" : "serial") << (byList ? " by list" : " by filter"));
      Extractor e(KiCellExtractUnstructured::getNewInstance(*mesh, parallel));
      mesh->topology.setCells(ids, 8, end);
      const Bits before = bitsOf(e->extractCells(0.5));
      mesh->topology.setCells(faulty, 8, end);
      for (std::size_t first : {std::size_t{10}, std::size_t{4100}}) {
        // The cells from first on, by list or by filter.
        Ids list;
        for (std::size_t c = first; c < n * n * n; ++c) list.push_back(c);
        const app::CellFilter from([first](std::size_t id) { return id >= first; });
        try {
          if (byList) {
            e->extractCells(list, 0.5);
          } else {
            e->extractCells(0.5, &from);
          }
          ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& error) {
          const std::size_t badId = first == 10 ? end + 3 : end;
          const std::string named =
              "cell " + std::to_string(first) + " names node id " + std::to_string(badId) + ",";
          EXPECT_NE(std::string(error.what()).find(named), std::string::npos) << error.what();
        }
        EXPECT_TRUE(bitsOf(e->getExtract()) == before);
      }
      mesh->topology.setCells(ids, 8, end);
      EXPECT_TRUE(bitsOf(e->extractCells(0.5)) == before);
    }
  }
}

TEST(KxCellExtractUnstructured, DataSetsFollowTheirSourceNodesAndCells) {
  auto mesh = app::makeHexMesh(2);
  auto linear = [](const KbVec3d& p) { return 1.0 + p.x + 2.0 * p.y - 3.0 * p.z; };
  auto nodes = app::sampleNodes("linear", mesh->geometry, linear);
  app::ScalarSet cellIds("cellId", KiDataSet::PER_CELL);
  for (std::size_t c = 0; c < 8; ++c) cellIds.values.push_back(10.0 + static_cast<double>(c));
  cellIds.touch();
  app::Vec3Set positions("position", KiDataSet::PER_NODE);
  positions.values = mesh->geometry.coords;
  positions.touch();

  for (double f : {1.0, 0.6}) {
    SCOPED_TRACE(f);
    Extractor e = make(*mesh);
    Recorder recorder;
    e->setExtractorCallback(&recorder);
    const KiSurfaceMeshUnstructured& r = e->extractCells(Ids{1, 6, 7}, f);
    recorder.take();
    const auto& g = dynamic_cast<const KeXtractedTessellatedSurfaceMeshI&>(r);
    const KeXTessellationGeometryI& geometry = g.getTessellationGeometry();

    const KiScalardSetI& onNodes = e->extractScalarSet(*nodes);
    EXPECT_EQ(recorder.take(), callPair(false, false, true));
    EXPECT_EQ(&e->extractScalarSet(*nodes), &onNodes);
    EXPECT_TRUE(recorder.take().empty());
    const KiVec3dSetI& onNodes3 = e->extractVec3Set(positions);
    EXPECT_EQ(recorder.take(), callPair(false, false, true));
    ASSERT_EQ(onNodes.getBinding(), KiDataSet::PER_NODE);
    for (std::size_t i = 0; i < g.getGeometrySize(); ++i) {
      const std::size_t source = geometry.getSourceNodeIndex(i);
      EXPECT_EQ(onNodes.get(i), nodes->values[source]);
      EXPECT_EQ(onNodes3.get(i), mesh->geometry.coords[source]);
    }
    const KiScalardSetI& onCells = e->extractScalarSet(cellIds);
    EXPECT_EQ(onCells.getName(), "cellId");
    for (std::size_t c = 0; c < numCells(r); ++c) {
      EXPECT_EQ(onCells.get(c), 10.0 + static_cast<double>(g.getCellSourceCells()[c]));
    }
    EXPECT_EQ(onCells.get(0), 11.0);
    EXPECT_EQ(onCells.get(17), 17.0);

    // Moving the copies of a shrunk result keeps its cells: nothing to refill. The first shrink
    // makes new cells, and so does a new list: refilled on request.
    e->extractCells(Ids{1, 6, 7}, 0.3);
    recorder.take();
    EXPECT_EQ(&e->extractScalarSet(*nodes), &onNodes);
    EXPECT_EQ(recorder.take(),
              f == 1.0 ? callPair(false, false, true) : std::vector<Recorder::Call>{});
    for (std::size_t i = 0; i < g.getGeometrySize(); ++i) {
      EXPECT_EQ(onNodes.get(i), nodes->values[g.getTessellationGeometry().getSourceNodeIndex(i)]);
    }
    e->extractCells(Ids{0}, 0.3);
    recorder.take();
    EXPECT_EQ(&e->extractScalarSet(cellIds), &onCells);
    EXPECT_EQ(recorder.take(), callPair(false, false, true));
    EXPECT_EQ(dynamic_cast<const KeXtractedScalarSetI<double>&>(onCells).getSize(), 6u);
    EXPECT_EQ(onCells.get(5), 10.0);
    e->setExtractorCallback(nullptr);
  }
}

// Topologies that hand out one cell object, refilled at every getCell, as the structured views
// do: quadratic cells (whose facets keep no node list of their own) give the same result as
// through a topology that keeps its cells. The skin builds the same faces.
TEST(KxCellExtractUnstructured, RefilledCellObjectsGiveTheSameResult) {
  // Two 10-node tetrahedra on both sides of the face of corners 0, 1, 2 (see the skin tests).
  struct Mesh : KiVolumeMeshUnstructured {
    app::Geometry geometry;
    app::ListTopology topology;
    const KiGeometryI& getGeometry() const override { return geometry; }
    const KiVolumeTopologyExplicitI& getTopology() const override { return topology; }
  } kept;
  app::addTwoQuadraticTetrahedra(kept.topology);
  kept.geometry.coords = app::twoQuadraticTetrahedraCoords();
  kept.geometry.touch();

  class RefilledTopology : public KiVolumeTopologyExplicitI {
   public:
    explicit RefilledTopology(const app::ListTopology& t) : m_t(t), m_shared(t.cells[0]) {}
    std::size_t getNumCells() const override { return m_t.getNumCells(); }
    const KiVolumeCell* getCell(std::size_t id) const override {
      m_shared = m_t.cells[id];
      return &m_shared;
    }
    std::size_t getEndNodeId() const override { return m_t.getEndNodeId(); }
    std::size_t getTimeStamp() const override { return m_t.getTimeStamp(); }

   private:
    const app::ListTopology& m_t;
    mutable app::ListCell m_shared;
  };
  struct RefilledMesh : KiVolumeMeshUnstructured {
    const Mesh& mesh;
    RefilledTopology topology;
    explicit RefilledMesh(const Mesh& m) : mesh(m), topology(m.topology) {}
    const KiGeometryI& getGeometry() const override { return mesh.geometry; }
    const KiVolumeTopologyExplicitI& getTopology() const override { return topology; }
  } refilled(kept);

  for (double f : {1.0, 0.5}) {
    SCOPED_TRACE(f);
    const celltest::Snapshot want = snapshot(make(kept)->extractCells(f));
    ASSERT_EQ(want.polygons.size(), 8u * 4u);
    EXPECT_TRUE(same(snapshot(make(refilled)->extractCells(f)), want));
    EXPECT_TRUE(same(snapshot(make(refilled)->extractCells(Ids{1, 0}, f)), want));
  }
  std::unique_ptr<KiSkinExtractUnstructured> skin(
      KiSkinExtractUnstructured::getNewInstance(refilled, false));
  std::unique_ptr<KiSkinExtractUnstructured> reference(
      KiSkinExtractUnstructured::getNewInstance(kept, false));
  EXPECT_TRUE(same(snapshot(skin->extractSkin()), snapshot(reference->extractSkin())));

  // Quadratic triangles (split into four sub-triangles) of a surface mesh.
  struct Triangle6 : stubs::SurfaceCell {
    using stubs::SurfaceCell::SurfaceCell;
    std::size_t getSubTriangleNodesIndex(std::vector<std::size_t>& t) const override {
      t = {0, 3, 5, 3, 1, 4, 5, 4, 2, 3, 4, 5};
      return 4;
    }
  };
  struct Triangles : KiSurfaceTopologyExplicitI {
    std::vector<Triangle6> cells{Triangle6({0, 1, 2, 3, 4, 5}), Triangle6({1, 6, 2, 7, 8, 4})};
    bool refill = false;
    mutable Triangle6 shared{{}};
    std::size_t getNumCells() const override { return cells.size(); }
    const KiSurfaceCell* getCell(std::size_t id) const override {
      if (!refill) return &cells[id];
      shared = cells[id];
      return &shared;
    }
    std::size_t getEndNodeId() const override { return 9; }
    std::size_t getTimeStamp() const override { return 1; }
  };
  app::Geometry flat;
  flat.coords = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {1, 0, 0}, {1, 1, 0},
                 {0, 1, 0}, {2, 2, 0}, {2, 1, 0}, {1, 2, 0}};
  Triangles keptTriangles, refilledTriangles;
  refilledTriangles.refill = true;
  const stubs::SurfaceMesh keptSurface(flat, keptTriangles);
  const stubs::SurfaceMesh refilledSurface(flat, refilledTriangles);
  for (double f : {1.0, 0.5}) {
    SCOPED_TRACE(f);
    const celltest::Snapshot want = snapshot(make(keptSurface)->extractCells(f));
    ASSERT_EQ(want.polygons.size(), 8u);
    EXPECT_EQ(want.polygons[4].sourceCell, 1u);
    EXPECT_TRUE(same(snapshot(make(refilledSurface)->extractCells(f)), want));
  }
}

// With its own basic tessellator a shrunk result is built in one pass; it equals the result of
// the general path (tessellation, then the shrunk copy) that any other tessellator takes.
TEST(KxCellExtractUnstructured, OnePassShrinkEqualsTessellationThenShrink) {
  const auto hex = app::makeHexMesh(2);
  const auto tet = app::makeTetMesh(2);
  app::ListTopology quadratic;
  const std::vector<app::Ids> facets = app::tet10Facets();
  quadratic.cells.emplace_back(app::Ids{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, facets);
  quadratic.cells.back().setSubTriangles({{0, 4, 6, 4, 1, 5, 6, 5, 2, 4, 5, 6},
                                          {0, 7, 4, 7, 3, 8, 4, 8, 1, 7, 8, 4},
                                          {0, 6, 7, 6, 2, 9, 7, 9, 3, 6, 9, 7},
                                          {1, 8, 5, 8, 3, 9, 5, 9, 2, 8, 9, 5}});
  quadratic.finish();
  app::Geometry tenNodes;
  tenNodes.coords = {{0, 0, 0},     {1, 0, 0},   {0, 1, 0},   {0, 0, 1},     {0.5, 0, 0},
                     {0.5, 0.5, 0}, {0, 0.5, 0}, {0, 0, 0.5}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};
  const stubs::VolumeMesh quadraticMesh(tenNodes, quadratic);
  const KiVolumeMeshUnstructured* meshes[] = {hex.get(), tet.get(), &quadraticMesh};
  const app::CellFilter some([](std::size_t id) { return id % 3 != 1; });
  for (const KiVolumeMeshUnstructured* mesh : meshes) {
    for (double f : {0.5, 0.0, 1.7, -0.3}) {
      SCOPED_TRACE(f);
      celltest::StampedTessellator general;
      Extractor fast = make(*mesh);
      Extractor slow = make(*mesh, &general);
      for (double next : {f, 0.8}) {
        const auto& a =
            dynamic_cast<const KeXtractedTessellatedSurfaceMeshI&>(fast->extractCells(next, &some));
        const auto& b =
            dynamic_cast<const KeXtractedTessellatedSurfaceMeshI&>(slow->extractCells(next, &some));
        ASSERT_GT(general.surfaceRuns, 0);
        EXPECT_TRUE(same(snapshot(a), snapshot(b)));
        ASSERT_EQ(a.getGeometrySize(), b.getGeometrySize());
        for (std::size_t i = 0; i < a.getGeometrySize(); ++i) {
          EXPECT_EQ(a.getTessellationGeometry().getSourceNodeIndex(i),
                    b.getTessellationGeometry().getSourceNodeIndex(i));
        }
        EXPECT_EQ(a.getNodeSourceCells(), b.getNodeSourceCells());
        EXPECT_EQ(a.getCellSourceCells(), b.getCellSourceCells());
        EXPECT_EQ(a.getShrinkFactor(), b.getShrinkFactor());
        EXPECT_TRUE(a.isShrunk());
      }
    }
  }
}

TEST(KxCellExtractUnstructured, BadFactorChangesNothing) {
  const auto mesh = app::makeHexMesh(2);
  Extractor e = make(*mesh);
  Recorder recorder;
  e->setExtractorCallback(&recorder);
  const KiSurfaceMeshUnstructured& r = e->extractCells(0.5);
  const celltest::Snapshot before = snapshot(r);
  recorder.take();
  const double inf = std::numeric_limits<double>::infinity();
  for (double f : {std::numeric_limits<double>::quiet_NaN(), inf, -inf}) {
    EXPECT_THROW(e->extractCells(f), std::invalid_argument);
    EXPECT_THROW(e->extractCells(Ids{1}, f), std::invalid_argument);
  }
  EXPECT_TRUE(recorder.take().empty());
  EXPECT_TRUE(same(snapshot(r), before));
  EXPECT_EQ(engine(*e).getStoredFactor(), 0.5);
  e->extractCells(0.5);
  EXPECT_TRUE(recorder.take().empty());
  e->setExtractorCallback(nullptr);
}

// A cell naming a node id outside the topology's range: an exception naming cell and id, before
// the result, the collected cells or a stamp change; a repaired mesh is then extracted.
TEST(KxCellExtractUnstructured, NodeIdOutsideTheRangeThrowsBeforeAnyChange) {
  const auto lattice = app::makeHexMesh(2);
  std::vector<stubs::VolumeCell> good;
  for (std::size_t id = 0; id < 8; ++id) {
    Ids nodes;
    for (std::size_t i = 0; i < 8; ++i)
      nodes.push_back(lattice->topology.getCell(id)->getNodeIndex(i));
    good.emplace_back(nodes, app::hexFacets(), 12);
  }
  struct Case {
    const char* name;
    std::size_t cell, local, badId, beginNode;
  };
  // Node 0 belongs to cell 0 only: a range starting at 1 makes it the bad one.
  const Case cases[] = {{"at the end", 5, 3, 27, 0},
                        {"far past the end", 5, 6, 1000, 0},
                        {"below the begin", 0, 0, 0, 1}};
  for (const Case& c : cases) {
    for (bool byList : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (byList ? " by list" : " by filter"));
      stubs::VolumeTopology topology(good, 0, 27);
      const stubs::VolumeMesh mesh(lattice->geometry, topology);
      Extractor e = make(mesh);
      Recorder recorder;
      e->setExtractorCallback(&recorder);
      const KiSurfaceMeshUnstructured& r = e->extractCells(Ids{1, 2}, 0.5);
      const celltest::Snapshot before = snapshot(r);
      const KxCellExtractUnstructured& x = engine(*e);
      const std::size_t cellsStamp = x.getCellTopology().getTimeStamp();
      const std::size_t topologyStamp = x.getChanges().recordedStamp(KxInput::Topology);
      recorder.take();

      topology.cells[c.cell].nodes[c.local] = c.badId;
      topology.beginNode = c.beginNode;
      topology.stamp = KxTimeStamp::getTimeStamp();
      try {
        if (byList) {
          e->extractCells(Ids{c.cell, 4}, 0.5);
        } else {
          e->extractCells(0.5);
        }
        FAIL() << "no exception";
      } catch (const std::out_of_range& error) {
        const std::string message = error.what();
        const std::string named =
            "cell " + std::to_string(c.cell) + " names node id " + std::to_string(c.badId) + ",";
        EXPECT_NE(message.find(named), std::string::npos) << message;
      }
      EXPECT_TRUE(recorder.take().empty());
      EXPECT_TRUE(same(snapshot(r), before));
      EXPECT_EQ(x.getCellTopology().getTimeStamp(), cellsStamp);
      EXPECT_EQ(x.getChanges().recordedStamp(KxInput::Topology), topologyStamp);
      EXPECT_TRUE(x.isListMode());
      EXPECT_EQ(x.getStoredList(), (Ids{1, 2}));

      topology.cells = good;
      topology.beginNode = 0;
      topology.stamp = KxTimeStamp::getTimeStamp();
      EXPECT_TRUE(same(snapshot(e->extractCells(0.5)),
                       celltest::expectedVolumeCells(mesh, {0, 1, 2, 3, 4, 5, 6, 7}, 0.5)));
      e->setExtractorCallback(nullptr);
    }
  }
  // The surface form checks its cells the same way.
  QuadMesh quads(2);
  quads.topology.cells[3].nodes[2] = 9;
  try {
    make(quads)->extractCells(Ids{0, 3}, 0.5);
    FAIL() << "no exception";
  } catch (const std::out_of_range& error) {
    EXPECT_NE(std::string(error.what()).find("cell 3 names node id 9,"), std::string::npos);
  }
}

// Input that gives an empty or degenerate result, never a crash.
TEST(KxCellExtractUnstructured, EmptyAndDegenerateInput) {
  // Empty mesh, empty list, a filter refusing all: an empty result, rebuilt on the first call.
  app::HexMesh empty;
  auto mesh = app::makeHexMesh(2);
  const app::CellFilter none([](std::size_t) { return false; });
  struct Request {
    const char* name;
    const KiVolumeMeshUnstructured* mesh;
    bool byList;
    Ids list;
    const KiCellFilterI* filter;
  };
  const Request requests[] = {{"empty mesh by filter", &empty, false, {}, nullptr},
                              {"empty mesh by list", &empty, true, {0, 1}, nullptr},
                              {"empty list", mesh.get(), true, {}, nullptr},
                              {"ids past the end", mesh.get(), true, {8, 100}, nullptr},
                              {"filter refusing all", mesh.get(), false, {}, &none},
                              {"list and filter refusing all", mesh.get(), true, {1, 2}, &none}};
  for (const Request& q : requests) {
    SCOPED_TRACE(q.name);
    Extractor e = make(*q.mesh);
    Recorder recorder;
    e->setExtractorCallback(&recorder);
    const KiSurfaceMeshUnstructured& r =
        q.byList ? e->extractCells(q.list, 0.5, q.filter) : e->extractCells(0.5, q.filter);
    EXPECT_EQ(recorder.take(), callPair(true, true, false));
    EXPECT_EQ(numCells(r), 0u);
    if (q.byList) {
      e->extractCells(q.list, 0.7, q.filter);
    } else {
      e->extractCells(0.7, q.filter);
    }
    EXPECT_EQ(recorder.take(), callPair(true, false, false));
    EXPECT_EQ(numCells(r), 0u);
    e->setExtractorCallback(nullptr);
  }

  // A null cell contributes nothing; NaN coordinates give NaN nodes; a flat cell gives
  // degenerate polygons.
  stubs::VolumeTopology topology({}, 0, 9);
  topology.cells.emplace_back(Ids{0, 1, 2, 3, 4, 5, 6, 7}, app::hexFacets(), 12);
  topology.cells.emplace_back(Ids{0, 1, 2, 3, 0, 1, 2, 3}, app::hexFacets(), 12);
  topology.cells.emplace_back(Ids{8, 1, 2, 3, 4, 5, 6, 7}, app::hexFacets(), 12);
  struct Holes : stubs::VolumeTopology {
    using stubs::VolumeTopology::VolumeTopology;
    const stubs::VolumeCell* getCell(std::size_t id) const override {
      return id == 1 ? nullptr : stubs::VolumeTopology::getCell(id);
    }
  } holes(topology.cells, 0, 9);
  app::Geometry g;
  g.coords = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},           {0, 0, 1},
              {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {std::nan(""), 0, 0}};
  const stubs::VolumeMesh bad(g, topology);
  const stubs::VolumeMesh withHole(g, holes);
  const celltest::Snapshot s = snapshot(make(bad)->extractCells(0.5));
  ASSERT_EQ(s.polygons.size(), 18u);
  Extractor flat = make(bad);
  const KiSurfaceMeshUnstructured& collapsed = flat->extractCells(Ids{1}, 0.5);
  EXPECT_EQ(
      KxPolygonCellExtract::getArea(collapsed.getGeometry(), collapsed.getTopology().getCell(2)),
      0.0);
  for (std::size_t k = 12; k < 18; ++k) {
    for (const KbVec3d& p : s.polygons[k].points) EXPECT_TRUE(std::isnan(p.x));
  }
  const celltest::Snapshot h = snapshot(make(withHole)->extractCells(0.5));
  ASSERT_EQ(h.polygons.size(), 12u);
  EXPECT_EQ(h.polygons[6].sourceCell, 2u);
  EXPECT_EQ(numCells(make(withHole)->extractCells(Ids{1}, 0.5)), 0u);
}

}  // namespace

}  // namespace test_kx_cell_extract_unstructured
