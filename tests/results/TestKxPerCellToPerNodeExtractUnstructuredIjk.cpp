// Per-cell-to-per-node conversion of hexahedron-ijk meshes: agreement with the logical-grid
// conversion, topology changes, callbacks, refusals and faulty node ids.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BlockMesh.h"
#include "CellSetsIjk.h"
#include "InterfaceStubs.h"
#include "RecordingCallback.h"
#include "gridlux/Gridlux.h"

namespace test_kx_per_cell_to_per_node_extract_unstructured_ijk {

namespace {

using cellsets::SetIjk;

// Hexahedra sharing nodes as in a lattice, ids offset by 3; the end node id can be cut short.
struct HexaTopology : app::HexaTopologyIjk {
  std::size_t endCut = 0;
  HexaTopology(std::size_t i, std::size_t j, std::size_t k) : HexaTopologyIjk(i, j, k, 3) {}
  std::size_t getEndNodeId() const override { return HexaTopologyIjk::getEndNodeId() - endCut; }
};

// One topology object serves a hexahedron-ijk mesh and a curvilinear mesh alike.
struct Meshes {
  stubs::GeometryI geometry;
  app::GeometryIjk geometryIjk{
      [](std::size_t, std::size_t, std::size_t) { return KbVec3d(0, 0, 0); }};
  HexaTopology topology;
  app::HexahedronIjkMesh hexa{geometry, topology};
  app::CurvilinearMesh grid{geometryIjk, topology};
  Meshes(std::size_t i, std::size_t j, std::size_t k) : topology(i, j, k) {}
};

std::vector<double> distinctValues(std::size_t n) {
  std::vector<double> v;
  for (std::size_t c = 0; c < n; ++c) v.push_back(static_cast<double>((c * 7) % 11) - 4);
  return v;
}

// The node-id result agrees with the grid result at every node; ids below the offset are 0.
void expectSameNodes(const Meshes& m, const KiScalardSetI& byId, const KiScalardSetIjk& byIjk) {
  const HexaTopology& t = m.topology;
  EXPECT_EQ(dynamic_cast<const KeXtractedScalarSetI<double>&>(byId).getSize(), t.getEndNodeId());
  for (std::size_t id = 0; id < t.offset; ++id) EXPECT_EQ(byId.get(id), 0.0);
  for (std::size_t k = 0; k <= t.nk; ++k)
    for (std::size_t j = 0; j <= t.nj; ++j)
      for (std::size_t i = 0; i <= t.ni; ++i)
        EXPECT_EQ(byId.get(t.node(i, j, k)), byIjk.get(i, j, k)) << i << "," << j << "," << k;
}

TEST(KxPerCellToPerNodeExtractUnstructuredIjk, EqualsGridResultAlsoAfterTopologyChange) {
  Meshes m(3, 2, 2);
  m.topology.dead = {{1, 1, 0}, {2, 0, 1}};
  m.topology.deadFlag = true;
  std::unique_ptr<KiPerCellToPerNodeExtractUnstructuredIjk> x(
      KiPerCellToPerNodeExtractUnstructuredIjk::getNewInstance(m.hexa, true));
  std::unique_ptr<KiPerCellToPerNodeExtractIjk> grid(
      KiPerCellToPerNodeExtractIjk::getNewInstance(m.grid));
  SetIjk<double> g("g", 3, 2, distinctValues(12));
  const KiScalardSetI& out = x->extractScalarSet(g);
  EXPECT_EQ(out.getName(), "g");
  EXPECT_EQ(out.getBinding(), KiDataSet::PER_NODE);
  expectSameNodes(m, out, grid->extractScalarSet(g));

  // More cells along I and K, another dead cell: the view follows the new counts.
  m.topology.ni = 4;
  m.topology.nk = 3;
  m.topology.dead = {{3, 1, 2}};
  m.topology.stamp = KxTimeStamp::getTimeStamp();
  g.ni = 4;
  g.values = distinctValues(24);
  g.touch();
  EXPECT_EQ(&x->extractScalarSet(g), &out);
  expectSameNodes(m, out, grid->extractScalarSet(g));

  // Fewer cells: no stale count reads beyond the application's grid.
  m.topology.ni = 1;
  m.topology.nj = 1;
  m.topology.nk = 1;
  m.topology.deadFlag = false;
  m.topology.stamp = KxTimeStamp::getTimeStamp();
  g.ni = 1;
  g.nj = 1;
  g.values = {5};
  g.touch();
  expectSameNodes(m, x->extractScalarSet(g), grid->extractScalarSet(g));
  EXPECT_EQ(out.get(m.topology.node(1, 1, 1)), 5.0);

  // No cells at all: every node id keeps 0.
  m.topology.ni = 0;
  m.topology.stamp = KxTimeStamp::getTimeStamp();
  g.values.clear();
  g.touch();
  expectSameNodes(m, x->extractScalarSet(g), grid->extractScalarSet(g));
}

// A cell field sampled from a linear function at the cell centres averages, at every interior
// node, to the function at the node, as on the logical grid.
TEST(KxPerCellToPerNodeExtractUnstructuredIjk, LinearCellFieldGivesNodeValuesInside) {
  const std::size_t n = 4;
  Meshes m(n, n, n);
  const auto f = [](double x, double y, double z) { return 0.5 + 2 * x - 3 * y + 7 * z; };
  SetIjk<double> g("g", n, n, {});
  SetIjk<KbVec3d> gv("gv", n, n, {});
  for (std::size_t k = 0; k < n; ++k)
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t i = 0; i < n; ++i) {
        g.values.push_back(f(i + 0.5, j + 0.5, k + 0.5));
        gv.values.push_back(KbVec3d(i + 0.5, -2.0 * (j + 0.5), f(i + 0.5, j + 0.5, k + 0.5)));
      }
  std::unique_ptr<KiPerCellToPerNodeExtractUnstructuredIjk> x(
      KiPerCellToPerNodeExtractUnstructuredIjk::getNewInstance(m.hexa));
  const KiScalardSetI& out = x->extractScalarSet(g);
  const KiVec3dSetI& outv = x->extractVec3Set(gv);
  for (std::size_t k = 1; k < n; ++k)
    for (std::size_t j = 1; j < n; ++j)
      for (std::size_t i = 1; i < n; ++i) {
        const std::size_t id = m.topology.node(i, j, k);
        EXPECT_NEAR(out.get(id), f(i, j, k), 1e-12);
        EXPECT_NEAR((outv.get(id) - KbVec3d(i, -2.0 * j, f(i, j, k))).length(), 0.0, 1e-12);
      }
}

TEST(KxPerCellToPerNodeExtractUnstructuredIjk, CallbackRefusalAndFaultyNodeIds) {
  Meshes m(2, 1, 1);
  std::unique_ptr<KiPerCellToPerNodeExtractUnstructuredIjk> x(
      KiPerCellToPerNodeExtractUnstructuredIjk::getNewInstance(m.hexa));
  app::RecordingCallback callback;
  x->setExtractorCallback(&callback);

  const SetIjk<KbVec3d> perNode("g", 3, 2, std::vector<KbVec3d>(12), KiDataSet::PER_NODE);
  testing::internal::CaptureStdout();
  EXPECT_THROW(x->extractVec3Set(perNode), KxExtractError);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Convertion of dataset must have a PER_CELL binding\n");
  EXPECT_TRUE(callback.calls.empty());

  // The callback set on this extractor hears the recomputations, once per change.
  SetIjk<double> g("g", 2, 1, {1, 3});
  const KiScalardSetI& out = x->extractScalarSet(g);
  EXPECT_EQ(callback.calls, (std::vector<app::RecordingCallback::Call>{
                                {true, false, false, true}, {false, false, false, true}}));
  EXPECT_EQ(&x->extractScalarSet(g), &out);
  EXPECT_EQ(callback.calls.size(), 2u);
  const std::size_t stamp = out.getTimeStamp();

  // The last node id falls at the end node id: refused, nothing changed.
  m.topology.endCut = 1;
  m.topology.stamp = KxTimeStamp::getTimeStamp();
  const std::size_t last = m.topology.node(2, 1, 1);
  try {
    x->extractScalarSet(g);
    ADD_FAILURE() << "no exception";
  } catch (const std::out_of_range& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("cell 1"), std::string::npos) << what;
    EXPECT_NE(what.find("node id " + std::to_string(last)), std::string::npos) << what;
  }
  EXPECT_EQ(out.getTimeStamp(), stamp);
  EXPECT_EQ(out.get(last), 3.0);
  EXPECT_EQ(out.get(m.topology.node(1, 0, 0)), 2.0);
  EXPECT_EQ(callback.calls.size(), 2u);

  // Null restores the silent observer.
  x->setExtractorCallback(nullptr);
  m.topology.endCut = 0;
  m.topology.stamp = KxTimeStamp::getTimeStamp();
  EXPECT_EQ(x->extractScalarSet(g).get(last), 3.0);
  EXPECT_EQ(callback.calls.size(), 2u);
}

}  // namespace

}  // namespace test_kx_per_cell_to_per_node_extract_unstructured_ijk
