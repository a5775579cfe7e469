// Grid-plane slices of every volume mesh kind: grid geometry, dead cells, change detection,
// resampled data sets, bindings, bad input, serial against parallel.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "../surface/CellExtractTestSupport.h"
#include "BlockMesh.h"
#include "ProbeFixtures.h"
#include "ProbeTestMeshes.h"
#include "UnitCubeMesh.h"
#include "framework/KxParallel.h"
#include "gridlux/Gridlux.h"
#include "probe/KxGridPlaneSliceExtractLeaves.h"

namespace test_kx_grid_plane_slice_extract {

namespace {

using celltest::Recorder;
using probefix::kInf;
using probefix::kNaN;
using probefix::linearField;
using probefix::linearVec3;
using Result = KeXtractedSurfaceMeshCurvilinear;

// The result with its data-set and topology accessors.
const Result& full(const KeXSurfaceMeshCurvilinear& m) { return dynamic_cast<const Result&>(m); }

// A set by id of a function of the id, with a name and a stamp of its own.
template <typename T>
struct SetI : probefix::FieldI<T> {
  std::string name = "f";
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  SetI(std::function<T(std::size_t)> g, KiDataSet::DataBinding b)
      : probefix::FieldI<T>(std::move(g), b) {}
  std::size_t getTimeStamp() const override { return stamp; }
  std::string getName() const override { return name; }
};
template <typename T>
struct SetIjk : probefix::FieldIjk<T> {
  std::string name = "f";
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  SetIjk(std::function<T(std::size_t, std::size_t, std::size_t)> g, KiDataSet::DataBinding b)
      : probefix::FieldIjk<T>(std::move(g), b) {}
  std::size_t getTimeStamp() const override { return stamp; }
  std::string getName() const override { return name; }
};

struct RefuseAllI : KiCellFilterI {
  bool acceptCell(std::size_t) const override { return false; }
  std::size_t getTimeStamp() const override { return 7; }
};

// Rectilinear axes that also report their box.
struct BoxAxes : app::AxesRectilinear {
  BoxAxes() { withBox = true; }
};

using Box = probefix::StructuredBox<BoxAxes>;

using Lattice = app::HalfStepBlock;

// One extractor behind a common face for the tables below.
struct Slicer {
  virtual ~Slicer() = default;
  virtual const Result& slice(const KbVec3d& n, double d, double s, bool refuseAll = false) = 0;
  // The linear field, resampled.
  virtual const KeXDataSetIj<double>& linear() = 0;
  virtual const Result& extract() const = 0;
  virtual const std::vector<std::size_t>& nodeCells() const = 0;
  virtual KiBaseExtractor& base() = 0;
};

template <typename Interface, typename Probe, typename Filter, typename RefuseAll, typename Set>
struct SlicerOf : Slicer {
  std::unique_ptr<Interface> x;
  Set set;
  RefuseAll refuse;
  SlicerOf(Interface* e, Set s) : x(e), set(std::move(s)) {}
  const Result& slice(const KbVec3d& n, double d, double s, bool refuseAll) override {
    return full(
        x->extractGridPlaneSlice(n, d, s, refuseAll ? &refuse : static_cast<Filter*>(nullptr)));
  }
  const KeXDataSetIj<double>& linear() override { return x->extractScalarSet(set); }
  const Result& extract() const override { return full(x->getExtract()); }
  const std::vector<std::size_t>& nodeCells() const override {
    return dynamic_cast<const KxGridPlaneSliceExtract<Probe>&>(*x).getNodeCells();
  }
  KiBaseExtractor& base() override { return *x; }
};

struct NoneIjk : KiCellFilterIjk {
  bool acceptCell(std::size_t, std::size_t, std::size_t) const override { return false; }
  std::size_t getTimeStamp() const override { return 7; }
};

// Every mesh kind: the meshes, their box and a maker of slicers.
struct Worlds {
  std::unique_ptr<app::HexMesh> hex = app::makeHexMesh(4);
  std::unique_ptr<app::TetMesh> tet = app::makeTetMesh(3);
  Box box;
  Lattice lattice;

  struct World {
    std::string name;
    KbVec3d lo, hi;
    std::function<std::unique_ptr<Slicer>(bool)> make;
  };

  std::vector<World> all() {
    using U = SlicerOf<KiGridPlaneSliceExtractUnstructured, KxPointProbeVolumeUnstructured,
                       KiCellFilterI, RefuseAllI, SetI<double>>;
    using S = SlicerOf<KiGridPlaneSliceExtractIjk, KxPointProbeIjk, KiCellFilterIjk, NoneIjk,
                       SetIjk<double>>;
    using UI = SlicerOf<KiGridPlaneSliceExtractUnstructuredIjk, KxPointProbeVolumeUnstructuredIjk,
                        KiCellFilterIjk, NoneIjk, SetI<double>>;
    using HI = SlicerOf<KiGridPlaneSliceExtractUnstructuredIjk, KxPointProbeVolumeHexahedronIjk,
                        KiCellFilterIjk, NoneIjk, SetI<double>>;
    const auto byId = [](const KiGeometryI& g) {
      return SetI<double>([&g](std::size_t id) { return linearField(g.getCoord(id)); },
                          KiDataSet::PER_NODE);
    };
    const auto byIjk = SetIjk<double>(
        [this](std::size_t i, std::size_t j, std::size_t k) {
          return linearField(box.curvilinearGeometry.getCoord(i, j, k));
        },
        KiDataSet::PER_NODE);
    const KbVec3d bo(0, -1, 0), bm(2, 1, 4), lo(0, 0, 0);
    return {
        {"hex", lo, KbVec3d(1, 1, 1),
         [=](bool p) {
           return std::make_unique<U>(KiGridPlaneSliceExtractUnstructured::getNewInstance(*hex, p),
                                      byId(hex->geometry));
         }},
        {"tet", lo, KbVec3d(1, 1, 1),
         [=](bool p) {
           return std::make_unique<U>(KiGridPlaneSliceExtractUnstructured::getNewInstance(*tet, p),
                                      byId(tet->geometry));
         }},
        {"regular", bo, bm,
         [=](bool p) {
           return std::make_unique<S>(KiGridPlaneSliceExtractIjk::getNewInstance(box.regular, p),
                                      byIjk);
         }},
        {"rectilinear", bo, bm,
         [=](bool p) {
           return std::make_unique<S>(
               KiGridPlaneSliceExtractIjk::getNewInstance(box.rectilinear, p), byIjk);
         }},
        {"curvilinear", bo, bm,
         [=](bool p) {
           return std::make_unique<S>(
               KiGridPlaneSliceExtractIjk::getNewInstance(box.curvilinear, p), byIjk);
         }},
        {"unstructuredIjk", lo, KbVec3d(1.5, 1, 2.5),
         [=](bool p) {
           return std::make_unique<UI>(
               KiGridPlaneSliceExtractUnstructuredIjk::getNewInstance(lattice.unstructuredIjk, p),
               byId(lattice.lattice));
         }},
        {"hexahedronIjk", lo, KbVec3d(1.5, 1, 2.5),
         [=](bool p) {
           return std::make_unique<HI>(
               KiGridPlaneSliceExtractUnstructuredIjk::getNewInstance(lattice.hexahedronIjk, p),
               byId(lattice.lattice));
         }},
    };
  }
};

KbVec3d pointOf(const KeXSurfaceMeshCurvilinear& m, std::size_t i, std::size_t j) {
  return m.getGeometry().getCoord(i, j);
}

bool inBox(const KbVec3d& p, const KbVec3d& lo, const KbVec3d& hi) {
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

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

// Serial and parallel samplings give identical grids, node cells and values, also forced
// serial; a linear PER_NODE field is reproduced at every node with a cell, 0 elsewhere.
TEST(KxGridPlaneSliceExtract, LinearFieldsExactAndSerialEqualsParallel) {
  Worlds worlds;
  for (const auto& world : worlds.all()) {
    SCOPED_TRACE(world.name);
    const double s = (world.hi - world.lo).length() / 60.3;
    const KbVec3d normal(1, 1, 1);
    const double d = ((world.lo + world.hi) * 0.5).dot(normal / normal.length()) + 0.05;
    auto serial = world.make(false);
    const Result& a = serial->slice(normal, d, s);
    const KeXDataSetIj<double>& fa = serial->linear();
    const std::size_t n = a.getNumCellsI();
    ASSERT_EQ(fa.getSizeI(), n + 1);
    ASSERT_EQ(fa.getSizeJ(), n + 1);
    std::size_t found = 0;
    for (std::size_t j = 0; j <= n; ++j)
      for (std::size_t i = 0; i <= n; ++i) {
        const bool has = serial->nodeCells()[i + (n + 1) * j] != UNDEFINED_ID;
        found += has ? 1 : 0;
        EXPECT_NEAR(fa.get(i, j), has ? linearField(pointOf(a, i, j)) : 0.0, 1e-12);
      }
    EXPECT_GT(found, (n + 1) * (n + 1) / 10);
    for (bool forceSerial : {false, true}) {
      KxParallel::setForceSerial(forceSerial);
      auto parallel = world.make(true);
      const Result& b = parallel->slice(normal, d, s);
      const KeXDataSetIj<double>& fb = parallel->linear();
      KxParallel::clearForceSerial();
      ASSERT_EQ(b.getNumCellsI(), n);
      EXPECT_EQ(parallel->nodeCells(), serial->nodeCells());
      for (std::size_t j = 0; j <= n; ++j)
        for (std::size_t i = 0; i <= n; ++i) {
          const KbVec3d p = pointOf(a, i, j), q = pointOf(b, i, j);
          ASSERT_EQ(std::memcmp(&p, &q, sizeof p), 0) << i << "," << j;
          const double u = fa.get(i, j), v = fb.get(i, j);
          ASSERT_EQ(std::memcmp(&u, &v, sizeof u), 0) << i << "," << j;
          if (i < n && j < n) {
            ASSERT_EQ(a.isDead(i, j), b.isDead(i, j));
          }
        }
    }
  }
}

// The unstructured kinds weigh their sets with the weights kept by the sampling: every value must
// be, bit for bit, what a per-node look-up then interpolation by a point probe gives, with nodes
// on shared faces, edges and mesh nodes, a filter, either binding, serial and parallel; after the
// mesh moved (no new slice), what a relocation from the kept cell gives.
TEST(KxGridPlaneSliceExtract, KeptWeightsEqualPerNodeLookUps) {
  std::unique_ptr<app::HexMesh> hex = app::makeHexMesh(4);
  std::unique_ptr<app::TetMesh> tet = app::makeTetMesh(3);
  struct Case {
    std::string name;
    app::Geometry* geometry;
    const KiVolumeMeshUnstructured* mesh;
    KbVec3d normal;
    double distance, step;
  };
  // Step 1/16 from the origin -0.375 puts grid nodes on every mesh node of the plane z = 0.5.
  const std::vector<Case> cases = {
      {"hex on faces", &hex->geometry, hex.get(), KbVec3d(0, 0, 1), 0.5, 0.0625},
      {"hex tilted", &hex->geometry, hex.get(), KbVec3d(1, 2, 3), 0.9, 0.03},
      {"tet on faces", &tet->geometry, tet.get(), KbVec3d(0, 0, 1), 0.5, 0.0625},
      {"tet tilted", &tet->geometry, tet.get(), KbVec3d(-1, 1, 2), 0.4, 0.03}};
  for (const Case& c : cases) {
    for (bool parallel : {false, true}) {
      SCOPED_TRACE(c.name + (parallel ? " parallel" : " serial"));
      const app::Geometry& g = *c.geometry;
      SetI<double> f([&g](std::size_t id) { return std::sin(3.0 * g.getCoord(id).length()); },
                     KiDataSet::PER_NODE);
      SetI<KbVec3d> v([&g](std::size_t id) { return g.getCoord(id) * 0.7; }, KiDataSet::PER_NODE);
      v.name = "v";
      SetI<double> perCell([](std::size_t id) { return double(id) + 0.25; }, KiDataSet::PER_CELL);
      perCell.name = "cells";
      app::CellFilter filter([](std::size_t id) { return id % 5 != 3; });
      std::unique_ptr<KiGridPlaneSliceExtractUnstructured> x(
          KiGridPlaneSliceExtractUnstructured::getNewInstance(*c.mesh, parallel));
      const Result& m = full(x->extractGridPlaneSlice(c.normal, c.distance, c.step, &filter));
      const auto& cells =
          dynamic_cast<const KxGridPlaneSliceExtract<KxPointProbeVolumeUnstructured>&>(*x)
              .getNodeCells();
      const KeXDataSetIj<double>& fs = x->extractScalarSet(f);
      const KeXDataSetIj<KbVec3d>& vs = x->extractVec3Set(v);
      const KeXDataSetIj<double>& cs = x->extractScalarSet(perCell);
      KxPointProbeVolumeUnstructured probe(*c.mesh);
      const std::size_t n = m.getNumCellsI();
      std::size_t found = 0;
      for (std::size_t j = 0; j <= n; ++j)
        for (std::size_t i = 0; i <= n; ++i) {
          const bool has = probe.probe(pointOf(m, i, j), &filter);
          ASSERT_EQ(cells[i + (n + 1) * j], probe.getCellId()) << i << "," << j;
          found += has ? 1 : 0;
          const double a = fs.get(i, j), b = interpolateScalar(probe, f);
          const double p = cs.get(i, j), q = interpolateScalar(probe, perCell);
          const KbVec3d va = vs.get(i, j), vb = interpolateVec3(probe, v);
          ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << i << "," << j;
          ASSERT_EQ(std::memcmp(&p, &q, sizeof p), 0) << i << "," << j;
          ASSERT_EQ(std::memcmp(&va, &vb, sizeof va), 0) << i << "," << j;
        }
      EXPECT_GT(found, (n + 1) * (n + 1) / 10);

      // The mesh moves under the kept grid: its nodes are located again from their cells.
      const std::vector<KbVec3d> before = c.geometry->coords;
      for (KbVec3d& p : c.geometry->coords) p = KbVec3d(p.x * 1.01, p.y, p.z + 0.001 * p.x);
      c.geometry->touch();
      f.stamp = KxTimeStamp::getTimeStamp();
      const KeXDataSetIj<double>& moved = x->extractScalarSet(f);
      for (std::size_t j = 0; j <= n; ++j)
        for (std::size_t i = 0; i <= n; ++i) {
          const std::size_t cell = cells[i + (n + 1) * j];
          if (cell == UNDEFINED_ID) continue;
          const double a = moved.get(i, j);
          const double b = probe.probeFromCell(pointOf(m, i, j), cell, nullptr)
                               ? interpolateScalar(probe, f)
                               : 0.0;
          ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << i << "," << j;
        }
      c.geometry->coords = before;
      c.geometry->touch();
    }
  }
}

// Names the probe type of a grid-plane extractor.
template <typename Probe>
struct ProbeTag {
  using type = Probe;
};

// Every value of a data-set pass on a sliced ijk extractor against the pass before the weights were
// kept: a probe's relocation from the node's cell, then its interpolation. The sets: PER_NODE
// scalar and vector (by id or by (i, j, k), nodeScalar and nodeVec3) and PER_CELL scalar and
// vector by (i, j, k), refilled (new stamps) at every call. The scalar node set's values go to
// out, node by node.
template <typename Extractor, typename Probe, typename NodeScalar, typename NodeVec3>
void expectRelocatedValues(Extractor& x, Probe& probe, const std::vector<std::size_t>& cells,
                           NodeScalar& nodeScalar, NodeVec3& nodeVec3, std::vector<double>& out) {
  SetIjk<double> cellScalar([](std::size_t i, std::size_t j,
                               std::size_t k) { return double(i + 10 * j + 100 * k) + 0.25; },
                            KiDataSet::PER_CELL);
  SetIjk<KbVec3d> cellVec3(
      [](std::size_t i, std::size_t j, std::size_t k) { return KbVec3d(-0.5 * i, j, 0.125 * k); },
      KiDataSet::PER_CELL);
  cellScalar.name = "cs";
  cellVec3.name = "cv";
  nodeScalar.stamp = nodeVec3.stamp = KxTimeStamp::getTimeStamp();
  const KeXDataSetIj<double>& ns = x.extractScalarSet(nodeScalar);
  const KeXDataSetIj<KbVec3d>& nv = x.extractVec3Set(nodeVec3);
  const KeXDataSetIj<double>& cs = x.extractScalarSet(cellScalar);
  const KeXDataSetIj<KbVec3d>& cv = x.extractVec3Set(cellVec3);
  const Result& m = full(x.getExtract());
  const std::size_t n = m.getNumCellsI();
  ASSERT_EQ(cells.size(), (n + 1) * (n + 1));
  out.clear();
  for (std::size_t j = 0; j <= n; ++j)
    for (std::size_t i = 0; i <= n; ++i) {
      out.push_back(ns.get(i, j));
      const std::size_t cell = cells[i + (n + 1) * j];
      if (cell == UNDEFINED_ID) {
        ASSERT_EQ(ns.get(i, j), 0.0);
        ASSERT_EQ(cs.get(i, j), 0.0);
        continue;
      }
      const bool found = probe.probeFromCellIndex(pointOf(m, i, j), cell, nullptr);
      const double a[] = {ns.get(i, j), cs.get(i, j)};
      const double b[] = {found ? interpolateScalar(probe, nodeScalar) : 0.0,
                          found ? interpolateScalar(probe, cellScalar) : 0.0};
      const KbVec3d va[] = {nv.get(i, j), cv.get(i, j)};
      const KbVec3d vb[] = {found ? interpolateVec3(probe, nodeVec3) : KbVec3d(0, 0, 0),
                            found ? interpolateVec3(probe, cellVec3) : KbVec3d(0, 0, 0)};
      ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << i << "," << j << ": " << a[0] << " " << b[0];
      ASSERT_EQ(std::memcmp(va, vb, sizeof va), 0) << i << "," << j;
    }
}

// Slices with the filter, then checks every node's cell against the probe's filtered look-up and
// every value against expectRelocatedValues; at least a tenth of the nodes are located.
template <typename SliceProbe, typename Extractor, typename Probe, typename NodeScalar,
          typename NodeVec3>
void expectSliceEqualsRelocations(Extractor& x, Probe& probe, double step,
                                  const KiCellFilterIjk& filter, NodeScalar& nodeScalar,
                                  NodeVec3& nodeVec3, std::vector<double>& out) {
  const Result& m = full(x.extractGridPlaneSlice(KbVec3d(1, 2, 3), 2.0, step, &filter));
  const std::vector<std::size_t>& cells =
      dynamic_cast<const KxGridPlaneSliceExtract<SliceProbe>&>(x).getNodeCells();
  const std::size_t n = m.getNumCellsI();
  ASSERT_EQ(cells.size(), (n + 1) * (n + 1));
  std::size_t found = 0;
  for (std::size_t j = 0; j <= n; ++j)
    for (std::size_t i = 0; i <= n; ++i) {
      probe.probe(pointOf(m, i, j), &filter);
      ASSERT_EQ(cells[i + (n + 1) * j], probe.getCellIndex()) << i << "," << j;
      found += probe.isFound() ? 1 : 0;
    }
  EXPECT_GT(found, (n + 1) * (n + 1) / 10);
  expectRelocatedValues(x, probe, cells, nodeScalar, nodeVec3, out);
}

// The uneven axes of app::BlockMeshOptions::kinds over their own box, shifted along X by shift.
struct UnevenAxesInBox : app::UnevenAxes {
  double shift = 0.0;
  UnevenAxesInBox() : app::UnevenAxes(false) {}
  double getX(std::size_t i) const override { return at(i, 0.0) + shift * double(i); }
  KbVec3d getMin() const override { return KbVec3d(-0.1, -0.1, -0.1); }
  KbVec3d getMax() const override { return KbVec3d(2.1, 2.1, 2.1); }
};

// The ijk kinds weigh their sets with the weights kept by the sampling: every value is, bit for
// bit, what the pass gave when it located every node again (a bent curvilinear grid and bent
// hexahedra, so the inversion is not trivial; a filter; either binding, scalar and vector; serial
// and parallel). After the mesh moved under the kept grid (a new stamp, no new slice) the values
// follow the moved mesh; a new slice of another grid size keeps new weights.
TEST(KxGridPlaneSliceExtract, KeptIjkWeightsEqualRelocationsFromTheCells) {
  const app::CellFilterIjk filter(
      [](std::size_t i, std::size_t j, std::size_t k) { return (i + 2 * j + 3 * k) % 5 != 2; });
  const auto byIjk = [](std::size_t i, std::size_t j, std::size_t k) {
    return std::sin(0.7 * double(i) + 1.3 * double(j)) + 0.5 * double(k * k);
  };
  const auto byId = [](std::size_t id) { return std::sin(0.37 * double(id)) + 0.01 * double(id); };
  SetIjk<double> scalarIjk(byIjk, KiDataSet::PER_NODE);
  SetIjk<KbVec3d> vec3Ijk(
      [&](std::size_t i, std::size_t j, std::size_t k) {
        return KbVec3d(byIjk(i, j, k), -double(j), byIjk(k, i, j));
      },
      KiDataSet::PER_NODE);
  SetI<double> scalarId(byId, KiDataSet::PER_NODE);
  SetI<KbVec3d> vec3Id([&](std::size_t id) { return KbVec3d(byId(id), 1.0, -byId(id + 3)); },
                       KiDataSet::PER_NODE);
  vec3Ijk.name = vec3Id.name = "v";

  // Runs one kind: its extractor, the oracle probe, and move, which moves the mesh with a new
  // stamp and returns whether its points moved.
  const auto run = [&](auto sliceProbe, auto* extractor, auto& probe, auto& nodeScalar,
                       auto& nodeVec3, const std::function<bool()>& move) {
    using SliceProbe = typename decltype(sliceProbe)::type;
    std::unique_ptr<std::remove_pointer_t<decltype(extractor)>> x(extractor);
    std::vector<double> before, after;
    expectSliceEqualsRelocations<SliceProbe>(*x, probe, 0.1, filter, nodeScalar, nodeVec3, before);
    const bool moved = move();
    const std::vector<std::size_t> cells =
        dynamic_cast<const KxGridPlaneSliceExtract<SliceProbe>&>(*x).getNodeCells();
    expectRelocatedValues(*x, probe, cells, nodeScalar, nodeVec3, after);
    EXPECT_EQ(after != before, moved);
    expectSliceEqualsRelocations<SliceProbe>(*x, probe, 0.09, filter, nodeScalar, nodeVec3, after);
  };
  for (bool parallel : {false, true}) {
    SCOPED_TRACE(parallel ? "parallel" : "serial");
    app::BlockMesh kinds(app::BlockMeshOptions::kinds(4, 3, KbVec3d(2, 2, 2), false));
    kinds.curved.max = KbVec3d(2.2, 2.2, 2);
    // Bent hexahedra: the lattice's x leans with y z, its y waves with x.
    for (std::size_t id = app::kLatticeOffset; id < kinds.lattice.coords.size(); ++id) {
      KbVec3d& p = kinds.lattice.coords[id];
      p = KbVec3d(p.x + 0.08 * p.y * p.z, p.y + 0.1 * std::sin(2.0 * p.x), p.z);
    }
    kinds.lattice.max = KbVec3d(2.4, 2.1, 1.5);
    const auto moveLattice = [&] {
      for (KbVec3d& p : kinds.lattice.coords) p = KbVec3d(p.x * 1.01, p.y, p.z + 0.02 * p.x);
      kinds.lattice.stamp = KxTimeStamp::getTimeStamp();
      return true;
    };
    using Structured = ProbeTag<KxPointProbeIjk>;
    {
      SCOPED_TRACE("regular");
      KxPointProbeVolumeRegular probe(kinds.regular);
      run(Structured(), KiGridPlaneSliceExtractIjk::getNewInstance(kinds.regular, parallel), probe,
          scalarIjk, vec3Ijk, [&] {
            kinds.box.max = KbVec3d(2.1, 1.9, 2.05);
            kinds.box.stamp = KxTimeStamp::getTimeStamp();
            return true;
          });
    }
    {
      SCOPED_TRACE("rectilinear");
      UnevenAxesInBox axes;
      app::RectilinearMesh mesh{axes, kinds.topology};
      KxPointProbeVolumeRectilinear probe(mesh);
      run(Structured(), KiGridPlaneSliceExtractIjk::getNewInstance(mesh, parallel), probe,
          scalarIjk, vec3Ijk, [&] {
            axes.shift = 0.05;
            axes.stamp = KxTimeStamp::getTimeStamp();
            return true;
          });
    }
    {
      SCOPED_TRACE("curvilinear");
      KxPointProbeVolumeCurvilinear probe(kinds.curvilinear);
      run(Structured(), KiGridPlaneSliceExtractIjk::getNewInstance(kinds.curvilinear, parallel),
          probe, scalarIjk, vec3Ijk, [&] {
            kinds.curved.f = [](std::size_t i, std::size_t j, std::size_t k) {
              const KbVec3d p = app::bentNode(i, j, k);
              return KbVec3d(p.x * 1.01, p.y + 0.03 * p.z, p.z);
            };
            kinds.curved.stamp = KxTimeStamp::getTimeStamp();
            return true;
          });
    }
    {
      SCOPED_TRACE("unstructuredIjk");
      KxPointProbeVolumeUnstructuredIjk probe(kinds.unstructuredIjk);
      run(ProbeTag<KxPointProbeVolumeUnstructuredIjk>(),
          KiGridPlaneSliceExtractUnstructuredIjk::getNewInstance(kinds.unstructuredIjk, parallel),
          probe, scalarId, vec3Id, moveLattice);
    }
    {
      SCOPED_TRACE("hexahedronIjk");
      KxPointProbeVolumeHexahedronIjk probe(kinds.hexahedronIjk);
      run(ProbeTag<KxPointProbeVolumeHexahedronIjk>(),
          KiGridPlaneSliceExtractUnstructuredIjk::getNewInstance(kinds.hexahedronIjk, parallel),
          probe, scalarId, vec3Id, moveLattice);
    }
  }
}

TEST(KxGridPlaneSliceExtract, DataSetsCachedRefilledAndShared) {
  auto mesh = app::makeTetMesh(2);
  std::unique_ptr<KiGridPlaneSliceExtractUnstructured> x(
      KiGridPlaneSliceExtractUnstructured::getNewInstance(*mesh));
  const auto& g = mesh->geometry;
  SetI<double> f([&g](std::size_t id) { return linearField(g.getCoord(id)); }, KiDataSet::PER_NODE);
  SetI<KbVec3d> v([&g](std::size_t id) { return linearVec3(g.getCoord(id)); }, KiDataSet::PER_NODE);
  v.name = "v";
  SetI<double> perCell([](std::size_t id) { return double(id) + 0.5; }, KiDataSet::PER_CELL);
  perCell.name = "cells";

  // Before any slice: empty sets, nothing read, no callback.
  Recorder rec;
  x->setExtractorCallback(&rec);
  const KeXDataSetIj<double>& early = x->extractScalarSet(f);
  EXPECT_EQ(early.getSizeI(), 0u);
  EXPECT_EQ(early.getSizeJ(), 0u);
  EXPECT_TRUE(rec.take().empty());

  const Result& m = full(x->extractGridPlaneSlice(KbVec3d(0, 1, 0), 0.4, 0.05));
  rec.take();
  const std::vector<Recorder::Call> fill = {{true, false, false, true},
                                            {false, false, false, true}};
  const KeXDataSetIj<double>& fs = x->extractScalarSet(f);
  EXPECT_EQ(&fs, &early);
  EXPECT_EQ(fs.getBinding(), KiDataSet::PER_NODE);
  EXPECT_EQ(rec.take(), fill);
  const KeXDataSetIj<KbVec3d>& vs = x->extractVec3Set(v);
  const KeXDataSetIj<double>& cs = x->extractScalarSet(perCell);
  EXPECT_EQ(cs.getBinding(), KiDataSet::PER_NODE);
  rec.take();
  const auto& cells =
      dynamic_cast<const KxGridPlaneSliceExtract<KxPointProbeVolumeUnstructured>&>(*x)
          .getNodeCells();
  const std::size_t n = m.getNumCellsI();
  for (std::size_t j = 0; j <= n; ++j)
    for (std::size_t i = 0; i <= n; ++i) {
      const std::size_t cell = cells[i + (n + 1) * j];
      const KbVec3d p = pointOf(m, i, j);
      const bool has = cell != UNDEFINED_ID;
      EXPECT_NEAR(fs.get(i, j), has ? linearField(p) : 0.0, 1e-12);
      EXPECT_NEAR((vs.get(i, j) - (has ? linearVec3(p) : KbVec3d(0, 0, 0))).length(), 0.0, 1e-12);
      EXPECT_EQ(cs.get(i, j), has ? double(cell) + 0.5 : 0.0);
    }
  EXPECT_EQ(m.getNumScalarSets(), 2u);
  EXPECT_EQ(m.getNumVec3Sets(), 1u);

  // Repeat: same set, no callback, no new stamp.
  const std::size_t stamp = fs.getTimeStamp();
  EXPECT_EQ(&x->extractScalarSet(f), &fs);
  EXPECT_EQ(fs.getTimeStamp(), stamp);
  EXPECT_TRUE(rec.take().empty());
  // A new source stamp refills on the same grid.
  f.stamp = KxTimeStamp::getTimeStamp();
  x->extractScalarSet(f);
  EXPECT_EQ(rec.take(), fill);

  // A new plane empties every set until it is asked again.
  x->extractGridPlaneSlice(KbVec3d(0, 1, 0), 0.6, 0.05);
  rec.take();
  EXPECT_EQ(fs.getSizeI(), 0u);
  EXPECT_EQ(vs.getSizeI(), 0u);
  x->extractScalarSet(f);
  EXPECT_EQ(fs.getSizeI(), n + 1);
  EXPECT_EQ(vs.getSizeI(), 0u);
  EXPECT_EQ(rec.take(), fill);

  // A second source of the same name refills the same result set.
  SetI<double> g2([](std::size_t) { return 4.0; }, KiDataSet::PER_NODE);
  EXPECT_EQ(&x->extractScalarSet(g2), &fs);
  EXPECT_EQ(m.getNumScalarSets(), 2u);
  for (std::size_t j = 0; j <= n; ++j)
    for (std::size_t i = 0; i <= n; ++i)
      EXPECT_NEAR(fs.get(i, j), cells[i + (n + 1) * j] == UNDEFINED_ID ? 0.0 : 4.0, 1e-12);
}

TEST(KxGridPlaneSliceExtract, StructuredSetsOfEitherBindingAndExplicitIjkBindings) {
  Box box;
  std::unique_ptr<KiGridPlaneSliceExtractIjk> x(
      KiGridPlaneSliceExtractIjk::getNewInstance(box.regular));
  const Result& m = full(x->extractGridPlaneSlice(KbVec3d(0, 0, 1), 1.3, 0.13));
  SetIjk<double> perCell(
      [](std::size_t i, std::size_t j, std::size_t k) { return double(i + 10 * j + 100 * k); },
      KiDataSet::PER_CELL);
  const KeXDataSetIj<double>& c = x->extractScalarSet(perCell);
  for (std::size_t j = 0; j <= m.getNumCellsJ(); ++j)
    for (std::size_t i = 0; i <= m.getNumCellsI(); ++i) {
      const KbVec3d p = pointOf(m, i, j);
      if (!inBox(p, KbVec3d(0, -1, 0), KbVec3d(2, 1, 4))) continue;
      const auto ci = std::min<std::size_t>(3, std::size_t(p.x / 0.5));
      const auto cj = std::min<std::size_t>(7, std::size_t((p.y + 1) / 0.25));
      EXPECT_EQ(c.get(i, j), double(ci + 10 * cj)) << p;
    }

  // Bindings of the explicit-cell kinds: message on standard output, KxExtractError, result and
  // sets untouched; the required bindings succeed.
  Lattice lattice;
  std::unique_ptr<KiGridPlaneSliceExtractUnstructuredIjk> u(
      KiGridPlaneSliceExtractUnstructuredIjk::getNewInstance(lattice.hexahedronIjk));
  const Result& r = full(u->extractGridPlaneSlice(KbVec3d(1, 0, 0), 0.7, 0.1));
  const std::size_t stamp = r.getTopology().getTimeStamp();
  SetI<double> nodeI([](std::size_t) { return 1.0; }, KiDataSet::PER_NODE);
  SetI<double> cellI([](std::size_t) { return 1.0; }, KiDataSet::PER_CELL);
  SetIjk<double> nodeIjk([](std::size_t, std::size_t, std::size_t) { return 1.0; },
                         KiDataSet::PER_NODE);
  SetIjk<double> cellIjk([](std::size_t, std::size_t, std::size_t) { return 1.0; },
                         KiDataSet::PER_CELL);
  SetI<KbVec3d> vNodeI([](std::size_t) { return KbVec3d(1, 1, 1); }, KiDataSet::PER_NODE);
  SetI<KbVec3d> vCellI([](std::size_t) { return KbVec3d(1, 1, 1); }, KiDataSet::PER_CELL);
  SetIjk<KbVec3d> vNodeIjk([](std::size_t, std::size_t, std::size_t) { return KbVec3d(1, 1, 1); },
                           KiDataSet::PER_NODE);
  SetIjk<KbVec3d> vCellIjk([](std::size_t, std::size_t, std::size_t) { return KbVec3d(1, 1, 1); },
                           KiDataSet::PER_CELL);
  for (auto* s : {&cellI.name, &nodeIjk.name, &vCellI.name, &vNodeIjk.name}) *s = "wrong";
  struct Row {
    std::function<void()> call;
    const char* message;  // null: accepted
  };
  const std::vector<Row> rows = {
      {[&] { u->extractScalarSet(cellI); },
       "Extraction of dataset of type KiScalardSetI must have a binding PER_NODE\n"},
      {[&] { u->extractScalarSet(nodeIjk); },
       "Extraction of dataset of type KiScalardSetIjk must have a binding PER_CELL\n"},
      {[&] { u->extractVec3Set(vCellI); },
       "Extraction of dataset of type KiVec3dSetI must have a binding PER_NODE\n"},
      {[&] { u->extractVec3Set(vNodeIjk); },
       "Extraction of dataset of type KiVec3dSetIjk must have a binding PER_CELL\n"},
      {[&] { u->extractScalarSet(nodeI); }, nullptr},
      {[&] { u->extractScalarSet(cellIjk); }, nullptr},
      {[&] { u->extractVec3Set(vNodeI); }, nullptr},
      {[&] { u->extractVec3Set(vCellIjk); }, nullptr},
  };
  for (const Row& row : rows) {
    testing::internal::CaptureStdout();
    if (row.message != nullptr) {
      EXPECT_THROW(row.call(), KxExtractError);
    } else {
      EXPECT_NO_THROW(row.call());
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), row.message ? row.message : "");
  }
  EXPECT_EQ(r.getTopology().getTimeStamp(), stamp);
  // The refused sets were never attached: one scalar and one vector set ("f").
  EXPECT_EQ(r.getNumScalarSets(), 1u);
  EXPECT_EQ(r.getNumVec3Sets(), 1u);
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

// A slice plane and its grid step; octree settings (depth, leaf size, stored boxes).
struct Plane {
  KbVec3d normal;
  double distance, step;
};
struct Tree {
  int depth, cellsPerTile;
  bool cacheBoxes;
};

// On grids of rows wider than 64 nodes, a cell is dead exactly when a corner node found no cell,
// serial and parallel: tilted planes whose sections start and end anywhere in a row's words, a
// plane missing the mesh (every cell dead) and grids whose side is a multiple of 64 cells.
TEST(KxGridPlaneSliceExtract, DeadCellsFollowTheirCornersOnWideRows) {
  const double side128 = std::sqrt(3.0) / 127.5;  // 128 cells a side over the unit cube
  const std::vector<Plane> planes = {{KbVec3d(0, 0, 1), 0.5, 0.007},
                                     {KbVec3d(1, 2, -0.5), 0.3, 0.006},
                                     {KbVec3d(-1, 0.3, 2), 0.7, 0.0051},
                                     {KbVec3d(0, 0, 1), 0.5, side128},
                                     {KbVec3d(0, 0, 1), 5.0, 0.01}};
  auto mesh = probetest::makeLatticeMesh(3, true, 0.05);
  for (bool parallel : {false, true}) {
    KxGridPlaneSliceExtractUnstructured x(*mesh, parallel);
    for (const Plane& plane : planes) {
      SCOPED_TRACE(testing::Message() << parallel << " " << plane.normal << " " << plane.step);
      const Result& m =
          full(x.extractGridPlaneSlice(plane.normal, plane.distance, plane.step, nullptr));
      const std::size_t n = m.getNumCellsI();
      ASSERT_GE(n, 128u);
      const std::vector<std::size_t>& cells = x.getNodeCells();
      bool anyDead = false;
      for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t i = 0; i < n; ++i) {
          const std::size_t k = i + (n + 1) * j;
          const bool dead = cells[k] == UNDEFINED_ID || cells[k + 1] == UNDEFINED_ID ||
                            cells[k + n + 1] == UNDEFINED_ID || cells[k + n + 2] == UNDEFINED_ID;
          ASSERT_EQ(m.isDead(i, j), dead) << i << "," << j;
          anyDead = anyDead || dead;
        }
      }
      EXPECT_EQ(m.getTopology().hasDeadCells(), anyDead);
    }
  }
}

// The row sampling of Extractor (whose probes are Probe): its cells and kept weights, and with
// perNode the look-up of every node by the probe as the generic sampling does it.
template <typename Extractor, typename Probe, typename Mesh>
struct RowSamplerOf : Extractor {
  RowSamplerOf(const Mesh& mesh, bool parallel, bool perNode)
      : Extractor(mesh, parallel), m_perNode(perNode) {}
  const auto& rowWeights() const { return this->m_rowWeights; }
  void sampleRows(Probe& probe, const typename Extractor::Grid& grid, std::size_t first,
                  std::size_t last) override {
    if (m_perNode) {
      KxGridPlaneSliceExtract<Probe>::sampleRows(probe, grid, first, last);
    } else {
      Extractor::sampleRows(probe, grid, first, last);
    }
  }
  bool m_perNode;
};
using RowSampler = RowSamplerOf<KxGridPlaneSliceExtractUnstructured, KxPointProbeVolumeUnstructured,
                                KiVolumeMeshUnstructured>;

// Rows of sampler x (its result b) bit for bit those of perNode (its result a): node cells, kept
// weights and their ends, points and dead cells.
// The fields fa and fb resampled on grid a (and on a grid equal to it), bit for bit.
void expectSameField(const Result& a, const KeXDataSetIj<double>& fa,
                     const KeXDataSetIj<double>& fb) {
  const std::size_t n = a.getNumCellsI() + 1;
  ASSERT_EQ(fa.getSizeI(), n);
  ASSERT_EQ(fb.getSizeI(), n);
  for (std::size_t j = 0; j < n; ++j) {
    for (std::size_t i = 0; i < n; ++i) {
      const double u = fa.get(i, j), v = fb.get(i, j);
      ASSERT_EQ(std::memcmp(&u, &v, sizeof u), 0) << i << "," << j;
    }
  }
}

template <typename Sampler>
void expectSameRows(const Sampler& perNode, const Result& a, const Sampler& x, const Result& b) {
  const std::size_t n = a.getNumCellsI();
  ASSERT_EQ(b.getNumCellsI(), n);
  ASSERT_EQ(x.getNodeCells(), perNode.getNodeCells());
  ASSERT_EQ(x.rowWeights().size(), n + 1);
  for (std::size_t j = 0; j <= n; ++j) {
    ASSERT_EQ(x.rowWeights()[j].ends, perNode.rowWeights()[j].ends) << j;
    const std::vector<double>& want = perNode.rowWeights()[j].weights;
    const std::vector<double>& got = x.rowWeights()[j].weights;
    ASSERT_EQ(got.size(), want.size()) << j;
    ASSERT_TRUE(want.empty() ||
                std::memcmp(got.data(), want.data(), want.size() * sizeof(double)) == 0)
        << j;
    for (std::size_t i = 0; i <= n; ++i) {
      const KbVec3d p = pointOf(a, i, j), q = pointOf(b, i, j);
      ASSERT_EQ(std::memcmp(&p, &q, sizeof p), 0) << i << "," << j;
      if (i < n && j < n) {
        ASSERT_EQ(a.isDead(i, j), b.isDead(i, j)) << i << "," << j;
      }
    }
  }
}

// Leaf runs against per-node look-ups, bit for bit: cells, kept weights, points and dead cells,
// serial and parallel, on octrees with leaves on many levels (and the stored-box variant), grid
// nodes on the mesh's nodes, edges and faces, jittered cells whose compact boxes are inexact, a
// filter, planes leaving the box and a NaN plane.
TEST(KxGridPlaneSliceExtract, LeafRunsEqualPerNodeLookUps) {
  // Step 1/16 from the origin -0.375 puts grid nodes on every node of the 4^3 lattice in the
  // planes z = 0.5 and x = 0.25; x + y = 1 runs along its diagonals; z = 0 is the mesh's face.
  const double r = std::sqrt(0.5);
  const std::vector<Plane> planes = {
      {KbVec3d(0, 0, 1), 0.5, 0.0625}, {KbVec3d(1, 0, 0), 0.25, 0.0625},
      {KbVec3d(1, 1, 0), r, r / 8},    {KbVec3d(1, 2, 3), 1.2, 0.03},
      {KbVec3d(-1, 1, 2), 0.4, 0.025}, {KbVec3d(0, 0, 1), 0.0, 0.05},
      {KbVec3d(0, 0, 1), kNaN, 0.05}};
  for (const Tree& tree : {Tree{6, 40, false}, Tree{6, 3, false}, Tree{5, 2, true}}) {
    for (const bool tetrahedra : {false, true}) {
      probetest::Settings settings(tree.depth, tree.cellsPerTile, tree.cacheBoxes);
      auto mesh = probetest::makeLatticeMesh(4, tetrahedra, 0.0);
      auto jittered = probetest::makeLatticeMesh(5, tetrahedra, 0.04);
      for (const probetest::Mesh* m : {mesh.get(), jittered.get()}) {
        app::CellFilter filter([](std::size_t id) { return id % 7 != 2; });
        // A probe holding the mesh's octree: every slice locates through it.
        KxPointProbeVolumeUnstructured holder(*m);
        RowSampler perNode(*m, false, true);
        RowSampler serial(*m, false, false);
        RowSampler parallel(*m, true, false);
        if (tree.cellsPerTile < 40) {
          ASSERT_GT(holder.getOctree()->getCurrentDepth(), 2u);
        }
        for (const Plane& plane : planes) {
          for (const KiCellFilterI* f : {static_cast<const KiCellFilterI*>(nullptr),
                                         static_cast<const KiCellFilterI*>(&filter)}) {
            SCOPED_TRACE(testing::Message()
                         << tree.cellsPerTile << (tree.cacheBoxes ? " stored" : "")
                         << (tetrahedra ? " tet " : " hex ") << (m == mesh.get() ? "" : "jittered ")
                         << plane.normal << " " << plane.distance << (f ? " filtered" : ""));
            const Result& a =
                full(perNode.extractGridPlaneSlice(plane.normal, plane.distance, plane.step, f));
            for (RowSampler* x : {&serial, &parallel}) {
              const Result& b =
                  full(x->extractGridPlaneSlice(plane.normal, plane.distance, plane.step, f));
              ASSERT_NO_FATAL_FAILURE(expectSameRows(perNode, a, *x, b));
            }
          }
        }
      }
    }
  }
}

// A first slice of a mesh no holder has an octree of reads the cells without one; against the
// same slice through an octree held by a probe, bit for bit: node cells, kept weights and their
// ends, points, dead cells and a resampled field, serial and parallel. Lattices with grid nodes on
// their nodes, edges and faces, jittered tetrahedra with dead cells and a cell without nodes, a
// geometry reporting a box smaller than its nodes' (cells reach out of the search box), a grid
// step far below the cells' size; a filter, tilted planes, planes leaving the box and a NaN plane.
// The cold slices leave no octree, also after the field is resampled.
TEST(KxGridPlaneSliceExtract, ColdSlicesEqualOctreeSlices) {
  struct Case {
    const char* name;
    std::unique_ptr<probetest::Mesh> mesh;
    double step;
  };
  std::vector<Case> cases;
  cases.push_back({"hex lattice", probetest::makeLatticeMesh(4, false, 0.0), 0.0625});
  cases.push_back({"jittered tetrahedra", probetest::makeLatticeMesh(5, true, 0.04), 0.03});
  for (std::size_t id : {3, 17, 40, 41, 42, 300}) cases.back().mesh->topology.dead.insert(id);
  cases.back().mesh->topology.add<probetest::NodelessCell>({});
  cases.push_back({"small box", probetest::makeLatticeMesh(3, false, 0.05), 0.04});
  cases.back().mesh->geometry.hasBox = true;
  cases.back().mesh->geometry.boxMin = KbVec3d(0.2, 0.25, 0.3);
  cases.back().mesh->geometry.boxMax = KbVec3d(0.8, 0.7, 0.75);
  cases.push_back({"fine step", probetest::makeLatticeMesh(2, true, 0.1), 0.01});
  const double r = std::sqrt(0.5);
  const std::vector<Plane> planes = {
      {KbVec3d(0, 0, 1), 0.5, 0.0},   {KbVec3d(1, 0, 0), 0.25, 0.0}, {KbVec3d(1, 1, 0), r, 0.0},
      {KbVec3d(1, 2, 3), 1.2, 0.0},   {KbVec3d(-1, 1, 2), 0.4, 0.0}, {KbVec3d(0, 0, 1), 0.0, 0.0},
      {KbVec3d(0, 0, -1), -1.0, 0.0}, {KbVec3d(0, 1, 0), 3.0, 0.0},  {KbVec3d(0, 0, 1), kNaN, 0.0}};
  app::CellFilter filter([](std::size_t id) { return id % 7 != 2; });
  for (const Case& c : cases) {
    const probetest::Mesh& mesh = *c.mesh;
    SetI<double> f(
        [&mesh](std::size_t id) { return std::sin(3.0 * mesh.geometry.coords[id].length()); },
        KiDataSet::PER_NODE);
    for (const Plane& plane : planes) {
      for (const KiCellFilterI* cellFilter : {static_cast<const KiCellFilterI*>(nullptr),
                                              static_cast<const KiCellFilterI*>(&filter)}) {
        for (bool parallel : {false, true}) {
          SCOPED_TRACE(testing::Message()
                       << c.name << " " << plane.normal << " " << plane.distance
                       << (cellFilter ? " filtered" : "") << (parallel ? " parallel" : " serial"));
          RowSampler cold(mesh, parallel, false);
          const Result& b =
              full(cold.extractGridPlaneSlice(plane.normal, plane.distance, c.step, cellFilter));
          const KeXDataSetIj<double>& fb = cold.extractScalarSet(f);
          ASSERT_EQ(cold.getProbe().getOctree(), nullptr);
          ASSERT_EQ(KxPerMeshCaches::unstructured().getCount(&mesh), 0u);
          const KxPointProbeVolumeUnstructured holder(mesh);
          RowSampler octree(mesh, parallel, false);
          const Result& a =
              full(octree.extractGridPlaneSlice(plane.normal, plane.distance, c.step, cellFilter));
          const KeXDataSetIj<double>& fa = octree.extractScalarSet(f);
          ASSERT_NO_FATAL_FAILURE(expectSameRows(octree, a, cold, b));
          ASSERT_NO_FATAL_FAILURE(expectSameField(a, fa, fb));
        }
      }
    }
  }
}

// Node (i, j, k) of the lattice of step 0.25, and of the bent grid scaled into about the unit cube
// (its box kBentMin, kBentMax); dead cells of the bent grid's 5 x 4 x 3 topology.
KbVec3d latticeNode(std::size_t i, std::size_t j, std::size_t k) {
  return KbVec3d(0.25 * double(i), 0.25 * double(j), 0.25 * double(k));
}
KbVec3d bentNode(std::size_t i, std::size_t j, std::size_t k) {
  return app::bentNode(i, j, k) * 0.4;
}
const KbVec3d kBentMin(0, -0.04, 0), kBentMax(1.1, 0.84, 0.6);
void setOddDeadCells(stubs::TopologyIjk& odd) {
  odd.deadFlag = true;
  odd.dead = {{0, 0, 0}, {2, 1, 1}, {4, 3, 2}, {3, 2, 0}};
}

// The curvilinear row sampling, and with perNode the generic sampling's look-up per node.
using CurvilinearRowSampler =
    RowSamplerOf<KxGridPlaneSliceExtractCurvilinear, KxPointProbeIjk, KiVolumeMeshCurvilinear>;

// Curvilinear leaf runs against per-node look-ups, bit for bit: cells, kept weights, points and
// dead cells, serial and parallel, on trees with leaves on several levels and with stored boxes; a
// lattice whose nodes the grid meets, and a bent grid of odd counts with dead cells; a filter,
// planes leaving the box and a NaN plane.
TEST(KxGridPlaneSliceExtract, CurvilinearLeafRunsEqualPerNodeLookUps) {
  const std::vector<Plane> planes = {{KbVec3d(0, 0, 1), 0.5, 0.0625},
                                     {KbVec3d(1, 0, 0), 0.25, 0.0625},
                                     {KbVec3d(1, 2, 3), 1.2, 0.03},
                                     {KbVec3d(0, 0, 1), 0.0, 0.05},
                                     {KbVec3d(0, 0, 1), kNaN, 0.05}};
  // The 4^3 lattice of step 0.25, and a bent 5 x 4 x 3 grid scaled into about the unit cube.
  app::GeometryIjk lattice(latticeNode), bent(bentNode);
  bent.min = kBentMin;
  bent.max = kBentMax;
  stubs::TopologyIjk cube(4, 4, 4), odd(5, 4, 3);
  setOddDeadCells(odd);
  const app::CurvilinearMesh meshes[] = {{lattice, cube}, {bent, odd}};
  const app::CellFilterIjk filter(
      [](std::size_t i, std::size_t j, std::size_t k) { return (i + 2 * j + 3 * k) % 7 != 2; });
  for (const Tree& tree : {Tree{6, 40, false}, Tree{6, 2, false}, Tree{5, 2, true}}) {
    probetest::Settings settings(tree.depth, tree.cellsPerTile, tree.cacheBoxes);
    for (const app::CurvilinearMesh& mesh : meshes) {
      // A probe holding the mesh's octree: every slice locates through it.
      const KxPointProbeVolumeCurvilinear holder(mesh);
      CurvilinearRowSampler perNode(mesh, false, true);
      CurvilinearRowSampler serial(mesh, false, false);
      CurvilinearRowSampler parallel(mesh, true, false);
      for (const Plane& plane : planes) {
        for (const KiCellFilterIjk* f : {static_cast<const KiCellFilterIjk*>(nullptr),
                                         static_cast<const KiCellFilterIjk*>(&filter)}) {
          SCOPED_TRACE(testing::Message()
                       << tree.cellsPerTile << (tree.cacheBoxes ? " stored " : " ")
                       << (&mesh == meshes ? "lattice " : "bent ") << plane.normal << " "
                       << plane.distance << (f ? " filtered" : ""));
          const Result& a =
              full(perNode.extractGridPlaneSlice(plane.normal, plane.distance, plane.step, f));
          const std::size_t n = a.getNumCellsI();
          std::size_t located = 0;
          for (std::size_t cell : perNode.getNodeCells()) located += cell != UNDEFINED_ID;
          if (plane.distance == 0.5) {
            EXPECT_GT(located, n);
          }
          for (CurvilinearRowSampler* x : {&serial, &parallel}) {
            const Result& b =
                full(x->extractGridPlaneSlice(plane.normal, plane.distance, plane.step, f));
            ASSERT_NO_FATAL_FAILURE(expectSameRows(perNode, a, *x, b));
          }
        }
      }
    }
  }
}

// Leaf runs of Extractor (probes Probe) on the lattices' meshes (mesh picks one) against its
// per-node look-ups, as in the test below.
template <typename Extractor, typename Probe, typename Mesh, typename Pick>
void expectIjkLeafRunsEqualPerNodeLookUps(const Pick& mesh) {
  using Sampler = RowSamplerOf<Extractor, Probe, Mesh>;
  const std::vector<Plane> planes = {{KbVec3d(0, 0, 1), 1.0, 0.125},
                                     {KbVec3d(1, 0, 0), 0.5, 0.0625},
                                     {KbVec3d(1, 2, 3), 2.2, 0.05},
                                     {KbVec3d(0, 0, 1), 0.0, 0.1},
                                     {KbVec3d(0, 0, 1), kNaN, 0.1}};
  app::HalfStepBlock lattice, moved;
  // Inner nodes (ids from kLatticeOffset, i fastest over 4 x 3 x 6) moved by up to a fifth of a
  // cell; dead cells in the moved one.
  for (std::size_t k = 1; k < 5; ++k) {
    for (std::size_t j = 1; j < 2; ++j) {
      for (std::size_t i = 1; i < 3; ++i) {
        const double t = double(i + 3 * j + 7 * k);
        moved.lattice.coords[app::kLatticeOffset + i + 4 * (j + 3 * k)] +=
            KbVec3d(0.1 * std::sin(t), 0.1 * std::cos(2 * t), 0.1 * std::sin(3 * t));
      }
    }
  }
  moved.cells.deadFlag = true;
  moved.cells.dead = {{0, 0, 0}, {2, 1, 1}, {1, 0, 3}};
  moved.hexahedra.deadFlag = true;
  moved.hexahedra.dead = {{0, 0, 0}, {2, 1, 1}, {1, 0, 3}};
  const app::CellFilterIjk filter(
      [](std::size_t i, std::size_t j, std::size_t k) { return (i + 2 * j + 3 * k) % 7 != 2; });
  for (const Tree& tree : {Tree{6, 40, false}, Tree{6, 2, false}, Tree{5, 2, true}}) {
    probetest::Settings settings(tree.depth, tree.cellsPerTile, tree.cacheBoxes);
    for (app::HalfStepBlock* lattices : {&lattice, &moved}) {
      // A probe holding the mesh's octree: every slice locates through it.
      const Probe holder(mesh(*lattices));
      Sampler perNode(mesh(*lattices), false, true);
      Sampler serial(mesh(*lattices), false, false);
      Sampler parallel(mesh(*lattices), true, false);
      for (const Plane& plane : planes) {
        for (const KiCellFilterIjk* f : {static_cast<const KiCellFilterIjk*>(nullptr),
                                         static_cast<const KiCellFilterIjk*>(&filter)}) {
          SCOPED_TRACE(testing::Message()
                       << tree.cellsPerTile << (tree.cacheBoxes ? " stored " : " ")
                       << (lattices == &lattice ? "lattice " : "moved ") << plane.normal << " "
                       << plane.distance << (f ? " filtered" : ""));
          const Result& a =
              full(perNode.extractGridPlaneSlice(plane.normal, plane.distance, plane.step, f));
          std::size_t located = 0;
          for (std::size_t cell : perNode.getNodeCells()) located += cell != UNDEFINED_ID;
          if (plane.distance == 1.0) {
            EXPECT_GT(located, a.getNumCellsI());
          }
          for (Sampler* x : {&serial, &parallel}) {
            const Result& b =
                full(x->extractGridPlaneSlice(plane.normal, plane.distance, plane.step, f));
            ASSERT_NO_FATAL_FAILURE(expectSameRows(perNode, a, *x, b));
          }
        }
      }
    }
  }
}

// Hexahedron-ijk and unstructured-ijk leaf runs against per-node look-ups, bit for bit, serial and
// parallel, on trees with leaves on several levels and with stored boxes: the 3 x 2 x 5 lattice,
// whose nodes the grid meets, and the lattice with its inner nodes moved and dead cells; a filter,
// planes leaving the box and a NaN plane.
TEST(KxGridPlaneSliceExtract, IjkLeafRunsEqualPerNodeLookUps) {
  {
    SCOPED_TRACE("hexahedron-ijk");
    expectIjkLeafRunsEqualPerNodeLookUps<KxGridPlaneSliceExtractHexahedronIjk,
                                         KxPointProbeVolumeHexahedronIjk,
                                         KiVolumeMeshHexahedronIjk>(
        [](app::HalfStepBlock& l) -> const KiVolumeMeshHexahedronIjk& { return l.hexahedronIjk; });
  }
  {
    SCOPED_TRACE("unstructured-ijk");
    expectIjkLeafRunsEqualPerNodeLookUps<KxGridPlaneSliceExtractUnstructuredIjk,
                                         KxPointProbeVolumeUnstructuredIjk,
                                         KiVolumeMeshUnstructuredIjk>(
        [](app::HalfStepBlock& l) -> const KiVolumeMeshUnstructuredIjk& {
          return l.unstructuredIjk;
        });
  }
}

// The octree a probe holds; null while it has not taken it.
const void* octreeOf(const KxPointProbeVolumeCurvilinear& p) { return p.getOctree(); }
const void* octreeOf(const KxPointProbeVolumeHexahedronIjk& p) { return p.getOctree(); }
const void* octreeOf(const KxPointProbeVolumeUnstructuredIjk& p) {
  return p.getInnerProbe()->getOctree();
}

// A first slice of Mesh by Extractor (probes SamplerProbe), which no holder has an octree of, reads
// the cells without one; against the same slice through an octree held by a Holder probe, bit for
// bit: node cells, kept weights, points, dead cells and field resampled, serial and parallel, with
// and without filter, over planes. holders(mesh, probe) counts the holders of the cached octree
// that probe, of the extractor, would search.
template <typename Extractor, typename SamplerProbe, typename Holder, typename Mesh, typename Set,
          typename Holders>
void expectColdSlicesEqualOctreeSlices(const Mesh& mesh, double step, const Set& field,
                                       const std::vector<Plane>& planes, const Holders& holders) {
  using Sampler = RowSamplerOf<Extractor, SamplerProbe, Mesh>;
  const app::CellFilterIjk filter(
      [](std::size_t i, std::size_t j, std::size_t k) { return (i + 2 * j + 3 * k) % 7 != 2; });
  for (const Plane& plane : planes) {
    for (const KiCellFilterIjk* f : {static_cast<const KiCellFilterIjk*>(nullptr),
                                     static_cast<const KiCellFilterIjk*>(&filter)}) {
      for (bool parallel : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << plane.normal << " " << plane.distance << (f ? " filtered" : "")
                     << (parallel ? " parallel" : " serial"));
        Sampler cold(mesh, parallel, false);
        const Result& b = full(cold.extractGridPlaneSlice(plane.normal, plane.distance, step, f));
        const KeXDataSetIj<double>& fb = cold.extractScalarSet(field);
        const Holder& probe = static_cast<const Holder&>(cold.getProbe());
        ASSERT_EQ(octreeOf(probe), nullptr);
        ASSERT_EQ(holders(mesh, probe), 0u);
        const Holder holder(mesh);
        Sampler octree(mesh, parallel, false);
        const Result& a = full(octree.extractGridPlaneSlice(plane.normal, plane.distance, step, f));
        const KeXDataSetIj<double>& fa = octree.extractScalarSet(field);
        ASSERT_NO_FATAL_FAILURE(expectSameRows(octree, a, cold, b));
        ASSERT_NO_FATAL_FAILURE(expectSameField(a, fa, fb));
      }
    }
  }
}

// A hexahedron topology naming node ids out of range in some cells.
struct BadIdHexahedra : app::HexaTopologyIjk {
  std::vector<std::array<std::size_t, 3>> bad;
  using app::HexaTopologyIjk::HexaTopologyIjk;
  void getCellNodeIds(std::size_t i, std::size_t j, std::size_t k, std::size_t& n0, std::size_t& n1,
                      std::size_t& n2, std::size_t& n3, std::size_t& n4, std::size_t& n5,
                      std::size_t& n6, std::size_t& n7) const override {
    app::HexaTopologyIjk::getCellNodeIds(i, j, k, n0, n1, n2, n3, n4, n5, n6, n7);
    for (const auto& c : bad) {
      if (c[0] == i && c[1] == j && c[2] == k) n5 = 1000 + i + 10 * j + 100 * k;
    }
  }
};

// The message of what make() throws; empty when it throws nothing.
template <typename Make>
std::string messageOf(const Make& make) {
  try {
    make();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

// The cold slices of curvilinear, hexahedron-ijk and unstructured-ijk meshes against slices through
// a held octree,
// as ColdSlicesEqualOctreeSlices: a lattice whose nodes, edges and faces the grid meets, a bent
// grid of odd counts and a moved lattice with dead cells, geometries reporting a box smaller than
// their nodes', a grid step far below the cells' size; tilted planes, planes on node layers and on
// the boundary, planes leaving the box and a NaN plane. The cold slices leave no octree. A
// geometry or topology whose boxes throw makes the cold slice throw what the octree build throws:
// the lowest failing cell's error.
TEST(KxGridPlaneSliceExtract, ColdIjkSlicesEqualOctreeSlices) {
  const double r = std::sqrt(0.5);
  const std::vector<Plane> planes = {
      {KbVec3d(0, 0, 1), 0.5, 0.0},   {KbVec3d(1, 0, 0), 0.25, 0.0}, {KbVec3d(1, 1, 0), r, 0.0},
      {KbVec3d(1, 2, 3), 1.2, 0.0},   {KbVec3d(-1, 1, 2), 0.4, 0.0}, {KbVec3d(0, 0, 1), 0.0, 0.0},
      {KbVec3d(0, 0, -1), -1.0, 0.0}, {KbVec3d(0, 1, 0), 3.0, 0.0},  {KbVec3d(0, 0, 1), kNaN, 0.0}};
  const auto curvilinearHolders = [](const KiVolumeMeshCurvilinear& m, const auto&) {
    return KxPerMeshCaches::curvilinear().getCount(&m);
  };
  const auto hexahedronHolders = [](const KiVolumeMeshHexahedronIjk& m, const auto&) {
    return KxPerMeshCaches::hexahedronIjk().getCount(&m);
  };
  const auto viewHolders = [](const KiVolumeMeshUnstructuredIjk&,
                              const KxPointProbeVolumeUnstructuredIjk& p) {
    return KxPerMeshCaches::unstructured().getCount(p.getView());
  };
  {
    // The 4^3 lattice of step 0.25, the bent 5 x 4 x 3 grid with dead cells, the lattice
    // reporting a smaller box.
    app::GeometryIjk lattice(latticeNode), small(latticeNode), bent(bentNode);
    small.min = KbVec3d(0.2, 0.25, 0.3);
    small.max = KbVec3d(0.8, 0.7, 0.75);
    bent.min = kBentMin;
    bent.max = kBentMax;
    stubs::TopologyIjk cube(4, 4, 4), odd(5, 4, 3);
    setOddDeadCells(odd);
    struct Case {
      const char* name;
      app::CurvilinearMesh mesh;
      double step;
    };
    const Case cases[] = {{"curvilinear lattice", {lattice, cube}, 0.0625},
                          {"curvilinear small box", {small, cube}, 0.04},
                          {"curvilinear bent", {bent, odd}, 0.03},
                          {"curvilinear fine step", {bent, odd}, 0.015}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const SetIjk<double> field([](std::size_t i, std::size_t j,
                                    std::size_t k) { return std::sin(double(i + 2 * j + 3 * k)); },
                                 KiDataSet::PER_NODE);
      expectColdSlicesEqualOctreeSlices<KxGridPlaneSliceExtractCurvilinear, KxPointProbeIjk,
                                        KxPointProbeVolumeCurvilinear>(c.mesh, c.step, field,
                                                                       planes, curvilinearHolders);
    }
    // On 16^3 cells (boxes of parallel slabs): nodes (12, 10, 11) and (1, 3, 1) throw, and
    // cell (0, 2, 0) is the lowest to read one.
    app::GeometryIjk throwing([](std::size_t i, std::size_t j, std::size_t k) {
      if ((i == 12 && j == 10 && k == 11) || (i == 1 && j == 3 && k == 1))
        throw std::runtime_error("node " + std::to_string(i) + " " + std::to_string(j) + " " +
                                 std::to_string(k));
      return KbVec3d(double(i), double(j), double(k)) / 16.0;
    });
    stubs::TopologyIjk block(16, 16, 16);
    const app::CurvilinearMesh bad{throwing, block};
    for (bool parallel : {false, true}) {
      const std::string built =
          messageOf([&] { KxPointProbeVolumeCurvilinear probe(bad, parallel); });
      EXPECT_EQ(built, "node 1 3 1");
      CurvilinearRowSampler x(bad, parallel, false);
      EXPECT_EQ(messageOf([&] { x.extractGridPlaneSlice(KbVec3d(0, 0, 1), 0.5, 0.05, nullptr); }),
                built);
    }
  }
  {
    app::HalfStepBlock lattice, moved, small;
    for (std::size_t k = 1; k < 5; ++k) {
      for (std::size_t i = 1; i < 3; ++i) {
        const double t = double(i + 3 + 7 * k);
        moved.lattice.coords[app::kLatticeOffset + i + 4 * (1 + 3 * k)] +=
            KbVec3d(0.1 * std::sin(t), 0.1 * std::cos(2 * t), 0.1 * std::sin(3 * t));
      }
    }
    moved.hexahedra.deadFlag = true;
    moved.hexahedra.dead = {{0, 0, 0}, {2, 1, 1}, {1, 0, 3}};
    moved.cells.deadFlag = true;
    moved.cells.dead = moved.hexahedra.dead;
    small.lattice.max = KbVec3d(1.0, 0.6, 1.5);
    struct Case {
      const char* name;
      const app::HalfStepBlock* lattice;
      double step;
    };
    for (const Case& c : {Case{"hexahedron-ijk lattice", &lattice, 0.0625},
                          Case{"hexahedron-ijk moved", &moved, 0.05},
                          Case{"hexahedron-ijk small box", &small, 0.05},
                          Case{"hexahedron-ijk fine step", &moved, 0.025}}) {
      SCOPED_TRACE(c.name);
      const app::LatticeGeometry& g = c.lattice->lattice;
      const SetI<double> field(
          [&g](std::size_t id) { return std::sin(3.0 * g.coords[id].length()); },
          KiDataSet::PER_NODE);
      expectColdSlicesEqualOctreeSlices<KxGridPlaneSliceExtractHexahedronIjk,
                                        KxPointProbeVolumeHexahedronIjk,
                                        KxPointProbeVolumeHexahedronIjk>(
          c.lattice->hexahedronIjk, c.step, field, planes, hexahedronHolders);
      SCOPED_TRACE("unstructured-ijk");
      expectColdSlicesEqualOctreeSlices<KxGridPlaneSliceExtractUnstructuredIjk,
                                        KxPointProbeVolumeUnstructuredIjk,
                                        KxPointProbeVolumeUnstructuredIjk>(
          c.lattice->unstructuredIjk, c.step, field, planes, viewHolders);
    }
    // Cells (2, 1, 3) and (1, 0, 4) name ids out of range: the first is the lowest.
    BadIdHexahedra hexahedra(3, 2, 5, app::kLatticeOffset);
    hexahedra.bad = {{1, 0, 4}, {2, 1, 3}};
    const app::HexahedronIjkMesh bad{lattice.lattice, hexahedra};
    for (bool parallel : {false, true}) {
      const std::string built =
          messageOf([&] { KxPointProbeVolumeHexahedronIjk probe(bad, parallel); });
      EXPECT_NE(built.find("1312"), std::string::npos) << built;
      KxGridPlaneSliceExtractHexahedronIjk x(bad, parallel);
      EXPECT_EQ(messageOf([&] { x.extractGridPlaneSlice(KbVec3d(0, 0, 1), 0.5, 0.05, nullptr); }),
                built);
    }
  }
}

// Rows whose located nodes lie in cells of different node counts keep every weight's end (rows of
// one count keep none): on a lattice of hexahedra and tetrahedra in turn, both row walks keep the
// same rows, and every value is, bit for bit, a per-node look-up's interpolation, serial and
// parallel.
TEST(KxGridPlaneSliceExtract, MixedCellRowsWeighAsLookUps) {
  const auto mesh = probetest::makeLatticeMesh(
      4, 0.0, [](std::size_t i, std::size_t j, std::size_t k) { return (i + j + k) % 2 != 0; });
  const probetest::Geometry& g = mesh->geometry;
  SetI<double> f([&g](std::size_t id) { return std::sin(3.0 * g.getCoord(id).length()); },
                 KiDataSet::PER_NODE);
  for (const KbVec3d& normal : {KbVec3d(0, 0, 1), KbVec3d(1, 2, 3)}) {
    RowSampler perNode(*mesh, false, true);
    const Result& a = full(perNode.extractGridPlaneSlice(normal, 0.55, 0.03, nullptr));
    const std::size_t cells = a.getNumCellsI();
    std::size_t mixedRows = 0;
    for (const auto& row : perNode.rowWeights()) mixedRows += row.ends.empty() ? 0 : 1;
    EXPECT_GT(mixedRows, 0u);
    for (bool parallel : {false, true}) {
      SCOPED_TRACE(testing::Message() << normal << (parallel ? " parallel" : " serial"));
      RowSampler x(*mesh, parallel, false);
      full(x.extractGridPlaneSlice(normal, 0.55, 0.03, nullptr));
      ASSERT_EQ(x.getNodeCells(), perNode.getNodeCells());
      for (std::size_t j = 0; j <= cells; ++j) {
        ASSERT_EQ(x.rowWeights()[j].ends, perNode.rowWeights()[j].ends) << j;
        ASSERT_EQ(x.rowWeights()[j].count, perNode.rowWeights()[j].count) << j;
      }
      const KeXDataSetIj<double>& fs = x.extractScalarSet(f);
      KxPointProbeVolumeUnstructured probe(*mesh);
      for (std::size_t j = 0; j <= cells; ++j)
        for (std::size_t i = 0; i <= cells; ++i) {
          const double got = fs.get(i, j);
          const double want = probe.probe(pointOf(a, i, j)) ? interpolateScalar(probe, f) : 0.0;
          ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << i << "," << j;
        }
    }
  }
}

// A cell naming a node id out of range after a good slice: std::out_of_range naming cell and id,
// no callback, the last grid and its node cells untouched; after one slice (the next reads the
// cells without an octree) and after two (the extractor keeps an octree, which the next rebuilds).
TEST(KxGridPlaneSliceExtract, BadNodeIdThrowsBeforeAnythingChanges) {
  auto mesh = app::makeHexMesh(2);
  for (const bool parallel : {false, true})
    for (const bool keptOctree : {false, true}) {
      SCOPED_TRACE(testing::Message() << parallel << keptOctree);
      std::unique_ptr<KiGridPlaneSliceExtractUnstructured> x(
          KiGridPlaneSliceExtractUnstructured::getNewInstance(*mesh, parallel));
      if (keptOctree) x->extractGridPlaneSlice(KbVec3d(0, 0, 1), 0.4, 0.1);
      const Result& m = full(x->extractGridPlaneSlice(KbVec3d(0, 0, 1), 0.3, 0.1));
      ASSERT_EQ(
          dynamic_cast<const KxGridPlaneSliceExtractUnstructured&>(*x).getProbe().getOctree() !=
              nullptr,
          keptOctree);
      const std::size_t stamp = m.getTopology().getTimeStamp();
      const std::vector<std::size_t> cells =
          dynamic_cast<const KxGridPlaneSliceExtract<KxPointProbeVolumeUnstructured>&>(*x)
              .getNodeCells();
      std::vector<std::size_t> ids;
      for (std::size_t c = 0; c < mesh->topology.getNumCells(); ++c)
        for (std::size_t k = 0; k < 8; ++k)
          ids.push_back(mesh->topology.getCell(c)->getNodeIndex(k));
      const auto good = ids;
      ids[8 * 5 + 3] = 1000;
      mesh->topology.setCells(ids, 8, mesh->geometry.coords.size());
      Recorder rec;
      x->setExtractorCallback(&rec);
      try {
        x->extractGridPlaneSlice(KbVec3d(0, 0, 1), 0.3, 0.1);
        ADD_FAILURE() << "no exception";
      } catch (const std::out_of_range& e) {
        EXPECT_NE(std::string(e.what()).find("1000"), std::string::npos) << e.what();
      }
      EXPECT_TRUE(rec.take().empty());
      EXPECT_EQ(m.getTopology().getTimeStamp(), stamp);
      EXPECT_EQ(dynamic_cast<const KxGridPlaneSliceExtract<KxPointProbeVolumeUnstructured>&>(*x)
                    .getNodeCells(),
                cells);
      mesh->topology.setCells(good, 8, mesh->geometry.coords.size());
    }
}

}  // namespace

}  // namespace test_kx_grid_plane_slice_extract
