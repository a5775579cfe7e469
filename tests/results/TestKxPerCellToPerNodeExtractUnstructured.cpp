// Per-cell-to-per-node conversion of unstructured meshes: means, dead cells, change detection,
// callbacks, refusals and faulty topologies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "InterfaceStubs.h"
#include "RecordingCallback.h"
#include "UnitCubeMesh.h"
#include "gridlux/KiPerCellToPerNodeExtractUnstructured.h"
#include "gridlux/KxExtractError.h"

namespace test_kx_per_cell_to_per_node_extract_unstructured {

namespace {

using stubs::SurfaceCell;
using Ids = std::vector<std::size_t>;

// A surface mesh of polygons over nodes 0 .. endNode - 1 (coordinates are never read).
struct PolygonMesh {
  stubs::GeometryI geometry;
  stubs::SurfaceTopology topology;
  stubs::SurfaceMesh mesh{geometry, topology};
  PolygonMesh(std::vector<SurfaceCell> cells, std::size_t endNode, std::size_t beginNode = 0)
      : topology(std::move(cells), beginNode, endNode) {}
};

std::unique_ptr<app::ScalarSet> cellValues(const std::string& name, std::vector<double> values) {
  auto set = std::make_unique<app::ScalarSet>(name, KiDataSet::PER_CELL);
  set->values = std::move(values);
  set->touch();
  return set;
}

std::vector<double> valuesOf(const KiScalardSetI& set, std::size_t n) {
  std::vector<double> v;
  for (std::size_t i = 0; i < n; ++i) v.push_back(set.get(i));
  return v;
}

std::size_t sizeOf(const KiScalardSetI& set) {
  return dynamic_cast<const KeXtractedScalarSetI<double>&>(set).getSize();
}

TEST(KxPerCellToPerNodeExtractUnstructured, NodeMeans) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* label;
    std::vector<SurfaceCell> cells;
    std::size_t beginNode, endNode;
    Ids dead;
    std::vector<double> cellValues;
    std::vector<double> nodeValues;
  };
  const Case cases[] = {
      {"two triangles",
       {SurfaceCell({0, 1, 2}), SurfaceCell({1, 3, 2})},
       0,
       4,
       {},
       {2, 4},
       {2, 3, 3, 4}},
      {"second triangle dead",
       {SurfaceCell({0, 1, 2}), SurfaceCell({1, 3, 2})},
       0,
       4,
       {1},
       {2, 4},
       {2, 2, 2, 0}},
      {"every cell dead",
       {SurfaceCell({0, 1, 2}), SurfaceCell({1, 3, 2})},
       0,
       4,
       {0, 1},
       {2, 4},
       {0, 0, 0, 0}},
      {"a node listed twice counts twice, unused nodes and ids below the begin id are 0",
       {SurfaceCell({2, 2, 3}), SurfaceCell({2, 4, 3})},
       2,
       6,
       {},
       {3, 6},
       {0, 0, 4, 4.5, 6, 0}},
      {"quadrangle and triangle",
       {SurfaceCell({0, 1, 4, 3}), SurfaceCell({1, 2, 4})},
       0,
       5,
       {},
       {1, 10},
       {1, 5.5, 10, 1, 5.5}},
      {"no cells", {}, 0, 0, {}, {}, {}},
      {"infinite value",
       {SurfaceCell({0, 1, 2}), SurfaceCell({2, 3, 4})},
       0,
       5,
       {},
       {inf, 1},
       {inf, inf, inf, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    PolygonMesh m(c.cells, c.endNode, c.beginNode);
    m.topology.dead.insert(c.dead.begin(), c.dead.end());
    std::unique_ptr<KiPerCellToPerNodeExtractUnstructured> x(
        KiPerCellToPerNodeExtractUnstructured::getNewInstance(m.mesh, true));
    const auto input = cellValues("g", c.cellValues);
    const KiScalardSetI& out = x->extractScalarSet(*input);
    EXPECT_EQ(out.getName(), "g");
    EXPECT_EQ(out.getBinding(), KiDataSet::PER_NODE);
    EXPECT_EQ(sizeOf(out), c.endNode);
    EXPECT_EQ(valuesOf(out, c.endNode), c.nodeValues);
  }

  // NaN reaches exactly the nodes of its cell.
  PolygonMesh m({SurfaceCell({0, 1, 2}), SurfaceCell({2, 3, 4}), SurfaceCell({3, 4, 5})}, 6);
  std::unique_ptr<KiPerCellToPerNodeExtractUnstructured> x(
      KiPerCellToPerNodeExtractUnstructured::getNewInstance(m.mesh));
  const auto input = cellValues("g", {nan, 1, 3});
  const std::vector<double> v = valuesOf(x->extractScalarSet(*input), 6);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(std::isnan(v[i])) << i;
  EXPECT_EQ(std::vector<double>(v.begin() + 3, v.end()), (std::vector<double>{2, 2, 3}));
}

TEST(KxPerCellToPerNodeExtractUnstructured, RecomputesOnlyWhatChanged) {
  PolygonMesh m({SurfaceCell({0, 1, 2}), SurfaceCell({1, 3, 2})}, 4);
  std::unique_ptr<KiPerCellToPerNodeExtractUnstructured> x(
      KiPerCellToPerNodeExtractUnstructured::getNewInstance(m.mesh));
  app::RecordingCallback callback;
  x->setExtractorCallback(&callback);
  const std::vector<app::RecordingCallback::Call> pair = {{true, false, false, true},
                                                          {false, false, false, true}};

  const auto a = cellValues("a", {2, 4});
  const auto b = cellValues("b", {10, 20});
  const KiScalardSetI& first = x->extractScalarSet(*a);
  EXPECT_EQ(callback.calls, pair);
  const std::size_t stamp = first.getTimeStamp();

  // Unchanged input: the same object, no callback, no new stamp.
  EXPECT_EQ(&x->extractScalarSet(*a), &first);
  EXPECT_EQ(first.getTimeStamp(), stamp);
  EXPECT_EQ(callback.calls.size(), 2u);

  // A, B, A: the third call finds A up to date; B is a set of its own.
  const KiScalardSetI& second = x->extractScalarSet(*b);
  EXPECT_NE(&second, &first);
  EXPECT_EQ(valuesOf(second, 4), (std::vector<double>{10, 15, 15, 20}));
  EXPECT_EQ(&x->extractScalarSet(*a), &first);
  EXPECT_EQ(callback.calls.size(), 4u);
  EXPECT_EQ(valuesOf(first, 4), (std::vector<double>{2, 3, 3, 4}));

  // The geometry alone never recomputes.
  m.geometry.stamp = KxTimeStamp::getTimeStamp();
  x->extractScalarSet(*a);
  EXPECT_EQ(callback.calls.size(), 4u);

  // New values give their own mean only, in the same object.
  a->values = {6, 8};
  a->touch();
  EXPECT_EQ(&x->extractScalarSet(*a), &first);
  EXPECT_EQ(valuesOf(first, 4), (std::vector<double>{6, 7, 7, 8}));
  EXPECT_GT(first.getTimeStamp(), stamp);
  EXPECT_EQ(callback.calls.size(), 6u);

  // A new topology recomputes: fewer nodes, a dead cell.
  m.topology.cells = {SurfaceCell({0, 1, 2})};
  m.topology.endNode = 3;
  m.topology.stamp = KxTimeStamp::getTimeStamp();
  EXPECT_EQ(valuesOf(x->extractScalarSet(*a), 3), (std::vector<double>{6, 6, 6}));
  EXPECT_EQ(sizeOf(first), 3u);
  EXPECT_EQ(callback.calls.size(), 8u);
  EXPECT_EQ(
      std::vector<app::RecordingCallback::Call>(callback.calls.end() - 2, callback.calls.end()),
      pair);
}

TEST(KxPerCellToPerNodeExtractUnstructured, ScalarAndVectorOfOneNameStayApart) {
  PolygonMesh m({SurfaceCell({0, 1, 2}), SurfaceCell({1, 3, 2})}, 4);
  std::unique_ptr<KiPerCellToPerNodeExtractUnstructured> x(
      KiPerCellToPerNodeExtractUnstructured::getNewInstance(m.mesh));
  const auto s = cellValues("v", {2, 4});
  app::Vec3Set v("v", KiDataSet::PER_CELL);
  v.values = {KbVec3d(1, 0, -2), KbVec3d(3, 4, 2)};
  v.touch();
  const KiScalardSetI& scalar = x->extractScalarSet(*s);
  const KiVec3dSetI& vector = x->extractVec3Set(v);
  EXPECT_EQ(vector.getName(), "v");
  EXPECT_EQ(vector.getBinding(), KiDataSet::PER_NODE);
  EXPECT_EQ(vector.get(0), KbVec3d(1, 0, -2));
  EXPECT_EQ(vector.get(1), KbVec3d(2, 2, 0));
  EXPECT_EQ(vector.get(3), KbVec3d(3, 4, 2));
  // Changing the vector input leaves the scalar result alone, and the reverse.
  const std::size_t scalarStamp = scalar.getTimeStamp();
  v.values = {KbVec3d(0, 0, 0), KbVec3d(0, 0, 0)};
  v.touch();
  x->extractVec3Set(v);
  EXPECT_EQ(vector.get(1), KbVec3d(0, 0, 0));
  EXPECT_EQ(scalar.getTimeStamp(), scalarStamp);
  EXPECT_EQ(valuesOf(x->extractScalarSet(*s), 4), (std::vector<double>{2, 3, 3, 4}));
}

TEST(KxPerCellToPerNodeExtractUnstructured, RefusesPerNodeInputThenWorks) {
  PolygonMesh m({SurfaceCell({0, 1, 2}), SurfaceCell({1, 3, 2})}, 4);
  std::unique_ptr<KiPerCellToPerNodeExtractUnstructured> x(
      KiPerCellToPerNodeExtractUnstructured::getNewInstance(m.mesh));
  app::RecordingCallback callback;
  x->setExtractorCallback(&callback);
  app::ScalarSet perNode("g", KiDataSet::PER_NODE);
  perNode.values = {1, 2, 3, 4};
  app::Vec3Set perNodeVec("g", KiDataSet::PER_NODE);
  for (bool vector : {false, true}) {
    testing::internal::CaptureStdout();
    if (vector) {
      EXPECT_THROW(x->extractVec3Set(perNodeVec), KxExtractError);
    } else {
      EXPECT_THROW(x->extractScalarSet(perNode), KxExtractError);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Convertion of dataset must have a PER_CELL binding\n");
  }
  EXPECT_TRUE(callback.calls.empty());
  const auto good = cellValues("g", {2, 4});
  EXPECT_EQ(valuesOf(x->extractScalarSet(*good), 4), (std::vector<double>{2, 3, 3, 4}));
  EXPECT_EQ(callback.calls.size(), 2u);
}

// A topology whose cell may be missing.
struct HoleyTopology : stubs::SurfaceTopology {
  std::size_t missing = SIZE_MAX;
  using stubs::SurfaceTopology::SurfaceTopology;
  const SurfaceCell* getCell(std::size_t id) const override {
    return id == missing ? nullptr : stubs::SurfaceTopology::getCell(id);
  }
};

namespace {

// The conversion throws std::out_of_range naming the cell and the node id outside the range.
void expectNodeIdOutside(KiPerCellToPerNodeExtractUnstructured& x, const KiScalardSetI& input,
                         const std::string& cell, const std::string& node) {
  try {
    x.extractScalarSet(input);
    ADD_FAILURE() << "no exception";
  } catch (const std::out_of_range& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find(cell), std::string::npos) << what;
    EXPECT_NE(what.find(node), std::string::npos) << what;
  }
}

}  // namespace

TEST(KxPerCellToPerNodeExtractUnstructured, FaultyTopologyChangesNothing) {
  stubs::GeometryI geometry;
  HoleyTopology topology({SurfaceCell({0, 1, 2}), SurfaceCell({1, 3, 2})}, 0, 4);
  const stubs::SurfaceMesh mesh(geometry, topology);
  std::unique_ptr<KiPerCellToPerNodeExtractUnstructured> x(
      KiPerCellToPerNodeExtractUnstructured::getNewInstance(mesh));
  app::RecordingCallback callback;
  x->setExtractorCallback(&callback);
  const auto input = cellValues("g", {2, 4});
  const KiScalardSetI& result = x->extractScalarSet(*input);
  const std::size_t stamp = result.getTimeStamp();

  // Cell 1 names node 4, at the end node id; then cell 1 is missing.
  topology.cells[1] = SurfaceCell({1, 4, 2});
  topology.stamp = KxTimeStamp::getTimeStamp();
  expectNodeIdOutside(*x, *input, "cell 1", "node id 4");
  topology.cells[1] = SurfaceCell({1, 3, 2});
  topology.missing = 1;
  EXPECT_THROW(x->extractScalarSet(*input), std::logic_error);
  // A dead missing cell is never asked for.
  topology.dead = {1};
  EXPECT_EQ(valuesOf(x->extractScalarSet(*input), 4), (std::vector<double>{2, 2, 2, 0}));
  topology.dead.clear();
  topology.stamp = KxTimeStamp::getTimeStamp();
  const std::size_t before = callback.calls.size();
  const std::size_t lastStamp = result.getTimeStamp();
  EXPECT_THROW(x->extractScalarSet(*input), std::logic_error);
  EXPECT_EQ(callback.calls.size(), before);
  EXPECT_EQ(result.getTimeStamp(), lastStamp);
  EXPECT_EQ(valuesOf(result, 4), (std::vector<double>{2, 2, 2, 0}));
  EXPECT_GT(lastStamp, stamp);

  // A fresh name that fails leaves no result behind: the next good call reports once.
  const auto other = cellValues("h", {1, 1});
  EXPECT_THROW(x->extractScalarSet(*other), std::logic_error);
  topology.missing = SIZE_MAX;
  topology.stamp = KxTimeStamp::getTimeStamp();
  EXPECT_EQ(valuesOf(x->extractScalarSet(*other), 4), (std::vector<double>{1, 1, 1, 1}));
}

// Ids below the begin node id are outside the topology as well: the conversion throws for them
// before anything changes.
TEST(KxPerCellToPerNodeExtractUnstructured, IdBelowTheBeginNodeIdThrows) {
  stubs::GeometryI geometry;
  HoleyTopology topology({SurfaceCell({1, 2, 3}), SurfaceCell({2, 4, 3})}, 1, 5);
  const stubs::SurfaceMesh mesh(geometry, topology);
  std::unique_ptr<KiPerCellToPerNodeExtractUnstructured> x(
      KiPerCellToPerNodeExtractUnstructured::getNewInstance(mesh));
  const auto input = cellValues("g", {2, 4});
  const KiScalardSetI& result = x->extractScalarSet(*input);
  const std::size_t stamp = result.getTimeStamp();
  topology.cells[1] = SurfaceCell({2, 0, 3});
  topology.stamp = KxTimeStamp::getTimeStamp();
  expectNodeIdOutside(*x, *input, "cell 1", "node id 0");
  EXPECT_EQ(result.getTimeStamp(), stamp);
}

// A cell field sampled from a linear function at the cell centres averages, at every interior
// node of a regular lattice, to the function at the node: the cells around such a node are
// symmetric about it, for the hexahedra and for their split into tetrahedra alike.
TEST(KxPerCellToPerNodeExtractUnstructured, LinearCellFieldGivesNodeValuesInside) {
  const std::size_t n = 6;
  const auto f = [](const KbVec3d& p) { return 0.5 + 2 * p.x - 3 * p.y + 7 * p.z; };
  const auto fv = [&](const KbVec3d& p) { return KbVec3d(f(p), -p.x + p.z, 4 * p.y); };
  const auto check = [&](const KiVolumeMeshUnstructured& mesh, const app::Geometry& geometry) {
    const KiVolumeTopologyExplicitI& topology = mesh.getTopology();
    app::ScalarSet g("g", KiDataSet::PER_CELL);
    app::Vec3Set gv("gv", KiDataSet::PER_CELL);
    for (std::size_t c = 0; c < topology.getNumCells(); ++c) {
      const KbVec3d centre = topology.getCell(c)->getCenter(geometry);
      g.values.push_back(f(centre));
      gv.values.push_back(fv(centre));
    }
    std::unique_ptr<KiPerCellToPerNodeExtractUnstructured> x(
        KiPerCellToPerNodeExtractUnstructured::getNewInstance(mesh, false));
    const KiScalardSetI& out = x->extractScalarSet(g);
    const KiVec3dSetI& outv = x->extractVec3Set(gv);
    for (std::size_t k = 1; k < n; ++k)
      for (std::size_t j = 1; j < n; ++j)
        for (std::size_t i = 1; i < n; ++i) {
          const std::size_t id = app::latticeNode(n, i, j, k);
          const KbVec3d p = geometry.getCoord(id);
          EXPECT_NEAR(out.get(id), f(p), 1e-12) << id;
          EXPECT_NEAR((outv.get(id) - fv(p)).length(), 0.0, 1e-12) << id;
        }
  };
  const auto hex = app::makeHexMesh(n);
  check(*hex, hex->geometry);
  const auto tet = app::makeTetMesh(n);
  check(*tet, tet->geometry);
}

// Made parallel, the conversion gives the serial means to the bit (values that are not sums of
// exact binary fractions, so that any other order of additions would show), with dead cells, on
// hexahedra and tetrahedra large enough for several runs of cells and node ranges; a faulty cell
// throws for the first faulty cell as serially, and nothing changes.
// The two conversions' scalar and vector means agree bit for bit on every node id below numNodes.
void expectSameBits(const KiScalardSetI& a, const KiScalardSetI& b, const KiVec3dSetI& av,
                    const KiVec3dSetI& bv, std::size_t numNodes) {
  for (std::size_t id = 0; id < numNodes; ++id) {
    const double u = a.get(id), v = b.get(id);
    ASSERT_EQ(std::memcmp(&u, &v, sizeof u), 0) << id;
    const KbVec3d p = av.get(id), q = bv.get(id);
    ASSERT_EQ(std::memcmp(&p, &q, sizeof p), 0) << id;
  }
}

TEST(KxPerCellToPerNodeExtractUnstructured, ParallelGivesTheSerialMeansToTheBit) {
  auto hex = app::makeHexMesh(20);
  auto tet = app::makeTetMesh(12);
  const std::pair<const char*, KiVolumeMeshUnstructured*> meshes[] = {{"hexahedra", hex.get()},
                                                                      {"tetrahedra", tet.get()}};
  for (const auto& m : meshes) {
    SCOPED_TRACE(m.first);
    const std::size_t numCells = m.second->getTopology().getNumCells();
    std::vector<bool> dead(numCells, false);
    for (std::size_t c = 3; c < numCells; c += 7) dead[c] = true;
    if (m.second == hex.get()) {
      hex->topology.setDead(dead);
    } else {
      tet->topology.setDead(dead);
    }
    app::ScalarSet g("g", KiDataSet::PER_CELL);
    app::Vec3Set gv("gv", KiDataSet::PER_CELL);
    for (std::size_t c = 0; c < numCells; ++c) {
      const double x = static_cast<double>(c);
      g.values.push_back(std::sin(0.37 * x) / 3.0 + 1e-3 * x);
      gv.values.emplace_back(0.1 * x / 7.0, std::cos(x), 1.0 / (1.0 + x));
    }
    g.touch();
    gv.touch();
    std::unique_ptr<KiPerCellToPerNodeExtractUnstructured> serial(
        KiPerCellToPerNodeExtractUnstructured::getNewInstance(*m.second, false));
    std::unique_ptr<KiPerCellToPerNodeExtractUnstructured> parallel(
        KiPerCellToPerNodeExtractUnstructured::getNewInstance(*m.second, true));
    const KiScalardSetI& a = serial->extractScalarSet(g);
    const KiScalardSetI& b = parallel->extractScalarSet(g);
    const KiVec3dSetI& av = serial->extractVec3Set(gv);
    const KiVec3dSetI& bv = parallel->extractVec3Set(gv);
    const std::size_t numNodes = m.second->getTopology().getEndNodeId();
    ASSERT_EQ(sizeOf(a), numNodes);
    ASSERT_EQ(sizeOf(b), numNodes);
    expectSameBits(a, b, av, bv, numNodes);
  }

  // Cells 7000 and 100 name ids past the end; 7000 lies in a later run of cells.
  const std::size_t n = 20;
  std::vector<std::size_t> ids = app::hexCellIds(n);
  const std::size_t end = hex->geometry.coords.size();
  ids[8 * 7000 + 4] = end + 2;
  ids[8 * 100 + 6] = end;
  hex->topology.setCells(ids, 8, end);
  const auto input = cellValues("g", std::vector<double>(n * n * n, 1.0));
  for (bool parallel : {false, true}) {
    std::unique_ptr<KiPerCellToPerNodeExtractUnstructured> x(
        KiPerCellToPerNodeExtractUnstructured::getNewInstance(*hex, parallel));
    expectNodeIdOutside(*x, *input, "cell 100 ", "node id " + std::to_string(end));
  }
}

// The parallel means equal the serial ones to the bit whatever the order of cells and node ids:
// hexahedra enough for several waves of runs, their node ids shuffled and their cells reversed
// (so that the nodes of a run fall in blocks in any order), with dead cells; converted twice,
// with other values the second time, so that the second conversion reuses the first one's
// scratch.
TEST(KxPerCellToPerNodeExtractUnstructured, ParallelGivesTheSerialMeansInAnyOrder) {
  const std::size_t n = 34;
  auto hex = app::makeHexMesh(n);
  const std::size_t numNodes = hex->geometry.coords.size();
  std::vector<std::size_t> relabel(numNodes);
  for (std::size_t id = 0; id < numNodes; ++id) relabel[id] = id;
  std::mt19937_64 random(12345);
  std::shuffle(relabel.begin(), relabel.end(), random);
  std::vector<std::size_t> ids;
  std::size_t h[8];
  for (std::size_t c = n * n * n; c-- > 0;) {
    app::hexNodes(n, c % n, c / n % n, c / (n * n), h);
    for (std::size_t node : h) ids.push_back(relabel[node]);
  }
  hex->topology.setCells(ids, 8, numNodes);
  const std::size_t numCells = n * n * n;
  std::vector<bool> dead(numCells, false);
  for (std::size_t c = 5; c < numCells; c += 11) dead[c] = true;
  hex->topology.setDead(dead);

  app::ScalarSet g("g", KiDataSet::PER_CELL);
  app::Vec3Set gv("gv", KiDataSet::PER_CELL);
  std::unique_ptr<KiPerCellToPerNodeExtractUnstructured> serial(
      KiPerCellToPerNodeExtractUnstructured::getNewInstance(*hex, false));
  std::unique_ptr<KiPerCellToPerNodeExtractUnstructured> parallel(
      KiPerCellToPerNodeExtractUnstructured::getNewInstance(*hex, true));
  for (double scale : {1.0, -0.3}) {
    SCOPED_TRACE(scale);
    g.values.clear();
    gv.values.clear();
    for (std::size_t c = 0; c < numCells; ++c) {
      const double x = static_cast<double>(c);
      g.values.push_back(scale * std::sin(0.37 * x) / 3.0 + 1e-3 * x);
      gv.values.emplace_back(0.1 * x / 7.0, scale * std::cos(x), 1.0 / (1.0 + x));
    }
    g.touch();
    gv.touch();
    const KiScalardSetI& a = serial->extractScalarSet(g);
    const KiScalardSetI& b = parallel->extractScalarSet(g);
    const KiVec3dSetI& av = serial->extractVec3Set(gv);
    const KiVec3dSetI& bv = parallel->extractVec3Set(gv);
    ASSERT_EQ(sizeOf(b), numNodes);
    expectSameBits(a, b, av, bv, numNodes);
  }
}

}  // namespace

}  // namespace test_kx_per_cell_to_per_node_extract_unstructured
