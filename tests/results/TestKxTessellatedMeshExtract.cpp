// Tessellated-mesh extractors: when they rebuild, data sets and callbacks, the geometric
// tessellator against the basic one on linear cells, curved cells on their shape, bad input.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "CurvedCells.h"
#include "RecordingCallback.h"
#include "TessellationFixtures.h"
#include "Tri6SphereMesh.h"
#include "gridlux/KiTessellatedLineExtract.h"
#include "gridlux/KiTessellatedSurfaceExtract.h"
#include "gridlux/KxEdgeErrorMetricGeometry.h"

namespace test_kx_tessellated_mesh_extract {

namespace {

using tess_test::Vec;

using Recorder = app::RecordingCallback;

// Two quadrangles and a triangle over a 3 x 2 node grid in z = 0.
std::unique_ptr<tess_test::SurfaceMesh> makeFlatMesh() {
  auto mesh = std::make_unique<tess_test::SurfaceMesh>();
  // The x index runs fastest, so node i + 3j lies at (i, j, 0); node 4, for example, is (1, 1, 0).
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 3; ++i) mesh->m_geometry.coords.emplace_back(i, j, 0);
  // Only the quadrangle names sub-triangles, (0, 1, 2) and (0, 2, 3) in its local node numbers.
  // The three input cells therefore give 2 + 1 + 1 = 4 output cells.
  mesh->m_topology.m_cells = {tess_test::SurfaceCell({0, 1, 4, 3}, {0, 1, 2, 0, 2, 3}),
                              tess_test::SurfaceCell({1, 2, 5}), tess_test::SurfaceCell({1, 5, 4})};
  return mesh;
}

TEST(KxTessellatedSurfaceExtract, RebuildsOnStampsOnly) {
  auto mesh = makeFlatMesh();
  std::unique_ptr<KiTessellatedSurfaceExtract> e(
      KiTessellatedSurfaceExtract::getNewInstance(*mesh));
  Recorder recorder;
  e->setExtractorCallback(&recorder);
  // The result can be read before the first extraction and is then empty.
  EXPECT_EQ(e->getExtract().getTopology().getNumCells(), 0u);
  std::unique_ptr<KiTessellator> basic(KiTessellator::getNewTessellatorBasic());
  // A different object with the same time stamp as the first: the extractor compares stamps, not
  // addresses, so switching to it must not rebuild.
  std::unique_ptr<KiTessellator> otherBasic(KiTessellator::getNewTessellatorBasic());
  KxEdgeErrorMetricGeometry metric(0.1);
  std::unique_ptr<KiTessellator> geometric(KiTessellator::getNewTessellatorGeometry(&metric));
  tess_test::Filter refuseAll({false, false, false});

  // A changed topology stamp is the sign of a rebuild; the cell count alone could not tell, as it
  // stays at 4 over several steps.
  auto stamp = [&] { return e->getExtract().getTopology().getTimeStamp(); };
  // The steps share one extractor and run in order, so the expected value of rebuilt depends on
  // what the step before left behind. Reordering them changes the expectations.
  struct Step {
    const char* name;
    std::function<const KiSurfaceMeshUnstructured&()> run;
    bool rebuilt;
    std::size_t cells;
  };
  const Step steps[] = {{"first", [&]() -> const auto& {return e->extractTessellatedSurface(*basic);
}
, true, 4
}  // namespace
, {"same", [&]() -> const auto& {return e->extractTessellatedSurface(*basic);
}  // namespace test_kx_tessellated_mesh_extract
, false, 4
}
, {"another basic (same stamp)",
   [&]() -> const auto& {return e->extractTessellatedSurface(*otherBasic);
}
, false, 4
}
, {"geometric", [&]() -> const auto& {return e->extractTessellatedSurface(*geometric);
}
, true, 4
}
, {"new maxError", [&]() -> const auto& {metric.setMaxError(0.2);
// The tessellator object is the same as before; the rebuild comes from the metric, whose new stamp
// the tessellator reports as its own.
return e->extractTessellatedSurface(*geometric);
}
, true, 4
}
, {"moved node", [&]() -> const auto& {mesh->m_geometry.move(5, Vec(2, 1, 0.5));
// Moving a node advances the geometry's stamp only. The cells stay linear, so the rebuilt result
// still has 4 cells.
return e->extractTessellatedSurface(*geometric);
}
, true, 4
}
, {"refusing filter",
   [&]() -> const auto& {return e->extractTessellatedSurface(*geometric, &refuseAll);
}
, true, 0
}
, {"filter again",
   [&]() -> const auto& {return e->extractTessellatedSurface(*geometric, &refuseAll);
}
, false, 0
}
,
}
;
for (const Step& s : steps) {
  SCOPED_TRACE(s.name);
  // Read before the step runs, because the result is updated in place and the old stamp is gone
  // afterwards.
  const std::size_t before = stamp();
  const KiSurfaceMeshUnstructured& result = s.run();
  // Every step hands back the same object, so a reference kept from an earlier call shows the
  // latest result.
  EXPECT_EQ(&result, &e->getExtract());
  EXPECT_EQ(stamp() != before, s.rebuilt);
  EXPECT_EQ(result.getTopology().getNumCells(), s.cells);
}
EXPECT_TRUE(recorder.calls.empty()) << "no callback while extracting";

// One (false, false, true) pair per set, and none while the result and set are unchanged.
e->extractTessellatedSurface(*basic);
// The data sets follow the input mesh, with six values for its nodes and three for its cells; the
// extractor maps them to the output.
const tess_test::DataSet<double> perNode({0, 1, 2, 3, 4, 5}, KiDataSet::PER_NODE, "x");
const tess_test::DataSet<KbVec3d> perCell({Vec(1, 0, 0), Vec(2, 0, 0), Vec(3, 0, 0)},
                                          KiDataSet::PER_CELL, "c");
const KiScalardSetI& x = e->extractScalarSet(perNode);
EXPECT_EQ(&e->extractScalarSet(perNode), &x);
const KiVec3dSetI& c = e->extractVec3Set(perCell);
e->extractVec3Set(perCell);
// Four set requests give only two pairs of calls, as the second request for each unchanged set is
// silent. Within a pair the first flag tells the opening call from the closing one.
const std::vector<std::array<bool, 4>> pairs = {{true, false, false, true},
                                                {false, false, false, true},
                                                {true, false, false, true},
                                                {false, false, false, true}};
EXPECT_EQ(recorder.calls, pairs);
// Output cells 0 and 1 come from the quadrangle, 2 from input cell 1 and 3 from input cell 2.
EXPECT_EQ(c.get(3), Vec(3, 0, 0));  // the fourth output cell comes from input cell 2
// The recorder is declared after the extractor and so is destroyed first; detaching it keeps the
// extractor from holding a dangling pointer.
e->setExtractorCallback(nullptr);
}

TEST(KxTessellatedSurfaceExtract, DeadCellsAndBadInput) {
  // Cell 1 dead; the node ids end at 6 whatever the cells name.
  stubs::ExplicitTopology<KiSurfaceTopologyExplicitI, tess_test::SurfaceCell> topology(
      {tess_test::SurfaceCell({0, 1, 2}), tess_test::SurfaceCell({2, 1, 3}),
       tess_test::SurfaceCell({3, 4, 5})},
      0, 6);
  // Of the three cells only 0 and 2 are left to extract, hence the 2 output cells below.
  topology.dead = {1};
  const tess_test::Geometry geometry{std::vector<Vec>(6)};
  const stubs::SurfaceMesh mesh(geometry, topology);
  std::unique_ptr<KiTessellatedSurfaceExtract> e(KiTessellatedSurfaceExtract::getNewInstance(mesh));
  std::unique_ptr<KiTessellator> basic(KiTessellator::getNewTessellatorBasic());
  const KiSurfaceMeshUnstructured& r = e->extractTessellatedSurface(*basic);
  EXPECT_EQ(r.getTopology().getNumCells(), 2u);
  const std::size_t stamp = r.getTopology().getTimeStamp();
  e->extractTessellatedSurface(*basic);
  EXPECT_EQ(r.getTopology().getTimeStamp(), stamp);

  // A node id past the topology's range: refused before anything changes.
  topology.cells[2].m_ids[1] = 40;
  // The cell was changed directly in the vector, and the extractor looks at stamps only. Without
  // this call it would return the earlier result and not see the bad id.
  topology.touch();
  // Caught by hand instead of with EXPECT_THROW because the message is checked too: it has to name
  // both the cell and the offending node id.
  try {
    e->extractTessellatedSurface(*basic);
    FAIL() << "expected std::out_of_range";
  } catch (const std::out_of_range& error) {
    EXPECT_NE(std::string(error.what()).find("cell 2"), std::string::npos);
    EXPECT_NE(std::string(error.what()).find("40"), std::string::npos);
  }
  // r still refers to the extractor's live result, so this shows that the failed call left the
  // previous extraction whole.
  EXPECT_EQ(r.getTopology().getTimeStamp(), stamp);
  EXPECT_EQ(r.getTopology().getNumCells(), 2u);

  // Empty mesh: empty result.
  topology.cells.clear();
  topology.touch();
  // The same extractor works again after the exception, with no reset in between.
  EXPECT_EQ(e->extractTessellatedSurface(*basic).getTopology().getNumCells(), 0u);
  EXPECT_EQ(e->getExtract().getGeometry().getTimeStamp(), r.getGeometry().getTimeStamp());
}

// Nodes and cells as coordinates, for comparing two tessellations.
std::vector<std::vector<std::array<double, 3>>> cellPoints(const KiMeshUnstructuredI& mesh) {
  // One entry per cell, holding its points in node order. Comparing two of these ignores how nodes
  // are numbered, but still depends on the order of the cells and on each cell's starting node.
  std::vector<std::vector<std::array<double, 3>>> out;
  const KiTopologyExplicitI& t = mesh.getTopology();
  for (std::size_t c = 0; c < t.getNumCells(); ++c) {
    const KiCell* cell = t.getCell(c);
    out.emplace_back();
    for (std::size_t i = 0; i < cell->getNumNodes(); ++i) {
      const Vec p = mesh.getGeometry().getCoord(cell->getNodeIndex(i));
      out.back().push_back({p.x, p.y, p.z});
    }
  }
  return out;
}

TEST(KxTessellatedSurfaceExtract, GeometricEqualsBasicOnLinearCells) {
  auto mesh = makeFlatMesh();
  // The midpoint of a linear cell's edge lies on the edge, so the error is zero apart from
  // rounding and even this small bound splits nothing.
  KxEdgeErrorMetricGeometry metric(1e-6);
  std::unique_ptr<KiTessellator> geometric(KiTessellator::getNewTessellatorGeometry(&metric));
  std::unique_ptr<KiTessellator> basic(KiTessellator::getNewTessellatorBasic());
  // Two extractors are needed because each one reuses a single result object; with one, g and s
  // would be the same mesh.
  std::unique_ptr<KiTessellatedSurfaceExtract> a(
      KiTessellatedSurfaceExtract::getNewInstance(*mesh));
  std::unique_ptr<KiTessellatedSurfaceExtract> b(
      KiTessellatedSurfaceExtract::getNewInstance(*mesh));
  const KiSurfaceMeshUnstructured& g = a->extractTessellatedSurface(*geometric);
  const KiSurfaceMeshUnstructured& s = b->extractTessellatedSurface(*basic);
  EXPECT_EQ(cellPoints(g), cellPoints(s));
  // Points alone would not show a node created twice, so the number of node ids is compared as
  // well.
  EXPECT_EQ(g.getTopology().getEndNodeId(), s.getTopology().getEndNodeId());
}

// Largest distance of a node from the unit sphere around the origin; an empty mesh gives 0.
double maxSphereError(const KiSurfaceMeshUnstructured& m) {
  double worst = 0;
  for (std::size_t i = 0; i < m.getTopology().getEndNodeId(); ++i) {
    worst = std::max(worst, std::abs(m.getGeometry().getCoord(i).length() - 1.0));
  }
  return worst;
}

// A surface is closed when each edge belongs to exactly two cells: one use means a border or a
// crack, three or more a branching. An empty mesh counts as not closed.
bool isClosed(const KiSurfaceMeshUnstructured& m) {
  std::map<std::pair<std::size_t, std::size_t>, int> uses;
  const KiSurfaceTopologyExplicitI& t = m.getTopology();
  for (std::size_t c = 0; c < t.getNumCells(); ++c) {
    const KiSurfaceCell* cell = t.getCell(c);
    const std::size_t n = cell->getNumNodes();
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t a = cell->getNodeIndex(i), b = cell->getNodeIndex((i + 1) % n);
      // Neighbouring cells usually run along a shared edge in opposite directions. Sorting the ids
      // makes 2-5 and 5-2 the same key.
      ++uses[{std::min(a, b), std::max(a, b)}];
    }
  }
  for (const auto& e : uses)
    if (e.second != 2) return false;
  return !uses.empty();
}

TEST(KxTessellatedSurfaceExtract, CurvedCellsFollowTheirShape) {
  auto sphere = app::makeTri6Sphere(1);
  std::unique_ptr<KiTessellatedSurfaceExtract> e(
      KiTessellatedSurfaceExtract::getNewInstance(*sphere));
  std::unique_ptr<KiTessellator> basic(KiTessellator::getNewTessellatorBasic());
  KxEdgeErrorMetricGeometry metric(0.2);
  std::unique_ptr<KiTessellator> geometric(KiTessellator::getNewTessellatorGeometry(&metric));
  // The basic tessellator writes the four sub-triangles of each 6-node triangle, whatever the
  // curvature.
  const std::size_t numSub = 4 * sphere->topology.cells.size();
  EXPECT_EQ(e->extractTessellatedSurface(*basic).getTopology().getNumCells(), numSub);
  std::size_t previousCells = 0;
  // The bounds get tighter, and each pass must give strictly more cells than the one before; the
  // first is compared with 0 and so only has to be non-empty.
  for (const double maxError : {0.2, 0.05, 0.01}) {
    SCOPED_TRACE(maxError);
    metric.setMaxError(maxError);
    const KiSurfaceMeshUnstructured& r = e->extractTessellatedSurface(*geometric);
    EXPECT_GT(r.getTopology().getNumCells(), previousCells);
    EXPECT_TRUE(isClosed(r));
    // Nodes sample the quadratic patches, which stay within their own distance of the sphere.
    EXPECT_LT(maxSphereError(r), 0.05);
    previousCells = r.getTopology().getNumCells();
    // Every created node lies on its parent's shape: evaluated again from the input.
    const tess_test::DataSet<KbVec3d> positions(sphere->geometry.coords, KiDataSet::PER_NODE);
    // The input positions are passed as an ordinary node data set. Interpolating them at an output
    // node must give that node's coordinates, which checks the stored parent and parametric
    // position together.
    const KiVec3dSetI& carried = e->extractVec3Set(positions);
    for (std::size_t i = 0; i < r.getTopology().getEndNodeId(); ++i) {
      EXPECT_NEAR((carried.get(i) - r.getGeometry().getCoord(i)).length(), 0.0, 1e-12);
    }
  }

  // Moving the nodes rebuilds; the result equals a fresh extraction.
  for (KbVec3d& p : sphere->geometry.coords) p = p * 2.0 + KbVec3d(1, 0, 0);
  // The loop wrote to the coordinates directly, so the stamp has to be advanced by hand for the
  // extractor to notice.
  sphere->geometry.touch();
  const KiSurfaceMeshUnstructured& moved = e->extractTessellatedSurface(*geometric);
  // A new extractor has no earlier result to reuse, which makes it the reference for the updated
  // one.
  std::unique_ptr<KiTessellatedSurfaceExtract> fresh(
      KiTessellatedSurfaceExtract::getNewInstance(*sphere));
  EXPECT_EQ(cellPoints(moved), cellPoints(fresh->extractTessellatedSurface(*geometric)));
}

TEST(KxTessellatedLineExtract, LinesOfCurvedAndStraightCells) {
  // Line cells of two kinds (a curved and a straight one) behind pointers, so that one may be null.
  class LineTopology : public KiLineTopologyExplicitI {
   public:
    std::size_t getNumCells() const override { return cells.size(); }
    const KiLineCell* getCell(std::size_t i) const override { return cells[i].get(); }
    // One past the highest node id, matching the five coordinates below; cells must stay under it.
    std::size_t getEndNodeId() const override { return 5; }
    // The stamp is fixed, so an extractor that has already run cannot notice cells added later.
    std::size_t getTimeStamp() const override { return 7; }
    std::vector<std::unique_ptr<KiLineCell>> cells;
  };
  const tess_test::Geometry geometry{
      {Vec(0, 0, 0), Vec(2, 0, 0), Vec(1, 1, 0), Vec(3, 0, 0), Vec(4, 0, 0)}};
  LineTopology topology;
  const stubs::LineMesh mesh(geometry, topology);
  // A parabola arc y = x (2 - x) from (0,0) to (2,0), and a straight segment.
  topology.cells.push_back(std::make_unique<curved::Line3Cell>(std::vector<std::size_t>{0, 1, 2}));
  topology.cells.push_back(std::make_unique<tess_test::LineCell>(std::vector<std::size_t>{3, 4}));
  std::unique_ptr<KiTessellatedLineExtract> e(KiTessellatedLineExtract::getNewInstance(mesh));
  std::unique_ptr<KiTessellator> basic(KiTessellator::getNewTessellatorBasic());
  EXPECT_EQ(e->extractTessellatedLine(*basic).getTopology().getNumCells(), 2u);
  KxEdgeErrorMetricGeometry metric(0.05);
  std::unique_ptr<KiTessellator> geometric(KiTessellator::getNewTessellatorGeometry(&metric));
  const KiLineMeshUnstructured& r = e->extractTessellatedLine(*geometric);
  // The straight cell gives one segment, so more than 4 in total means the arc was cut into at
  // least four.
  EXPECT_GT(r.getTopology().getNumCells(), 4u);
  for (std::size_t i = 0; i < r.getTopology().getEndNodeId(); ++i) {
    const Vec p = r.getGeometry().getCoord(i);
    // The arc covers x from 0 to 2 and the straight segment starts at 3, so this test picks out
    // the arc's nodes.
    if (p.x <= 2) {
      EXPECT_NEAR(p.y, p.x * (2 - p.x), 1e-12);
    }
  }
  // Cells run head to tail along the arc.
  for (std::size_t c = 0; c + 2 < r.getTopology().getNumCells(); ++c) {
    // The last cell is the straight segment, which does not touch the arc, so the loop stops
    // before that pair. With 9 cells the last pair compared is 6 and 7. Adding 2 on the left also
    // avoids unsigned wrap-around for short results.
    EXPECT_EQ(r.getTopology().getCell(c)->getNodeIndex(1),
              r.getTopology().getCell(c + 1)->getNodeIndex(0));
  }
  topology.cells.push_back(nullptr);
  // A new extractor is needed because the topology's stamp does not change; the first one would
  // return its earlier result without reaching the null cell.
  std::unique_ptr<KiTessellatedLineExtract> bad(KiTessellatedLineExtract::getNewInstance(mesh));
  EXPECT_THROW(bad->extractTessellatedLine(*basic), std::logic_error);
}

}  // namespace

}  // namespace test_kx_tessellated_mesh_extract
