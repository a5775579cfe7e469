// The cell extractor of unstructured meshes through its public interface: chosen cells by filter
// and by list against a brute-force oracle, shrinking, change detection and callbacks, carried
// data sets and refilled cell objects. Its threads and its bad input have files of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CellExtractTestSupport.h"
#include "CellExtractUnstructuredTestSupport.h"
#include "InterfaceStubs.h"
#include "SkinTestMeshes.h"
#include "UnitCubeMesh.h"
#include "gridlux/KiSkinExtractUnstructured.h"

namespace test_kx_cell_extract_unstructured {

using namespace celltest::unstructured;  // what the cell tests share

namespace {

Ids everyOther(std::size_t n) {
  Ids ids;
  for (std::size_t id = 0; id < n; id += 2) ids.push_back(id);
  return ids;
}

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

}  // namespace

}  // namespace test_kx_cell_extract_unstructured
