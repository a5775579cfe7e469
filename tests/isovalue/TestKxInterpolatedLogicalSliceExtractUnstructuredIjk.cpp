// Fractional-index slices of ijk meshes of explicit cells: node positions on an axis-aligned
// lattice against the structured slice, layer field and filter reuse, the level shift, carried
// sets, binding errors and bad cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "LogicalSliceTestMeshes.h"
#include "isovalue/KxInterpolatedLogicalSliceExtractUnstructuredIjk.h"

namespace test_kx_interpolated_logical_slice_extract_unstructured_ijk {

using namespace slicetest;

namespace {

using Extract = KxInterpolatedLogicalSliceExtractUnstructuredIjk;
using ResultSets = KeXtractedMeshUnstructured<double, V>;

std::size_t count(const KiSurfaceMeshUnstructured& m) { return m.getTopology().getNumCells(); }

// The factory returns the interface. The cast to the concrete class gives the tests access to the
// layer field and layer filter, and the returned pointer owns the extractor. The lattice has to
// outlive it.
std::unique_ptr<Extract> forHexahedra(Lattice& g) {
  return owned(dynamic_cast<Extract*>(
      KiInterpolatedLogicalSliceExtractUnstructuredIjk::getNewInstance(g.hexahedronIjk, false)));
}

std::unique_ptr<Extract> forCells(Lattice& g) {
  return owned(dynamic_cast<Extract*>(
      KiInterpolatedLogicalSliceExtractUnstructuredIjk::getNewInstance(g.unstructuredIjk, true)));
}

// Orders nodes by x, then y, then z, so that two slices can be compared by position although they
// may number their nodes differently.
std::vector<V> sorted(std::vector<V> v) {
  std::sort(v.begin(), v.end(), [](const V& a, const V& b) {
    return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
  });
  return v;
}

}  // namespace

TEST(KxInterpolatedLogicalSliceExtractUnstructuredIjk, MatchesTheStructuredSliceOnALattice) {
  Lattice g(4, 3, 2);
  auto structured = owned(KiInterpolatedLogicalSliceExtract::getNewInstance(g.regular, false));
  // None of the indices is integral. On an integral one this extractor moves one percent into the
  // layer while the structured slice stays on the node plane, so the two would not match.
  struct Case {
    KiSliceAxis axis;
    double x;
  } cases[] = {{J, 1.25}, {J, 2.75}, {I, 0.5}, {I, 3.125}, {K, 0.25}, {K, 1.625}};
  // Each way of describing the cells gets its own extractor, which then serves all cases and has
  // to change axis and layer on the way.
  for (auto* make : {&forHexahedra, &forCells}) {
    auto x = (*make)(g);
    for (const Case& c : cases) {
      const KiSurfaceMeshUnstructured& m = x->extractInterpolatedLogicalSlice(c.axis, c.x);
      const KiSurfaceMeshUnstructured& s = structured->extractInterpolatedLogicalSlice(c.axis, c.x);
      ASSERT_EQ(count(m), count(s)) << c.axis << " " << c.x;
      const std::vector<V> got = sorted(nodesOf(m)), want = sorted(nodesOf(s));
      ASSERT_EQ(got.size(), want.size()) << c.axis << " " << c.x;
      for (std::size_t n = 0; n < got.size(); ++n) {
        EXPECT_NEAR(got[n][c.axis], c.x, 1e-12) << c.axis << " " << c.x;
        EXPECT_NEAR((got[n] - want[n]).length(), 0.0, 1e-12) << c.axis << " " << c.x;
      }
    }
  }
}

TEST(KxInterpolatedLogicalSliceExtractUnstructuredIjk, IntegralIndexLiesOnePercentInsideTheLayer) {
  Lattice g(4, 3, 2);
  auto x = forHexahedra(g);
  // Within a layer the field runs from 0 at the lower nodes to 1 at the upper ones. Fraction 0 is
  // shifted to 0.01, so index 1 gives y = 1.01. Index 3 is layer 2 with fraction 1, which is
  // shifted inwards to 0.99 and gives 2.99.
  struct Case {
    double x, y;
  } cases[] = {{1.0, 1.01}, {0.0, 0.01}, {3.0, 2.99}, {-0.0, 0.01}};
  for (const Case& c : cases) {
    const std::vector<V> nodes = nodesOf(x->extractInterpolatedLogicalSlice(J, c.x));
    ASSERT_EQ(nodes.size(), 15u) << c.x;
    for (const V& p : nodes) EXPECT_NEAR(p.y, c.y, 1e-12) << c.x;
  }
}

TEST(KxInterpolatedLogicalSliceExtractUnstructuredIjk, FractionMovesKeepTheLayerFieldAndFilter) {
  Lattice g(4, 3, 2);
  auto x = forHexahedra(g);
  Recorder rec;
  x->setExtractorCallback(&rec);
  x->extractInterpolatedLogicalSlice(J, 1.25);
  // The time stamps stand for the contents: as long as they stay equal, neither the field nor the
  // filter has been written again.
  const std::size_t field = x->getLayerField().getTimeStamp();
  const std::size_t filter = x->getLayerFilter().getTimeStamp();
  EXPECT_EQ(rec.takeBegins(), std::vector<Flags>{kRebuild});
  // The inner isosurface is asked at the new fraction: a new level, a full rebuild.
  const std::vector<V> nodes = nodesOf(x->extractInterpolatedLogicalSlice(J, 1.75));
  EXPECT_EQ(rec.takeBegins(), std::vector<Flags>{kRebuild});
  EXPECT_EQ(x->getLayerField().getTimeStamp(), field);
  EXPECT_EQ(x->getLayerFilter().getTimeStamp(), filter);
  for (const V& p : nodes) EXPECT_NEAR(p.y, 1.75, 1e-12);
  x->extractInterpolatedLogicalSlice(J, 1.75);
  EXPECT_TRUE(rec.takeBegins().empty());
  // Moved coordinates keep the layer too; the inner extractor moves the nodes.
  g.lattice.fill(g.ids, [](std::size_t i, std::size_t j, std::size_t k) {
    return V(static_cast<double>(i), 2.0 * static_cast<double>(j), static_cast<double>(k));
  });
  for (const V& p : nodesOf(x->extractInterpolatedLogicalSlice(J, 1.75)))
    EXPECT_NEAR(p.y, 3.5, 1e-12);
  EXPECT_EQ(rec.takeBegins(), std::vector<Flags>{kMoved});
  EXPECT_EQ(x->getLayerField().getTimeStamp(), field);
}

TEST(KxInterpolatedLogicalSliceExtractUnstructuredIjk, ANewLayerResetsTheNodesLeftBehind) {
  Lattice g(4, 3, 2);
  auto x = forCells(g);
  // Reads the field at the 5 * 3 nodes of node layer j, which the vectors of 15 zeros and ones are
  // compared with.
  auto fieldAt = [&](std::size_t j) {
    std::vector<double> v;
    for (std::size_t k = 0; k <= 2; ++k)
      for (std::size_t i = 0; i <= 4; ++i) v.push_back(x->getLayerField().get(g.ids.node(i, j, k)));
    return v;
  };
  const std::vector<double> zeros(15, 0.0), ones(15, 1.0);
  x->extractInterpolatedLogicalSlice(J, 2.5);
  EXPECT_EQ(fieldAt(2), zeros);
  EXPECT_EQ(fieldAt(3), ones);
  const std::size_t stamp = x->getLayerField().getTimeStamp();
  // Cell layer 1 lies between node layers 1 and 2. Node layer 2 changes from lower to upper side
  // and so from 0 to 1, while node layer 3 is no longer part of the layer and must fall back to 0.
  x->extractInterpolatedLogicalSlice(J, 1.5);
  EXPECT_NE(x->getLayerField().getTimeStamp(), stamp);
  EXPECT_EQ(fieldAt(1), zeros);
  EXPECT_EQ(fieldAt(2), ones);
  EXPECT_EQ(fieldAt(3), zeros);
  // The field covers all 5 * 4 * 3 nodes of the mesh, not just those of the layer.
  EXPECT_EQ(sizeOf<double>(x->getLayerField()), 60u);
}

TEST(KxInterpolatedLogicalSliceExtractUnstructuredIjk, FiltersDeadCellsAndEmptyRequests) {
  Lattice g(4, 3, 2);
  auto x = forHexahedra(g);
  Filter none([](std::size_t, std::size_t, std::size_t) { return false; });
  EXPECT_EQ(count(x->extractInterpolatedLogicalSlice(J, 1.5, &none)), 0u);
  // A new filter stamp rebuilds the layer even for the same request.
  none.accept = [](std::size_t i, std::size_t, std::size_t) { return i != 0; };
  // The filter is the same object with a new rule, so its time stamp is the one sign of the
  // change. Refusing i = 0 removes 2 of the 8 cells.
  none.touch();
  EXPECT_EQ(count(x->extractInterpolatedLogicalSlice(J, 1.5, &none)), 6u);
  // Cell (3, 1, 1) lies in the sliced layer and passes the filter, so its death takes away one
  // more polygon.
  g.kill({{3, 1, 1}});
  EXPECT_EQ(count(x->extractInterpolatedLogicalSlice(J, 1.5, &none)), 5u);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    int axis;
    double x;
  } empty[] = {{J, 3.0001}, {J, -0.5},  {J, nan}, {J, inf},
               {J, -inf},   {J, 1e300}, {3, 1.5}, {-1, 1.5}};
  // These requests run without a filter, so an empty result comes from the index or the axis
  // alone.
  for (const Case& c : empty) {
    EXPECT_EQ(count(x->extractInterpolatedLogicalSlice(static_cast<KiSliceAxis>(c.axis), c.x)), 0u)
        << c.axis << " " << c.x;
  }
}

TEST(KxInterpolatedLogicalSliceExtractUnstructuredIjk, CarriesSetsAndForwardsBindingErrors) {
  Lattice g(4, 3, 2);
  auto x = forCells(g);
  app::ScalarSet linear("linear", KiDataSet::PER_NODE);
  // The values are linear in the coordinates, so interpolation must reproduce the formula at each
  // slice node, whichever edge the node lies on.
  for (const V& p : g.lattice.coords) linear.values.push_back(2 * p.x - 3 * p.y + 5 * p.z);
  linear.touch();
  SetIjk<double> ids("ids", KiDataSet::PER_CELL);
  ids.sample(g.topology, [](std::size_t i, std::size_t j, std::size_t k) {
    return static_cast<double>(i + 4 * (j + 3 * k));
  });
  const KiSurfaceMeshUnstructured& m = x->extractInterpolatedLogicalSlice(K, 0.25);
  const std::vector<V> nodes = nodesOf(m);
  const KiScalardSetI& s = x->extractScalarSet(linear);
  ASSERT_EQ(sizeOf(s), nodes.size());
  for (std::size_t n = 0; n < nodes.size(); ++n)
    EXPECT_NEAR(s.get(n), 2 * nodes[n].x - 3 * nodes[n].y + 5 * nodes[n].z, 1e-12);
  // Each polygon takes the value of the layer cell it cuts, which holds its centre.
  const KiScalardSetI& c = x->extractScalarSet(ids);
  ASSERT_EQ(sizeOf(c), count(m));
  for (std::size_t p = 0; p < count(m); ++p) {
    const KiCell* cell = m.getTopology().getCell(p);
    // Index 0.25 cuts cell layer k = 0, where the cell number is i + 4 j. The mean of the corners
    // lies inside the cut cell, so rounding down finds i and j: a centre at (2.5, 1.5) belongs to
    // cell 2 + 4 * 1 = 6.
    V centre(0, 0, 0);
    for (std::size_t i = 0; i < cell->getNumNodes(); ++i)
      centre = centre + nodes[cell->getNodeIndex(i)];
    centre = centre * (1.0 / static_cast<double>(cell->getNumNodes()));
    EXPECT_EQ(c.get(p), std::floor(centre.x) + 4 * std::floor(centre.y));
  }

  // The four refused bindings: a message, KxExtractError, nothing changed.
  app::ScalarSet perCell("perCell", KiDataSet::PER_CELL);
  app::Vec3Set perCellVec("perCellVec", KiDataSet::PER_CELL);
  SetIjk<double> perNodeIjk("perNodeIjk", KiDataSet::PER_NODE);
  SetIjk<V> perNodeIjkVec("perNodeIjkVec", KiDataSet::PER_NODE);
  // The casts choose between the overloads for flat and for ijk sets. Flat sets are accepted per
  // node and ijk sets per cell, and each entry here pairs an interface with the opposite binding.
  const std::function<void()> refused[] = {
      [&] { x->extractScalarSet(static_cast<const KiScalardSetI&>(perCell)); },
      [&] { x->extractVec3Set(static_cast<const KiVec3dSetI&>(perCellVec)); },
      [&] { x->extractScalarSet(static_cast<const KiScalardSetIjk&>(perNodeIjk)); },
      [&] { x->extractVec3Set(static_cast<const KiVec3dSetIjk&>(perNodeIjkVec)); },
  };
  // Counted before the refused calls, so that a set registered before the error was raised would
  // be noticed at the end.
  const std::size_t sets = dynamic_cast<const ResultSets&>(m).getNumScalarSets();
  for (const auto& call : refused) {
    // The message goes to standard output. Each capture has to be ended by reading it before the
    // next round starts a new one.
    testing::internal::CaptureStdout();
    EXPECT_THROW(call(), KxExtractError);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("must have a binding"),
              std::string::npos);
    EXPECT_EQ(&x->getExtract(), &m);
    EXPECT_EQ(count(m), 12u);
  }
  EXPECT_EQ(dynamic_cast<const ResultSets&>(m).getNumScalarSets(), sets);
}

TEST(KxInterpolatedLogicalSliceExtractUnstructuredIjk, BadLayerCellsChangeNothing) {
  Lattice g(4, 3, 2);
  auto x = forCells(g);
  x->extractInterpolatedLogicalSlice(J, 1.5);
  const std::size_t field = x->getLayerField().getTimeStamp();
  const std::size_t filter = x->getLayerFilter().getTimeStamp();
  const std::size_t topology = x->getExtract().getTopology().getTimeStamp();

  // A node id beyond the range in a cell of the requested layer.
  g.cells.cell(2, 2, 1).ids[6] = 60;
  // A plain try block, because the text of the exception is checked as well as its type.
  try {
    x->extractInterpolatedLogicalSlice(J, 2.5);
    FAIL() << "no exception";
  } catch (const std::out_of_range& e) {
    EXPECT_NE(std::string(e.what()).find("cell 22 names node id 60"), std::string::npos)
        << e.what();
  }
  // A cell without iso-parametric coordinates.
  g.cells.cell(2, 2, 1).ids[6] = g.ids.node(3, 3, 2);
  g.cells.cell(1, 2, 0).withoutIsoCoords = true;
  EXPECT_THROW(x->extractInterpolatedLogicalSlice(J, 2.5), KiAbstractMethodError);
  // Both requests failed before anything was written: field, filter and topology keep their
  // stamps, and the slice at 1.5 is still there with its 8 polygons.
  EXPECT_EQ(x->getLayerField().getTimeStamp(), field);
  EXPECT_EQ(x->getLayerFilter().getTimeStamp(), filter);
  EXPECT_EQ(x->getExtract().getTopology().getTimeStamp(), topology);
  EXPECT_EQ(count(x->getExtract()), 8u);

  // Once repaired, the same request builds; a bad cell outside the layer is never read.
  g.cells.cell(1, 2, 0).withoutIsoCoords = false;
  g.cells.cell(0, 0, 0).ids[0] = 1000;
  // No time stamp was touched after the repair, so this also shows that the failed requests were
  // not remembered as done.
  const std::vector<V> nodes = nodesOf(x->extractInterpolatedLogicalSlice(J, 2.5));
  EXPECT_EQ(nodes.size(), 15u);
  for (const V& p : nodes) EXPECT_NEAR(p.y, 2.5, 1e-12);
}

TEST(KxInterpolatedLogicalSliceExtractUnstructuredIjk, NullCellsOfTheLayerAreSkipped) {
  Lattice g(4, 3, 2);
  auto x = forCells(g);
  // Cells (1, 2, 0) and (3, 2, 1) of layer j = 2, and one outside it.
  g.cells.nulls = {1 + 4 * 2, 3 + 4 * (2 + 3), 0};
  const KiSurfaceMeshUnstructured& m = x->extractInterpolatedLogicalSlice(J, 2.5);
  EXPECT_EQ(count(m), 6u);
  for (const V& p : nodesOf(m)) EXPECT_NEAR(p.y, 2.5, 1e-12);
  SetIjk<double> ids("ids", KiDataSet::PER_CELL);
  ids.sample(g.topology, [](std::size_t i, std::size_t j, std::size_t k) {
    return double(i + 4 * (j + 3 * k));
  });
  const KiScalardSetI& carried = x->extractScalarSet(ids);
  ASSERT_EQ(sizeOf(carried), 6u);
  // The carried cell numbers show that the two null cells are the ones left out, and that skipping
  // them does not shift the values of the others.
  for (std::size_t c = 0; c < 6; ++c) {
    EXPECT_NE(carried.get(c), 9.0);
    EXPECT_NE(carried.get(c), 23.0);
  }
  // The cells come back: the layer is read again.
  g.cells.nulls.clear();
  // Request and filter are unchanged, so the touched topologies are what makes the extractor read
  // the cells again.
  g.touchTopologies();
  EXPECT_EQ(count(x->extractInterpolatedLogicalSlice(J, 2.5)), 8u);
}

TEST(KxInterpolatedLogicalSliceExtractUnstructuredIjk, EmptyMeshesAndSetsBeforeTheFirstSlice) {
  Lattice g(4, 0, 2);
  for (auto* make : {&forHexahedra, &forCells}) {
    auto x = (*make)(g);
    // Both sets have an accepted binding but are left unfilled, as an empty slice has no use for
    // their values.
    SetIjk<double> ids("ids", KiDataSet::PER_CELL);
    app::ScalarSet values("values", KiDataSet::PER_NODE);
    EXPECT_EQ(sizeOf(x->extractScalarSet(ids)), 0u);
    EXPECT_EQ(sizeOf(x->extractScalarSet(values)), 0u);
    EXPECT_EQ(count(x->getExtract()), 0u);
    for (KiSliceAxis axis : {I, J, K}) {
      EXPECT_EQ(count(x->extractInterpolatedLogicalSlice(axis, 0.0)), 0u) << axis;
      EXPECT_EQ(count(x->extractInterpolatedLogicalSlice(axis, 0.5)), 0u) << axis;
    }
  }
}

}  // namespace test_kx_interpolated_logical_slice_extract_unstructured_ijk
