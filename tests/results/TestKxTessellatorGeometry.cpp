// Geometric tessellator and edge error metric: goldens, the depth setting, conformity, nodes on
// the parent's shape, bad input.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "CurvedCells.h"
#include "TessellationFixtures.h"
#include "gridlux/KeWGeometryI.h"
#include "gridlux/KeWLineTopologyExplicitI.h"
#include "gridlux/KeXTessellationGeometryI.h"
#include "gridlux/KeXTessellationLineTopologyI.h"
#include "gridlux/KeXTessellationTopologyI.h"
#include "gridlux/KxEdgeErrorMetricGeometry.h"
#include "results/KxTessellatorGeometry.h"

namespace test_kx_tessellator_geometry {

namespace {

using curved::Line3Cell;
using curved::Tri6Cell;
using tess_test::Geometry;
using tess_test::Vec;

// Sets the depth setting for the lifetime of the object.
class DepthSetting {
 public:
  explicit DepthSetting(const char* value) { setenv("GRIDLUX_TESSELLATION_MAX_DEPTH", value, 1); }
  ~DepthSetting() { unsetenv("GRIDLUX_TESSELLATION_MAX_DEPTH"); }
};

TEST(KxEdgeErrorMetricGeometry, Cases) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double maxError;
    Vec a, b, m;
    bool linear;
  };
  const Case cases[] = {
      {0.1, Vec(0, 0, 0), Vec(2, 0, 0), Vec(1, 1, 0), false},  // sine 0.7071
      {0.8, Vec(0, 0, 0), Vec(2, 0, 0), Vec(1, 1, 0), true},
      {1e-12, Vec(0, 0, 0), Vec(2, 0, 0), Vec(1, 0, 0), true},   // straight, any positive bound
      {0.0, Vec(0, 0, 0), Vec(2, 0, 0), Vec(1, 0, 0), false},    // 0 accepts no edge
      {0.0, Vec(0, 0, 0), Vec(1e-7, 0, 0), Vec(5, 5, 5), true},  // shorter than 1e-6
      {0.1, Vec(0, 0, 0), Vec(nan, 0, 0), Vec(1, 1, 0), true},   // no sine: linear
      {0.1, Vec(0, 0, 0), Vec(2, 0, 0), Vec(nan, nan, nan), true},
  };
  for (const Case& c : cases) {
    const KxEdgeErrorMetricGeometry metric(c.maxError);
    EXPECT_EQ(metric.isEdgeLinear(c.a, c.b, c.m), c.linear) << c.maxError << " " << c.m;
  }
  EXPECT_THROW(KxEdgeErrorMetricGeometry{nan}, std::invalid_argument);
  KxEdgeErrorMetricGeometry metric(0.1);
  EXPECT_THROW(metric.setMaxError(nan), std::invalid_argument);
  EXPECT_EQ(metric.getMaxError(), 0.1);
  std::unique_ptr<KiTessellator> t(KiTessellator::getNewTessellatorGeometry(&metric));
  const std::size_t stamp = t->getTimeStamp();
  EXPECT_EQ(stamp, metric.getTimeStamp());
  metric.setMaxError(0.2);
  EXPECT_GT(t->getTimeStamp(), stamp);
  EXPECT_THROW(KiTessellator::getNewTessellatorGeometry(nullptr), std::invalid_argument);
}

TEST(KxTessellatorGeometry, DepthSetting) {
  const KxEdgeErrorMetricGeometry metric(0.1);
  const std::pair<const char*, std::int64_t> cases[] = {
      {nullptr, 10}, {"3", 3}, {" 0 ", 0}, {"-4", 0}, {"2.5", 10}, {"deep", 10}, {"", 10}};
  for (const auto& c : cases) {
    std::unique_ptr<DepthSetting> setting;
    if (c.first != nullptr) setting = std::make_unique<DepthSetting>(c.first);
    EXPECT_EQ(KxTessellatorGeometry(&metric).getMaxDepth(), c.second)
        << (c.first ? c.first : "unset");
  }
}

// Records every write to an output geometry, in order.
class RecordingGeometry : public KeWGeometryI {
 public:
  Vec getCoord(std::size_t i) const override { return coords.at(i); }
  std::size_t getSize() const override { return coords.size(); }
  Vec getMin() const override { return Vec(); }
  Vec getMax() const override { return Vec(); }
  std::size_t getTimeStamp() const override { return 0; }
  void addCoord(const Vec& p) override {
    coords.push_back(p);
    log += "c";
  }
  void resizeCoords(std::size_t) override { log += "R"; }
  void setCoord(std::size_t, const Vec&) override { log += "S"; }
  void addParametricCoord(const Vec& p) override {
    parametric.push_back(p);
    log += "p";
  }
  void resizeParametricCoords(std::size_t) override { log += "R"; }
  void setParametricCoord(std::size_t, const Vec&) override { log += "S"; }
  void addSourceNodeIndex(std::size_t id) override {
    sources.push_back(id);
    log += "s";
  }
  std::vector<Vec> coords, parametric;
  std::vector<std::size_t> sources;
  std::string log;
};

// A quadratic line from (0,0,0) to (2,0,0) bulging through (1,1,0).
struct LineRig {
  Geometry input{{Vec(0, 0, 0), Vec(2, 0, 0), Vec(1, 1, 0)}};
  tess_test::SurfaceTopology unusedTopology;
  Line3Cell cell{{0, 1, 2}};
  KeXTessellationLineTopologyI topology;
  RecordingGeometry geometry;
};

TEST(KxTessellatorGeometry, MidpointGoldenAndWriteOrder) {
  const DepthSetting depth("1");
  const KxEdgeErrorMetricGeometry metric(0.1);
  KxTessellatorGeometry t(&metric);
  LineRig r;
  t.setInput(r.unusedTopology, r.input);
  t.beginLineTessellation(r.topology, r.geometry);
  EXPECT_EQ(t.tessellateLineCell(&r.cell, &r.cell), 2u);
  t.endLineTessellation();
  EXPECT_EQ(r.geometry.log, "cpscpscps");
  ASSERT_EQ(r.geometry.coords.size(), 3u);
  EXPECT_EQ(r.geometry.coords[2], Vec(1, 1, 0));
  EXPECT_EQ(r.geometry.parametric[2], Vec(0.5, 0, 0));
  EXPECT_EQ(r.geometry.sources, (std::vector<std::size_t>{0, 1, SIZE_MAX}));
  ASSERT_EQ(r.topology.getNumCells(), 2u);
  EXPECT_EQ(r.topology.getNodeIds(), (std::vector<std::size_t>{0, 2, 2, 1}));
}

TEST(KxTessellatorGeometry, SplitCountsByDepthAndMetric) {
  // A straight parent splits exactly when maxError is 0; a curved one until the depth.
  struct Case {
    const char* depth;
    double maxError;
    bool curved;
    std::size_t triangles;
    std::size_t segments;
  };
  const Case cases[] = {
      {"0", 0.0, true, 4, 1},        // setting 0 splits nothing
      {"2", 1e-9, false, 4, 1},      // a linear parent gives its sub-triangles
      {"2", 0.0, false, 4 * 16, 4},  // maxError 0 splits fully
      {"2", 0.0, true, 4 * 16, 4},
      {"3", 2.0, true, 4, 1},  // a bound of 1 or more accepts every edge
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.depth) + " " + std::to_string(c.maxError));
    const DepthSetting depth(c.depth);
    const KxEdgeErrorMetricGeometry metric(c.maxError);
    KxTessellatorGeometry t(&metric);
    Geometry input;
    for (std::size_t i = 0; i < 6; ++i) {
      const Vec uv = Tri6Cell::iso(i);
      input.coords.push_back(c.curved ? curved::paraboloid(uv.x, uv.y) : uv);
    }
    tess_test::SurfaceTopology unused;
    t.setInput(unused, input);
    const Tri6Cell tri({0, 1, 2, 3, 4, 5});
    KeXTessellationTopologyI surface;
    KeXTessellationGeometryI surfaceNodes;
    t.beginSurfaceTessellation(surface, surfaceNodes);
    EXPECT_EQ(t.tessellateSurfaceCell(&tri, &tri), c.triangles);
    t.endSurfaceTessellation();
    EXPECT_EQ(surface.getNumCells(), c.triangles);
    if (!c.curved && c.maxError > 0) {
      EXPECT_EQ(surfaceNodes.getSize(), 6u);
      for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_NEAR(
            (surfaceNodes.getCoord(i) - input.coords[surfaceNodes.getSourceNodeIndex(i)]).length(),
            0.0, 1e-15);
      }
    }

    const Line3Cell line({0, 1, 3});
    KeXTessellationLineTopologyI lines;
    KeXTessellationGeometryI lineNodes;
    t.beginLineTessellation(lines, lineNodes);
    EXPECT_EQ(t.tessellateLineCell(&line, &line), c.segments);
    t.endLineTessellation();
  }
}

// Every created node of a paraboloid patch lies on it; the patch stays closed in its interior.
TEST(KxTessellatorGeometry, NodesOnTheParentShapeAndSharedMidpoints) {
  const DepthSetting depth("4");
  const KxEdgeErrorMetricGeometry metric(0.02);
  KxTessellatorGeometry t(&metric);
  // Two 6-node triangles over the unit square, sharing the diagonal 1-2 and its mid node 4.
  Geometry input;
  const double uv[9][2] = {{0, 0},   {1, 0}, {0, 1},   {0.5, 0}, {0.5, 0.5},
                           {0, 0.5}, {1, 1}, {1, 0.5}, {0.5, 1}};
  for (const auto& p : uv) input.coords.push_back(curved::paraboloid(p[0], p[1]));
  const Tri6Cell first({0, 1, 2, 3, 4, 5});
  const Tri6Cell second({6, 2, 1, 8, 4, 7});
  tess_test::SurfaceTopology unused;
  t.setInput(unused, input);
  KeXTessellationTopologyI surface;
  KeXTessellationGeometryI nodes;
  t.beginSurfaceTessellation(surface, nodes);
  const std::size_t count =
      t.tessellateSurfaceCell(&first, &first) + t.tessellateSurfaceCell(&second, &second);
  t.endSurfaceTessellation();
  EXPECT_GT(count, 8u);
  EXPECT_EQ(surface.getNumCells(), count);
  for (std::size_t i = 0; i < nodes.getSize(); ++i) {
    const Vec p = nodes.getCoord(i);
    EXPECT_NEAR(p.z, p.x * p.x + p.y * p.y, 1e-12) << i;
  }
  // Conforming: every edge is used twice, or once on the square's border.
  std::map<std::pair<std::size_t, std::size_t>, int> uses;
  for (std::size_t k = 0; k < surface.getNumCells(); ++k) {
    const KiSurfaceCell* c = surface.getCell(k);
    for (std::size_t i = 0; i < 3; ++i) {
      const std::size_t a = c->getNodeIndex(i), b = c->getNodeIndex((i + 1) % 3);
      ++uses[{std::min(a, b), std::max(a, b)}];
    }
  }
  std::map<std::array<double, 3>, int> positions;
  for (const auto& e : uses) {
    const Vec pa = nodes.getCoord(e.first.first), pb = nodes.getCoord(e.first.second);
    const bool border = (pa.x == 0 && pb.x == 0) || (pa.y == 0 && pb.y == 0) ||
                        (pa.x == 1 && pb.x == 1) || (pa.y == 1 && pb.y == 1);
    EXPECT_EQ(e.second, border ? 1 : 2);
  }
  for (std::size_t i = 0; i < nodes.getSize(); ++i) {
    const Vec p = nodes.getCoord(i);
    const std::array<double, 3> key = {p.x, p.y, p.z};
    EXPECT_EQ(++positions[key], 1) << "node repeated at " << nodes.getCoord(i);
  }
}

TEST(KxTessellatorGeometry, BadInputStaysBounded) {
  const DepthSetting depth("3");
  const KxEdgeErrorMetricGeometry metric(0.0);
  KxTessellatorGeometry t(&metric);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Tri6Cell tri({0, 1, 2, 3, 4, 5});
  KeXTessellationTopologyI surface;
  KeXTessellationGeometryI nodes;
  // Before setInput: refused.
  t.beginSurfaceTessellation(surface, nodes);
  EXPECT_THROW(t.tessellateSurfaceCell(&tri, &tri), std::logic_error);

  struct Case {
    const char* name;
    std::vector<Vec> coords;
    const KiCell* parent;
    std::size_t cells;
  };
  const std::vector<Vec> flat(6, Vec(1, 2, 3));
  std::vector<Vec> withNaN(6, Vec(nan, nan, nan));
  const Case cases[] = {
      {"all coordinates NaN", withNaN, &tri, 4},
      {"all nodes on one point", flat, &tri, 4},
      {"null parent: the cell copied whole", flat, nullptr, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Geometry input(c.coords);
    tess_test::SurfaceTopology unused;
    t.setInput(unused, input);
    t.beginSurfaceTessellation(surface, nodes);
    nodes.clear();
    EXPECT_EQ(t.tessellateSurfaceCell(&tri, c.parent), c.cells);
    t.endSurfaceTessellation();
    EXPECT_EQ(surface.getNumCells(), c.cells);
    if (c.parent == nullptr) {
      EXPECT_EQ(nodes.getSize(), 6u);
      EXPECT_EQ(nodes.getParametricCoord(5), Vec(0, 0, 0));
    }
  }
}

// A metric of another type is asked through its own override, never the library's fast path.
class AcceptEverything : public KxEdgeErrorMetricGeometry {
 public:
  AcceptEverything() : KxEdgeErrorMetricGeometry(0.0) {}
  bool isEdgeLinear(const Vec&, const Vec&, const Vec&) const override { return true; }
};

// A patch of 2 n^2 6-node triangles of the paraboloid, sharing edges and mid nodes.
struct ParaboloidPatch {
  Geometry input;
  std::vector<Tri6Cell> cells;
};

ParaboloidPatch makeParaboloidPatch(std::size_t n) {
  const std::size_t side = 2 * n + 1;
  ParaboloidPatch patch;
  for (std::size_t j = 0; j < side; ++j) {
    for (std::size_t i = 0; i < side; ++i) {
      patch.input.coords.push_back(
          curved::paraboloid(double(i) / double(side - 1), double(j) / double(side - 1)));
    }
  }
  for (std::size_t j = 0; j < n; ++j) {
    for (std::size_t i = 0; i < n; ++i) {
      auto at = [&](std::size_t di, std::size_t dj) { return (2 * j + dj) * side + 2 * i + di; };
      patch.cells.push_back(Tri6Cell({at(0, 0), at(2, 0), at(0, 2), at(1, 0), at(1, 1), at(0, 1)}));
      patch.cells.push_back(Tri6Cell({at(2, 2), at(0, 2), at(2, 0), at(1, 2), at(1, 1), at(2, 1)}));
    }
  }
  return patch;
}

// Tessellates makeParaboloidPatch(n); one tessellator runs it `runs` times. Returns a dump of
// the output: coordinates, parametric coordinates, sources and cells in order.
std::string tessellatePatch(const KiEdgeErrorMetric<Vec>& metric, std::size_t n, int runs) {
  const ParaboloidPatch patch = makeParaboloidPatch(n);
  const Geometry& input = patch.input;
  const std::vector<Tri6Cell>& cells = patch.cells;
  KxTessellatorGeometry t(&metric);
  tess_test::SurfaceTopology unused;
  t.setInput(unused, input);
  std::string dump;
  for (int run = 0; run < runs; ++run) {
    KeXTessellationTopologyI surface;
    KeXTessellationGeometryI nodes;
    t.beginSurfaceTessellation(surface, nodes);
    for (const Tri6Cell& c : cells) t.tessellateSurfaceCell(&c, &c);
    t.endSurfaceTessellation();
    std::ostringstream os;
    os.precision(17);
    for (std::size_t i = 0; i < nodes.getSize(); ++i) {
      os << nodes.getCoord(i) << nodes.getParametricCoord(i) << nodes.getSourceNodeIndex(i);
    }
    for (std::size_t k = 0; k < surface.getNumCells(); ++k) {
      const KiSurfaceCell* c = surface.getCell(k);
      for (std::size_t i = 0; i < c->getNumNodes(); ++i) os << ' ' << c->getNodeIndex(i);
    }
    if (run > 0) {
      EXPECT_EQ(os.str(), dump) << "run " << run << " of one tessellator";
    }
    dump = os.str();
  }
  return dump;
}

// Thousands of nodes and edges fill the look-ups several times over; a second run on the same
// tessellator gives the same output, and each node is created once at a distinct point.
TEST(KxTessellatorGeometry, LargePatchRepeatsAndHonoursMetricOverrides) {
  const DepthSetting depth("3");
  const KxEdgeErrorMetricGeometry metric(0.005);
  const std::string refined = tessellatePatch(metric, 16, 2);
  const AcceptEverything accept;
  const KxEdgeErrorMetricGeometry acceptByBound(2.0);
  const std::string flat = tessellatePatch(accept, 16, 1);
  EXPECT_EQ(flat, tessellatePatch(acceptByBound, 16, 1));
  EXPECT_GT(refined.size(), 4 * flat.size());
}

// Output geometry that leaves a gap of unused ids after its gapAfter-th node: a consistent
// writer whose numbering departs from one after the other.
class GappedGeometry : public KeWGeometryI {
 public:
  explicit GappedGeometry(std::size_t after) : gapAfter(after) {}
  Vec getCoord(std::size_t i) const override { return byId.at(i); }
  std::size_t getSize() const override { return next; }
  Vec getMin() const override { return Vec(); }
  Vec getMax() const override { return Vec(); }
  std::size_t getTimeStamp() const override { return 0; }
  void addCoord(const Vec& p) override {
    byId[next] = p;
    order.push_back(next);
    next += order.size() == gapAfter ? 1000 : 1;
  }
  void resizeCoords(std::size_t) override {}
  void setCoord(std::size_t, const Vec&) override {}
  void addParametricCoord(const Vec& p) override { parametric.push_back(p); }
  void resizeParametricCoords(std::size_t) override {}
  void setParametricCoord(std::size_t, const Vec&) override {}
  void addSourceNodeIndex(std::size_t id) override { sources.push_back(id); }

  std::size_t gapAfter;
  std::size_t next = 0;
  std::map<std::size_t, Vec> byId;
  std::vector<std::size_t> order;
  std::vector<Vec> parametric;
  std::vector<std::size_t> sources;
};

// A writer with a gap in its numbering, early or mid-run, gets the same nodes in the same order
// and the same cells under its own ids as the library's geometry; after end, tessellating needs
// a new begin.
TEST(KxTessellatorGeometry, GappedOutputNumberingKeepsTheTessellation) {
  const DepthSetting depth("3");
  const KxEdgeErrorMetricGeometry metric(0.005);
  const ParaboloidPatch patch = makeParaboloidPatch(6);
  const Geometry& input = patch.input;
  const std::vector<Tri6Cell>& cells = patch.cells;
  KxTessellatorGeometry t(&metric);
  tess_test::SurfaceTopology unused;
  t.setInput(unused, input);
  KeXTessellationTopologyI reference;
  KeXTessellationGeometryI referenceNodes;
  t.beginSurfaceTessellation(reference, referenceNodes);
  for (const Tri6Cell& c : cells) t.tessellateSurfaceCell(&c, &c);
  t.endSurfaceTessellation();
  ASSERT_GT(referenceNodes.getSize(), 200u);

  for (const std::size_t gapAfter : {std::size_t(1), std::size_t(150)}) {
    SCOPED_TRACE(gapAfter);
    KeXTessellationTopologyI surface;
    GappedGeometry nodes(gapAfter);
    t.beginSurfaceTessellation(surface, nodes);
    for (const Tri6Cell& c : cells) t.tessellateSurfaceCell(&c, &c);
    t.endSurfaceTessellation();
    EXPECT_THROW(t.tessellateSurfaceCell(&cells[0], &cells[0]), std::logic_error);
    ASSERT_EQ(nodes.order.size(), referenceNodes.getSize());
    std::map<std::size_t, std::size_t> rank;
    for (std::size_t k = 0; k < nodes.order.size(); ++k) {
      rank[nodes.order[k]] = k;
      EXPECT_EQ(nodes.byId.at(nodes.order[k]), referenceNodes.getCoord(k));
      EXPECT_EQ(nodes.parametric[k], referenceNodes.getParametricCoord(k));
      EXPECT_EQ(nodes.sources[k], referenceNodes.getSourceNodeIndex(k));
    }
    ASSERT_EQ(surface.getNumCells(), reference.getNumCells());
    for (std::size_t k = 0; k < surface.getNumCells(); ++k) {
      for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rank.at(surface.getCell(k)->getNodeIndex(i)),
                  reference.getCell(k)->getNodeIndex(i));
      }
    }
  }
}

// Input ids below the input topology's end are looked up in an array, the others in a table:
// wherever the end falls, the run gives the nodes and cells of the table alone, to the bit.
TEST(KxTessellatorGeometry, NodeArrayAndTableGiveOneTessellation) {
  const DepthSetting depth("3");
  const KxEdgeErrorMetricGeometry metric(0.005);
  const ParaboloidPatch patch = makeParaboloidPatch(4);
  const std::size_t numInput = patch.input.coords.size();
  auto run = [&](std::size_t end) {
    // A topology whose node ids end at end (0: no cell, all ids in the table).
    tess_test::SurfaceTopology range;
    if (end > 0) range.m_cells.emplace_back(std::vector<std::size_t>{end - 1});
    EXPECT_EQ(range.getEndNodeId(), end);
    KxTessellatorGeometry t(&metric);
    t.setInput(range, patch.input);
    KeXTessellationTopologyI surface;
    KeXTessellationGeometryI nodes;
    t.beginSurfaceTessellation(surface, nodes);
    for (const Tri6Cell& c : patch.cells) t.tessellateSurfaceCell(&c, &c);
    t.endSurfaceTessellation();
    std::ostringstream os;
    os.precision(17);
    for (std::size_t i = 0; i < nodes.getSize(); ++i) {
      os << nodes.getCoord(i) << nodes.getParametricCoord(i) << nodes.getSourceNodeIndex(i);
    }
    for (std::size_t id : surface.getNodeIds()) os << ' ' << id;
    return os.str();
  };
  const std::string table = run(0);
  EXPECT_GT(table.size(), 1000u);
  for (const std::size_t end : {std::size_t(1), numInput / 2, numInput, 10 * numInput}) {
    EXPECT_EQ(run(end), table) << "end " << end;
  }
}

}  // namespace

}  // namespace test_kx_tessellator_geometry
