// Grid-plane slices of every volume mesh kind: grid geometry, dead cells, change detection and
// callbacks, bad input, and the octree the chunks' probes share.
#include <gtest/gtest.h>

#include "GridPlaneSliceFixtures.h"

namespace test_kx_grid_plane_slice_extract {

namespace {

TEST(KxGridPlaneSize, CellsPerSideIsEvenAndBadStepsThrow) {
  struct Row {
    double diagonal, step;
    std::size_t cells;
  };
  for (const Row& r : {Row{3.2, 1.0, 4}, Row{4.0, 1.0, 6}, Row{4.0, -1.0, 6}, Row{0.0, 0.1, 2},
                       Row{3.2, 0.5, 8}, Row{1.0, 1e300, 2}}) {
    EXPECT_EQ(KxGridPlaneSize::cellsPerSide(r.diagonal, r.step), r.cells)
        << r.diagonal << " / " << r.step;
  }
  struct Bad {
    double diagonal, step;
  };
  // Zero and non-finite steps, non-finite sizes, and node counts whose bytes overflow size_t
  // (in 32 and 64 bits alike).
  for (const Bad& b :
       {Bad{1, 0.0}, Bad{1, -0.0}, Bad{1, kNaN}, Bad{1, kInf}, Bad{1, -kInf}, Bad{kInf, 1},
        Bad{kNaN, 1}, Bad{1, 1e-300}, Bad{1, 1e-19}, Bad{1, 1e-9}, Bad{1, 5e-10}}) {
    EXPECT_THROW(KxGridPlaneSize::cellsPerSide(b.diagonal, b.step), std::invalid_argument)
        << b.diagonal << " / " << b.step;
  }
}

TEST(KxGridPlaneSliceExtract, PlaneAxes) {
  struct Row {
    KbVec3d n, u, w;
  };
  for (const Row& r : {
           Row{KbVec3d(0, 0, 1), KbVec3d(1, 0, 0), KbVec3d(0, 1, 0)},
           Row{KbVec3d(1, 0, 0), KbVec3d(0, 1, 0), KbVec3d(0, 0, 1)},
           Row{KbVec3d(0, 0, -1), KbVec3d(1, 0, 0), KbVec3d(0, -1, 0)},
           Row{KbVec3d(0, 0, 0), KbVec3d(1, 0, 0), KbVec3d(0, 0, 0)},
           // (-n.y, n.x, 0) underflows to a zero length: U stays (1, 0, 0).
           Row{KbVec3d(1e-200, 0, 1), KbVec3d(1, 0, 0), KbVec3d(0, 1, 0)},
       }) {
    KbVec3d u, w;
    KxGridPlaneSliceExtract<KxPointProbeIjk>::planeAxes(r.n, u, w);
    EXPECT_EQ(u, r.u) << r.n;
    EXPECT_EQ(w, r.w) << r.n;
  }
}

// Node (i, j) of the plane z = d lies at (C.x - N s / 2 + i s, C.y - N s / 2 + j s, d); node
// (N/2, N/2) is the plane point nearest to the centre; a negative step mirrors the grid; every node
// lies on the plane; dead cells are exactly those with a corner outside the mesh.
TEST(KxGridPlaneSliceExtract, GridGeometryAndDeadCellsOnEveryKind) {
  Worlds worlds;
  for (const auto& world : worlds.all()) {
    SCOPED_TRACE(world.name);
    const KbVec3d c = (world.lo + world.hi) * 0.5;
    const double diagonal = (world.hi - world.lo).length();
    const double s = diagonal / 20.5;  // N = 22, no node near a face of the box
    auto slicer = world.make(false);
    const Result& m = slicer->slice(KbVec3d(0, 0, 2), c.z + 0.01, s);
    const std::size_t n = m.getNumCellsI();
    ASSERT_EQ(n, 22u);
    ASSERT_EQ(m.getNumCellsJ(), 22u);
    ASSERT_EQ(slicer->nodeCells().size(), 23u * 23u);
    bool anyDead = false, anyLive = false;
    for (std::size_t j = 0; j <= n; ++j) {
      for (std::size_t i = 0; i <= n; ++i) {
        const KbVec3d p = pointOf(m, i, j);
        EXPECT_NEAR(p.x, c.x - 11 * s + double(i) * s, 1e-12);
        EXPECT_NEAR(p.y, c.y - 11 * s + double(j) * s, 1e-12);
        EXPECT_EQ(p.z, c.z + 0.01);
        EXPECT_EQ(slicer->nodeCells()[i + 23 * j] != UNDEFINED_ID, inBox(p, world.lo, world.hi))
            << i << "," << j;
      }
    }
    for (std::size_t j = 0; j < n; ++j) {
      for (std::size_t i = 0; i < n; ++i) {
        const bool dead = !inBox(pointOf(m, i, j), world.lo, world.hi) ||
                          !inBox(pointOf(m, i + 1, j), world.lo, world.hi) ||
                          !inBox(pointOf(m, i, j + 1), world.lo, world.hi) ||
                          !inBox(pointOf(m, i + 1, j + 1), world.lo, world.hi);
        EXPECT_EQ(m.isDead(i, j), dead) << i << "," << j;
        anyDead = anyDead || dead;
        anyLive = anyLive || !dead;
      }
    }
    EXPECT_TRUE(anyDead && anyLive);
    EXPECT_TRUE(m.getTopology().hasDeadCells());

    // A tilted plane: every node on it, the middle node at the nearest point to the centre.
    const KbVec3d normal(1, 2, -0.5);
    const KbVec3d unit = normal / normal.length();
    const double d = 0.3;
    std::vector<KbVec3d> positive;
    const Result& t = slicer->slice(normal, d, s);
    for (std::size_t j = 0; j <= n; ++j)
      for (std::size_t i = 0; i <= n; ++i) {
        EXPECT_NEAR(unit.dot(pointOf(t, i, j)), d, 1e-12);
        positive.push_back(pointOf(t, i, j));
      }
    // Across the slanted edges of the section a cell may have three corners inside and one out.
    const std::vector<std::size_t>& cells = slicer->nodeCells();
    std::size_t cornerOut = 0;
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t i = 0; i < n; ++i) {
        const std::size_t k = i + (n + 1) * j;
        const int out = int(cells[k] == UNDEFINED_ID) + int(cells[k + 1] == UNDEFINED_ID) +
                        int(cells[k + n + 1] == UNDEFINED_ID) +
                        int(cells[k + n + 2] == UNDEFINED_ID);
        EXPECT_EQ(t.isDead(i, j), out != 0) << i << "," << j;
        cornerOut += out == 1 ? 1 : 0;
      }
    EXPECT_GT(cornerOut, 0u);
    const KbVec3d p = c + unit * (d - unit.dot(c));
    EXPECT_NEAR((pointOf(t, n / 2, n / 2) - p).length(), 0.0, 1e-12);
    const Result& mirrored = slicer->slice(normal, d, -s);
    for (std::size_t j = 0; j <= n; ++j)
      for (std::size_t i = 0; i <= n; ++i)
        EXPECT_NEAR((pointOf(mirrored, n - i, n - j) - positive[i + (n + 1) * j]).length(), 0.0,
                    1e-12);

    // A filter refusing every cell, a NaN distance, NaN and infinite normals: every cell dead.
    struct Dead {
      KbVec3d n;
      double d;
      bool refuse;
    };
    for (const Dead& dc :
         {Dead{normal, d, true}, Dead{normal, kNaN, false}, Dead{KbVec3d(kNaN, 0, 1), d, false},
          Dead{KbVec3d(kInf, 0, 0), d, false}}) {
      const Result& all = slicer->slice(dc.n, dc.d, s, dc.refuse);
      EXPECT_EQ(&all, &m);
      ASSERT_EQ(all.getNumCellsI(), n);
      for (std::size_t j = 0; j < n; ++j)
        for (std::size_t i = 0; i < n; ++i) ASSERT_TRUE(all.isDead(i, j)) << dc.n << " " << dc.d;
    }
  }
}

TEST(KxGridPlaneSliceExtract, ZeroNormalAndZeroExtentBox) {
  Worlds worlds;
  auto slicer = worlds.all()[0].make(false);
  const Result& m = slicer->slice(KbVec3d(0, 0, 0), 5.0, 0.1);
  const std::size_t n = m.getNumCellsI();
  for (std::size_t j = 0; j <= n; ++j)
    for (std::size_t i = 0; i <= n; ++i)
      EXPECT_EQ(pointOf(m, i, j), pointOf(m, i, 0));  // W = 0: every row on the first
  EXPECT_NEAR((pointOf(m, n / 2, 0) - KbVec3d(0.5, 0.5, 0.5)).length(), 0.0, 1e-12);
  EXPECT_NEAR(pointOf(m, n / 2 + 1, 0).x - pointOf(m, n / 2, 0).x, 0.1, 1e-12);

  // One node only: N = 2, the 3 x 3 nodes at P + (i - 1) Us + (j - 1) Ws.
  app::HexMesh point;
  point.geometry.coords = {KbVec3d(1, 2, 3)};
  std::unique_ptr<KiGridPlaneSliceExtractUnstructured> x(
      KiGridPlaneSliceExtractUnstructured::getNewInstance(point, true));
  const Result& g = full(x->extractGridPlaneSlice(KbVec3d(0, 0, 1), 4.0, 0.25));
  ASSERT_EQ(g.getNumCellsI(), 2u);
  for (std::size_t j = 0; j <= 2; ++j)
    for (std::size_t i = 0; i <= 2; ++i) {
      EXPECT_EQ(pointOf(g, i, j),
                KbVec3d(1 + 0.25 * (double(i) - 1), 2 + 0.25 * (double(j) - 1), 4));
      EXPECT_TRUE(i == 2 || j == 2 || g.isDead(i, j));
    }
}

TEST(KxGridPlaneSliceExtract, ChangeDetectionAndCallbacks) {
  auto mesh = app::makeHexMesh(3);
  app::CellFilter filter([](std::size_t) { return true; });
  std::unique_ptr<KiGridPlaneSliceExtractUnstructured> x(
      KiGridPlaneSliceExtractUnstructured::getNewInstance(*mesh));
  Recorder rec;
  x->setExtractorCallback(&rec);
  const std::vector<Recorder::Call> rebuild = {{true, true, true, false},
                                               {false, true, true, false}};
  const KbVec3d n(0, 1, 1);
  const KeXSurfaceMeshCurvilinear* first = &x->extractGridPlaneSlice(n, 0.5, 0.1, &filter);
  EXPECT_EQ(rec.take(), rebuild);
  const std::size_t stamp = first->getTopology().getTimeStamp();
  struct Step {
    const char* what;
    std::function<const KeXSurfaceMeshCurvilinear&()> call;
    bool rebuilds;
  };
  const std::vector<Step> steps = {
      {"same call", [&]() -> const auto& {return x->extractGridPlaneSlice(n, 0.5, 0.1, &filter);
}
, false
}  // namespace
, {"doubled normal",
   [&]() -> const auto& {return x->extractGridPlaneSlice(n * 2.0, 0.5, 0.1, &filter);
}  // namespace test_kx_grid_plane_slice_extract
, false
}
, {"negated normal", [&]() -> const auto& {return x->extractGridPlaneSlice(-n, 0.5, 0.1, &filter);
}
, true
}
, {"back", [&]() -> const auto& {return x->extractGridPlaneSlice(n, 0.5, 0.1, &filter);
}
, true
}
, {"distance", [&]() -> const auto& {return x->extractGridPlaneSlice(n, 0.6, 0.1, &filter);
}
, true
}
, {"step", [&]() -> const auto& {return x->extractGridPlaneSlice(n, 0.6, 0.2, &filter);
}
, true
}
, {"filter stamp", [&]() -> const auto& {filter.touch();
return x->extractGridPlaneSlice(n, 0.6, 0.2, &filter);
}
, true
}
, {"no filter", [&]() -> const auto& {return x->extractGridPlaneSlice(n, 0.6, 0.2);
}
, true
}
, {"geometry stamp", [&]() -> const auto& {mesh->geometry.touch();
return x->extractGridPlaneSlice(n, 0.6, 0.2);
}
, true
}
, {"topology stamp", [&]() -> const auto& {mesh->topology.setDead({});
return x->extractGridPlaneSlice(n, 0.6, 0.2);
}
, true
}
, {"unchanged", [&]() -> const auto& {return x->extractGridPlaneSlice(n, 0.6, 0.2);
}
, false
}
, {"zero normal", [&]() -> const auto& {return x->extractGridPlaneSlice(KbVec3d(0, 0, 0), 0.6, 0.2);
}
, true
}
, {"zero normal again",
   [&]() -> const auto& {return x->extractGridPlaneSlice(KbVec3d(0, 0, 0), 0.6, 0.2);
}
, true
}
, {"after zero normal", [&]() -> const auto& {return x->extractGridPlaneSlice(n, 0.6, 0.2);
}
, true
}
,
}
;
std::size_t lastStamp = stamp;
for (const Step& s : steps) {
  SCOPED_TRACE(s.what);
  const Result& m = full(s.call());
  EXPECT_EQ(&m, first);
  EXPECT_EQ(&m, &x->getExtract());
  EXPECT_EQ(rec.take(), s.rebuilds ? rebuild : std::vector<Recorder::Call>{});
  EXPECT_EQ(m.getTopology().getTimeStamp() != lastStamp, s.rebuilds);
  lastStamp = m.getTopology().getTimeStamp();
}
}

// A rebuild that throws while sampling closes its callback pair and forgets the record: the last
// good request, asked again, is rebuilt rather than answered with the emptied result.
TEST(KxGridPlaneSliceExtract, SamplingThrowClosesCallbacksAndForgetsTheRecord) {
  auto mesh = app::makeHexMesh(3);
  bool fail = false;
  int accepted = 0;
  // Past the 27 cells a single query may try, so only the sampling throws.
  app::CellFilter filter([&](std::size_t) {
    if (fail && ++accepted > 30) throw std::runtime_error("filter");
    return true;
  });
  std::unique_ptr<KiGridPlaneSliceExtractUnstructured> x(
      KiGridPlaneSliceExtractUnstructured::getNewInstance(*mesh, false));
  Recorder rec;
  x->setExtractorCallback(&rec);
  const KbVec3d n(0, 0, 1);
  const std::size_t cells = full(x->extractGridPlaneSlice(n, 0.5, 0.1, &filter)).getNumCellsI();
  ASSERT_GT(cells, 0u);
  rec.take();
  fail = true;
  EXPECT_THROW(x->extractGridPlaneSlice(n, 0.6, 0.1, &filter), std::runtime_error);
  EXPECT_EQ(rec.take(), app::callPair(true, true, false));
  fail = false;
  const Result& m = full(x->extractGridPlaneSlice(n, 0.5, 0.1, &filter));
  EXPECT_EQ(rec.take(), app::callPair(true, true, false));
  EXPECT_EQ(m.getNumCellsI(), cells);
  EXPECT_EQ(dynamic_cast<const KxGridPlaneSliceExtract<KxPointProbeVolumeUnstructured>&>(*x)
                .getNodeCells()
                .size(),
            (cells + 1) * (cells + 1));
}

// Bad steps on every interface throw before anything changes; a throwing getMin passes through
// and the next call rebuilds.
TEST(KxGridPlaneSliceExtract, BadInputLeavesEverythingUntouched) {
  Worlds worlds;
  for (const auto& world : worlds.all()) {
    SCOPED_TRACE(world.name);
    for (bool parallel : {false, true}) {
      auto slicer = world.make(parallel);
      Recorder rec;
      slicer->base().setExtractorCallback(&rec);
      const Result& m = slicer->slice(KbVec3d(0, 0, 1), 0.5, 0.2);
      slicer->linear();
      rec.take();
      const std::size_t stamp = m.getTopology().getTimeStamp();
      const std::size_t points = m.getGeometry().getTimeStamp();
      const std::vector<std::size_t> cells = slicer->nodeCells();
      for (double step : {0.0, kNaN, kInf, -kInf, 1e-300, 1e-12}) {
        EXPECT_THROW(slicer->slice(KbVec3d(0, 0, 1), 0.5, step), std::invalid_argument) << step;
        EXPECT_TRUE(rec.take().empty());
        EXPECT_EQ(m.getTopology().getTimeStamp(), stamp);
        EXPECT_EQ(m.getGeometry().getTimeStamp(), points);
        EXPECT_EQ(slicer->nodeCells(), cells);
      }
      // The record is unchanged: the last good call is still cached.
      EXPECT_EQ(&slicer->slice(KbVec3d(0, 0, 1), 0.5, 0.2), &m);
      EXPECT_TRUE(rec.take().empty());
      EXPECT_EQ(slicer->linear().getSizeI(), m.getNumCellsI() + 1);
    }
  }

  // A geometry without a box.
  Box box;
  probefix::AxesRectilinear noBox;
  noBox.x = box.axes.x;
  noBox.y = box.axes.y;
  noBox.z = box.axes.z;
  app::RectilinearMesh mesh(noBox, box.topology);
  std::unique_ptr<KiGridPlaneSliceExtractIjk> x(KiGridPlaneSliceExtractIjk::getNewInstance(mesh));
  EXPECT_THROW(x->extractGridPlaneSlice(KbVec3d(0, 0, 1), 1, 0.1), KiAbstractMethodError);
  EXPECT_EQ(full(x->getExtract()).getNumCellsI(), 0u);

  // getMin throwing once: passes through, the next call rebuilds.
  probetest::Geometry geometry;
  geometry.coords = app::makeTetMesh(1)->geometry.coords;
  auto cellsOf = app::makeTetMesh(1);
  stubs::VolumeMesh throwing(geometry, cellsOf->topology);
  std::unique_ptr<KiGridPlaneSliceExtractUnstructured> t(
      KiGridPlaneSliceExtractUnstructured::getNewInstance(throwing));
  geometry.throwOnMin = true;  // after the probe built its octree
  EXPECT_THROW(t->extractGridPlaneSlice(KbVec3d(0, 0, 1), 0.5, 0.1), std::runtime_error);
  geometry.throwOnMin = false;
  Recorder rec;
  t->setExtractorCallback(&rec);
  EXPECT_EQ(full(t->extractGridPlaneSlice(KbVec3d(0, 0, 1), 0.5, 0.1)).getNumCellsI(), 18u);
  EXPECT_EQ(rec.take().size(), 2u);
}

// Counts the probes it creates.
struct CountingExtractor : KxGridPlaneSliceExtractUnstructured {
  using KxGridPlaneSliceExtractUnstructured::KxGridPlaneSliceExtractUnstructured;
  mutable std::atomic<int> made{0};
  KxPointProbeVolumeUnstructured* createProbe() const override {
    ++made;
    return KxGridPlaneSliceExtractUnstructured::createProbe();
  }
};

// A large parallel grid: a first slice makes no chunk probe and no octree; the next one, at the
// same stamps, several chunk probes, all on the one octree of the mesh, built with the slice's box
// (the slice is the only reader of getMin); forced serial, one chunk probe.
TEST(KxGridPlaneSliceExtract, ChunkProbesShareOneOctree) {
  auto mesh = probetest::makeLatticeMesh(6, true, 0.05);
  for (bool forceSerial : {false, true}) {
    CountingExtractor x(*mesh, true);
    const int builds = mesh->geometry.minCalls.load();
    KxParallel::setForceSerial(forceSerial);
    const Result& m = full(x.extractGridPlaneSlice(KbVec3d(0.2, 0.1, 1), 0.5, 0.01, nullptr));
    EXPECT_EQ(x.made.load(), 0);
    EXPECT_EQ(x.getProbe().getOctree(), nullptr);
    const std::vector<std::size_t> first = x.getNodeCells();
    full(x.extractGridPlaneSlice(KbVec3d(0.2, 0.1, 1), 0.51, 0.01, nullptr));
    full(x.extractGridPlaneSlice(KbVec3d(0.2, 0.1, 1), 0.5, 0.01, nullptr));
    KxParallel::clearForceSerial();
    EXPECT_NE(x.getProbe().getOctree(), nullptr);
    EXPECT_EQ(x.getNodeCells(), first);
    EXPECT_EQ(m.getNumCellsI(), 174u);
    EXPECT_EQ(mesh->geometry.minCalls.load(), builds + 1);
    if (forceSerial) {
      EXPECT_EQ(x.made.load(), 2);
    } else {
      EXPECT_GT(x.made.load(), 2);
    }
  }
}

// After the mesh moved, a kept extractor's rebuild asks the geometry's box once: the octree,
// rebuilt for that stamp, takes the slice's box, and equals (box, bit for bit) with the slice
// (points, node cells) those of a new extractor on a mesh made where the first one moved to, whose
// second slice (the first builds no octree) builds the octree with its box.
TEST(KxGridPlaneSliceExtract, OctreeRebuiltAfterAMoveTakesTheSlicesBox) {
  const auto move = [](probetest::Mesh& m) {
    for (KbVec3d& p : m.geometry.coords) p = KbVec3d(1.3 * p.x - 0.1, 0.9 * p.y, 1.1 * p.z + 0.2);
  };
  const KbVec3d normal(0.2, 0.1, 1);
  for (bool parallel : {false, true}) {
    SCOPED_TRACE(parallel ? "parallel" : "serial");
    auto mesh = probetest::makeLatticeMesh(6, true, 0.05);
    auto moved = probetest::makeLatticeMesh(6, true, 0.05);
    move(*moved);
    KxGridPlaneSliceExtractUnstructured kept(*mesh, parallel);
    kept.extractGridPlaneSlice(normal, 0.4, 0.02, nullptr);
    kept.extractGridPlaneSlice(normal, 0.5, 0.02, nullptr);
    ASSERT_NE(kept.getProbe().getOctree(), nullptr);
    move(*mesh);
    mesh->geometry.touch();
    const int calls = mesh->geometry.minCalls.load();
    const Result& a = full(kept.extractGridPlaneSlice(normal, 0.5, 0.02, nullptr));
    EXPECT_EQ(mesh->geometry.minCalls.load(), calls + 1);
    KxGridPlaneSliceExtractUnstructured fresh(*moved, parallel);
    fresh.extractGridPlaneSlice(normal, 0.4, 0.02, nullptr);
    EXPECT_EQ(fresh.getProbe().getOctree(), nullptr);
    const Result& b = full(fresh.extractGridPlaneSlice(normal, 0.5, 0.02, nullptr));
    EXPECT_EQ(moved->geometry.minCalls.load(), 1);
    const KxBox3d& boxA = kept.getProbe().getOctree()->getBox();
    const KxBox3d& boxB = fresh.getProbe().getOctree()->getBox();
    EXPECT_EQ(std::memcmp(boxA.v, boxB.v, sizeof boxA.v), 0);
    ASSERT_EQ(a.getNumCellsI(), b.getNumCellsI());
    EXPECT_EQ(kept.getNodeCells(), fresh.getNodeCells());
    std::size_t found = 0;
    for (std::size_t cell : kept.getNodeCells()) found += cell != UNDEFINED_ID ? 1 : 0;
    EXPECT_GT(found, 0u);
    const std::size_t n = a.getNumCellsI() + 1;
    for (std::size_t j = 0; j < n; ++j) {
      for (std::size_t i = 0; i < n; ++i) {
        const KbVec3d p = a.getGeometry().getCoord(i, j), q = b.getGeometry().getCoord(i, j);
        ASSERT_EQ(std::memcmp(&p, &q, sizeof p), 0) << i << "," << j;
      }
    }
  }
}

}  // namespace

}  // namespace test_kx_grid_plane_slice_extract
