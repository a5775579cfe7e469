// Outlines of unstructured volume and surface meshes: goldens with the basic tessellator, the
// cube's box edges, serial against parallel, change detection and callbacks, carried sets, bad
// ids, degenerate cells and throwing inputs.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "../framework/FrameworkTestMeshes.h"
#include "InterfaceStubs.h"
#include "OutlineTestSupport.h"
#include "RecordingCallback.h"
#include "UnitCubeMesh.h"
#include "gridlux/KiOutlineExtractUnstructured.h"
#include "results/KxTessellatorBasic.h"
#include "surface/KxOutlineExtractSurfaceUnstructured.h"

namespace test_kx_outline_extract_unstructured {

namespace {

using namespace outlinetest;
using C = app::RecordingCallback::Call;
using Extractor = std::unique_ptr<KiOutlineExtractUnstructured>;

// A hexahedron block of ni x 1 x 1 cells over the unit lattice.
std::unique_ptr<app::HexMesh> rowOfHexes(std::size_t ni) {
  auto mesh = std::make_unique<app::HexMesh>();
  for (std::size_t k = 0; k < 2; ++k)
    for (std::size_t j = 0; j < 2; ++j)
      for (std::size_t i = 0; i <= ni; ++i) mesh->geometry.coords.emplace_back(i, j, k);
  auto node = [ni](std::size_t i, std::size_t j, std::size_t k) {
    // Nodes are stored with i fastest, then j, then k, and this formula must follow the loops
    // above. For ni = 2 the node (1, 1, 1) has id 1 + 3 * (1 + 2) = 10.
    return i + (ni + 1) * (j + 2 * k);
  };
  std::vector<std::size_t> ids;
  for (std::size_t i = 0; i < ni; ++i) {
    for (std::size_t v : {node(i, 0, 0), node(i + 1, 0, 0), node(i + 1, 1, 0), node(i, 1, 0),
                          node(i, 0, 1), node(i + 1, 0, 1), node(i + 1, 1, 1), node(i, 1, 1)}) {
      ids.push_back(v);
    }
  }
  mesh->topology.setCells(ids, 8, mesh->geometry.coords.size());
  return mesh;
}

struct Ids : KiCellFilterI {
  std::function<bool(std::size_t)> accept;
  // Drawn once at construction, so one filter object keeps its stamp over repeated calls, while a
  // second filter shows a different one and is taken as a change.
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  explicit Ids(std::function<bool(std::size_t)> a) : accept(std::move(a)) {}
  bool acceptCell(std::size_t id) const override { return accept(id); }
  std::size_t getTimeStamp() const override { return stamp; }
};

// A basic tessellator whose stamp the test moves.
struct StampedTessellator : KxTessellatorBasic {
  std::size_t stamp = 1;
  std::size_t getTimeStamp() const override { return stamp; }
};

// Node-id values 3 id + 1 (scalar) or cell-id values (id, 0, 0) (vector).
struct ByIdScalar : KiDataSetI<double> {
  KiDataSet::DataBinding binding;
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  explicit ByIdScalar(KiDataSet::DataBinding b) : binding(b) {}
  double get(std::size_t id) const override { return 3.0 * double(id) + 1; }
  std::size_t getTimeStamp() const override { return stamp; }
  std::string getName() const override { return "s"; }
  KiDataSet::DataBinding getBinding() const override { return binding; }
  double getMin() const override { return 0; }
  double getMax() const override { return 1; }
};

std::string dumpOf(const KiLineMeshUnstructured& m) {
  return stubs::dump(static_cast<const KiMesh&>(m));
}

TEST(KxOutlineExtractUnstructured, VolumeGoldensAndTheCubeBox) {
  for (std::size_t ni : {1u, 2u}) {
    auto mesh = rowOfHexes(ni);
    Extractor ex(KiOutlineExtractUnstructured::getNewInstance(*mesh));
    const KiLineMeshUnstructured& m = ex->extractOutline();
    // One cell has 12 edges. With two cells each of the 4 edges along i falls into 2 pieces and
    // the 8 edges across stay whole, so 4 * 2 + 8 = 16 lines. The ring at i = 1, where the cells
    // join flat, adds none.
    EXPECT_EQ(m.getTopology().getNumCells(), ni == 1 ? 12u : 16u);
    EXPECT_DOUBLE_EQ(totalLength(m), 4.0 * double(ni + 2));
  }
  for (std::size_t n : {1u, 3u, 4u}) {
    auto hex = app::makeHexMesh(n);
    auto tet = app::makeTetMesh(n);
    Extractor serial(KiOutlineExtractUnstructured::getNewInstance(*hex, false));
    Extractor parallel(KiOutlineExtractUnstructured::getNewInstance(*hex, true));
    const KiLineMeshUnstructured& m = serial->extractOutline();
    // Each of the 12 cube edges is cut into n pieces of length 1 / n: n = 3 gives 36 lines whose
    // lengths add up to 12. Thirds are not exact in binary, hence the tolerance.
    EXPECT_EQ(m.getTopology().getNumCells(), 12 * n);
    EXPECT_NEAR(totalLength(m), 12.0, 1e-12);
    EXPECT_FALSE(hasRepeats(segments(m)));
    EXPECT_EQ(dumpOf(parallel->extractOutline()), dumpOf(m)) << "serial equals parallel";

    // Tetrahedra: box-edge pieces whose two faces belong to two cells are left out.
    Extractor tetSerial(KiOutlineExtractUnstructured::getNewInstance(*tet, false));
    Extractor tetParallel(KiOutlineExtractUnstructured::getNewInstance(*tet, true));
    const auto tetEdges = segments(tetSerial->extractOutline());
    EXPECT_EQ(dumpOf(tetParallel->extractOutline()), dumpOf(tetSerial->getExtract()));
    EXPECT_FALSE(tetEdges.empty());
    const auto box = segments(m);
    // The tetrahedral outline may miss pieces but must not invent any: a face diagonal or an inner
    // edge would have no match among the segments of the hexahedral outline.
    for (const Segment& s : tetEdges) EXPECT_EQ(box.count(s), 1u) << "on the box edges";
  }
}

TEST(KxOutlineExtractUnstructured, SurfaceGoldens) {
  struct Case {
    std::vector<std::vector<std::size_t>> cells;
    std::size_t lines;
  };
  // A line is an edge used by a single cell. Two triangles have 6 edge uses, and the common edge
  // 1-2 takes away 2, leaving 4. The third triangle adds 3 uses and shares 2-3, so 9 - 2 * 2 = 5.
  const Case cases[] = {{{{0, 1, 2, 3}}, 4},
                        {{{0, 1, 2}, {2, 1, 3}}, 4},
                        {{{0, 1, 2}, {2, 1, 3}, {2, 3, 4}}, 5},
                        {{}, 0}};
  for (const Case& c : cases) {
    fwtest::Mesh mesh(0);
    for (const auto& cell : c.cells) mesh.topology.cells.emplace_back(cell);
    mesh.topology.endNode = 5;
    mesh.geometry.coords = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 2, 0}};
    for (bool parallel : {false, true}) {
      Extractor ex(KiOutlineExtractUnstructured::getNewInstance(mesh, parallel));
      const KiLineMeshUnstructured& m = ex->extractOutline();
      EXPECT_EQ(m.getTopology().getNumCells(), c.lines);
      EXPECT_FALSE(hasRepeats(segments(m)));
    }
  }
}

TEST(KxOutlineExtractUnstructured, LongStripKeepsItsRim) {
  fwtest::Mesh mesh(50);
  KxOutlineExtractSurfaceUnstructured ex(mesh, nullptr);
  // Fifty triangles have 150 edge uses, and the 49 edges between neighbours take 98 of them, which
  // leaves 52. The edge table must end at the same size, with no interior edge left in it.
  EXPECT_EQ(ex.extractOutline(nullptr).getTopology().getNumCells(), 52u);
  EXPECT_EQ(ex.getLineTopology().getEdgeTable().size(), 52u);
}

TEST(KxOutlineExtractUnstructured, VolumeChangesCallbacksAndSets) {
  auto mesh = app::makeHexMesh(2);
  StampedTessellator tessellator;
  Extractor ex(KiOutlineExtractUnstructured::getNewInstance(*mesh, false, &tessellator));
  app::RecordingCallback rec;
  ex->setExtractorCallback(&rec);
  const KiLineMeshUnstructured& m = ex->extractOutline();
  // Reports come in pairs whose first flag is true at the opening and false at the close. The
  // third flag tells new lines from a mere move of the nodes, where the second flag is set without
  // it.
  const std::vector<C> rebuild = {{true, true, true, false}, {false, true, true, false}};
  const std::vector<C> move = {{true, true, false, false}, {false, true, false, false}};
  EXPECT_EQ(rec.calls, rebuild);
  rec.calls.clear();
  EXPECT_EQ(&ex->extractOutline(), &m);
  EXPECT_TRUE(rec.calls.empty());

  const ByIdScalar perNode(KiDataSet::PER_NODE);
  const KiScalardSetI& s = ex->extractScalarSet(perNode);
  const std::size_t stamp = s.getTimeStamp();
  EXPECT_EQ(ex->extractScalarSet(perNode).getTimeStamp(), stamp) << "filled once";
  EXPECT_TRUE(rec.calls.empty()) << "the volume form reports no data-set pass";
  for (std::size_t n = 0; n < m.getTopology().getEndNodeId(); ++n) {
    // Lattice id of the node, from its coordinates (spacing 1/2).
    const KbVec3d p = 2.0 * m.getGeometry().getCoord(n);
    // Three nodes lie on each axis, so doubled coordinates give the input id: (0.5, 1, 0) becomes
    // (1, 2, 0), id 1 + 3 * 2 = 7 and value 22. The loop has to run before the coordinates are
    // scaled below.
    EXPECT_DOUBLE_EQ(s.get(n), 3.0 * (p.x + 3 * p.y + 9 * p.z) + 1);
  }

  // Writing the coordinates is not enough, since changes are told by stamps; touch() gives the
  // geometry a new one. The connectivity stays, so the extractor reports a move and the length
  // doubles from 12 to 24.
  for (KbVec3d& p : mesh->geometry.coords) p = p * 2.0;
  mesh->geometry.touch();
  ex->extractOutline();
  EXPECT_EQ(rec.calls, move);
  EXPECT_NEAR(totalLength(m), 24.0, 1e-12);
  EXPECT_EQ(ex->extractScalarSet(perNode).getTimeStamp(), stamp) << "same lines, same set";

  rec.calls.clear();
  tessellator.stamp = 2;
  ex->extractOutline();
  EXPECT_EQ(rec.calls, rebuild) << "a new tessellator stamp rebuilds";

  rec.calls.clear();
  // The single accepted cell is half as wide as the cube and has 12 whole edges. The lines then
  // all come from cell 0, so the per-cell set below reads 3 * 0 + 1 = 1 throughout.
  const Ids firstCell([](std::size_t id) { return id == 0; });
  EXPECT_EQ(ex->extractOutline(&firstCell).getTopology().getNumCells(), 12u);
  EXPECT_EQ(rec.calls, rebuild);
  EXPECT_NE(ex->extractScalarSet(perNode).getTimeStamp(), stamp) << "refilled after a rebuild";
  const ByIdScalar perCell(KiDataSet::PER_CELL);
  const KiScalardSetI& c = ex->extractScalarSet(perCell);
  for (std::size_t l = 0; l < 12; ++l) EXPECT_EQ(c.get(l), 1.0) << "the value of cell 0";
}

TEST(KxOutlineExtractUnstructured, SurfaceChangesCallbacksAndSets) {
  fwtest::Mesh mesh(4);
  StampedTessellator tessellator;
  for (KiTessellator* t :
       {static_cast<KiTessellator*>(nullptr), static_cast<KiTessellator*>(&tessellator)}) {
    Extractor ex(KiOutlineExtractUnstructured::getNewInstance(mesh, true, t));
    app::RecordingCallback rec;
    ex->setExtractorCallback(&rec);
    const KiLineMeshUnstructured& m = ex->extractOutline();
    EXPECT_EQ(m.getTopology().getNumCells(), 6u);
    const ByIdScalar perNode(KiDataSet::PER_NODE);
    rec.calls.clear();
    const KiScalardSetI& s = ex->extractScalarSet(perNode);
    ex->extractScalarSet(perNode);
    // Two requests give one pair of reports, with the last flag marking a data-set pass: the
    // second request finds the set already filled.
    EXPECT_EQ(rec.calls, (std::vector<C>{{true, false, false, true}, {false, false, false, true}}));
    for (std::size_t n = 0; n < m.getTopology().getEndNodeId(); ++n) {
      EXPECT_DOUBLE_EQ(s.get(n), 3.0 * m.getGeometry().getCoord(n).x + 1);
    }
    rec.calls.clear();
    mesh.geometry.coords[0] = KbVec3d(-1, 0, 0);
    mesh.geometry.touch();
    ex->extractOutline();
    EXPECT_EQ(rec.calls, (std::vector<C>{{true, true, false, false}, {false, true, false, false}}));
    rec.calls.clear();
    tessellator.stamp += 1;
    ex->extractOutline();
    // The stamp moves in both rounds. An extractor made without this tessellator sees no change
    // and reports nothing; one made with it rebuilds, giving one opening and one closing report.
    const std::size_t expected = t == nullptr ? 0u : 2u;
    EXPECT_EQ(rec.calls.size(), expected) << "only a caller's tessellator is watched";
    mesh.geometry.coords[0] = KbVec3d(0, 0, 0);
    mesh.geometry.touch();
  }
}

TEST(KxOutlineExtractUnstructured, RefusingFiltersDeadCellsAndEmptyMeshes) {
  auto hex = app::makeHexMesh(2);
  fwtest::Mesh strip(4);
  const Ids none([](std::size_t) { return false; });
  Extractor volume(KiOutlineExtractUnstructured::getNewInstance(*hex));
  Extractor surface(KiOutlineExtractUnstructured::getNewInstance(strip));
  for (KiOutlineExtractUnstructured* ex : {volume.get(), surface.get()}) {
    EXPECT_GT(ex->extractOutline().getTopology().getNumCells(), 0u);
    EXPECT_EQ(ex->extractOutline(&none).getTopology().getNumCells(), 0u);
    EXPECT_EQ(ex->getExtract().getTopology().getNumCells(), 0u);
  }
  // Only cell 0 stays alive, which leaves one cube with 12 edges. In the strip the list holds the
  // ids of dead cells, so triangle 0 remains with 3 edges; there the field is written directly and
  // touch() must follow.
  std::vector<bool> dead(8, true);
  dead[0] = false;
  hex->topology.setDead(dead);
  EXPECT_EQ(volume->extractOutline().getTopology().getNumCells(), 12u);
  strip.topology.dead = {1, 2, 3};
  strip.topology.touch();
  EXPECT_EQ(surface->extractOutline().getTopology().getNumCells(), 3u);

  app::HexMesh emptyVolume;
  fwtest::Mesh emptySurface(0);
  Extractor a(KiOutlineExtractUnstructured::getNewInstance(emptyVolume, true));
  Extractor b(KiOutlineExtractUnstructured::getNewInstance(emptySurface));
  EXPECT_EQ(a->extractOutline().getTopology().getNumCells(), 0u);
  EXPECT_EQ(b->extractOutline().getTopology().getNumCells(), 0u);
}

TEST(KxOutlineExtractUnstructured, DegenerateCellsGiveADefinedOutline) {
  // A hexahedron collapsed to a wedge (repeated ids) beside a flat one (all nodes at z = 0).
  auto mesh = std::make_unique<app::HexMesh>();
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 3; ++i) mesh->geometry.coords.emplace_back(i, j, k);
  mesh->geometry.coords.emplace_back(3, 0, 0);
  // Ids run i + 3 j + 6 k, with node 12 added at (3, 0, 0). The first cell names 1 and 7 twice,
  // which folds a quad into a triangle at both ends; the second repeats 1, 5 and 4 and has no
  // volume.
  mesh->topology.setCells({0, 1, 1, 3, 6, 7, 7, 9, 1, 2, 5, 4, 1, 12, 5, 4}, 8, 13);
  std::string first;
  for (bool parallel : {false, true}) {
    Extractor ex(KiOutlineExtractUnstructured::getNewInstance(*mesh, parallel));
    const KiLineMeshUnstructured& m = ex->extractOutline();
    EXPECT_FALSE(hasRepeats(segments(m)));
    if (first.empty()) first = dumpOf(m);
    EXPECT_EQ(dumpOf(m), first);
  }
}

TEST(KxOutlineExtractUnstructured, BadNodeIdsAndThrowingFilters) {
  auto hex = app::makeHexMesh(1);
  fwtest::Mesh strip(2);
  Extractor volume(KiOutlineExtractUnstructured::getNewInstance(*hex));
  Extractor surface(KiOutlineExtractUnstructured::getNewInstance(strip));
  const std::string volumeBefore = dumpOf(volume->extractOutline());
  const std::string surfaceBefore = dumpOf(surface->extractOutline());
  app::RecordingCallback rec;
  // Attached after the first, successful extraction, so that the shared recorder stays empty
  // unless a failing call reports something.
  volume->setExtractorCallback(&rec);
  surface->setExtractorCallback(&rec);

  // Id 99 is beyond the 8 nodes, as 40 is beyond the 4 of the strip. Both must be found before any
  // report is made and without losing the old outline, which the two dumps below confirm.
  hex->topology.setCells({0, 1, 3, 2, 4, 5, 7, 99}, 8, 8);
  strip.topology.cells[1].nodes[2] = 40;
  strip.topology.touch();
  for (KiOutlineExtractUnstructured* ex : {volume.get(), surface.get()}) {
    try {
      ex->extractOutline();
      ADD_FAILURE() << "expected std::out_of_range";
    } catch (const std::out_of_range& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(ex == volume.get() ? "99" : "40"), std::string::npos) << what;
    }
  }
  EXPECT_TRUE(rec.calls.empty());
  EXPECT_EQ(dumpOf(volume->getExtract()), volumeBefore);
  EXPECT_EQ(dumpOf(surface->getExtract()), surfaceBefore);

  // Node 3 restores the two-triangle strip with 2 * 3 - 2 = 4 rim edges. A filter exception has to
  // reach the caller with its type intact and must not block the following call.
  strip.topology.cells[1].nodes[2] = 3;
  const Ids throwing([](std::size_t id) -> bool {
    if (id == 1) throw std::runtime_error("filter failed");
    return true;
  });
  EXPECT_THROW(surface->extractOutline(&throwing), std::runtime_error);
  EXPECT_EQ(surface->extractOutline().getTopology().getNumCells(), 4u) << "the next call rebuilds";
}

}  // namespace

}  // namespace test_kx_outline_extract_unstructured
