// Fractional-index slices of structured meshes: the index split, golden slices of a 4 x 3 x 2
// lattice in every structured form, the change table, carried sets, filters and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "LogicalSliceTestMeshes.h"
#include "isovalue/KxInterpolatedLogicalSliceExtract.h"
#include "surface/KxLogicalSliceExtractDataSet.h"

namespace test_kx_interpolated_logical_slice_extract {

using namespace slicetest;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

std::size_t count(const KiSurfaceMeshUnstructured& m) { return m.getTopology().getNumCells(); }

// The three structured extractors over one lattice.
std::vector<std::unique_ptr<KiInterpolatedLogicalSliceExtract>> allKinds(Lattice& g) {
  // Callers rely on this order: the golden test compares entries 1 and 2, rectilinear and
  // curvilinear, with entry 0, the regular one. The extractors are built on meshes of the lattice,
  // so the lattice has to outlive the returned vector.
  std::vector<std::unique_ptr<KiInterpolatedLogicalSliceExtract>> out;
  out.emplace_back(KiInterpolatedLogicalSliceExtract::getNewInstance(g.regular, false));
  out.emplace_back(KiInterpolatedLogicalSliceExtract::getNewInstance(g.rectilinear, true));
  out.emplace_back(KiInterpolatedLogicalSliceExtract::getNewInstance(g.curvilinear, false));
  return out;
}

}  // namespace

TEST(KxFractionalSliceLayer, SplitsTheIndexBeforeConvertingIt) {
  // The largest size_t marks a request that hits no layer.
  const std::size_t none = SIZE_MAX;
  // Two to the number of bits in size_t, one more than the largest size_t. Converting it to an
  // integer would be undefined behaviour, so the split has to compare as a double first. Half of
  // it still fits and is exactly SIZE_MAX / 2 + 1.
  const double big = std::ldexp(1.0, std::numeric_limits<std::size_t>::digits);
  // With 3 cells, 1.25 splits into layer 1 and fraction 0.25. The index 3.0 names the far face,
  // which belongs to the last cell layer, hence layer 2 and fraction 1. Above the count the layer
  // is gone but the fraction stays, as 3.5 gives 0.5, while negative, infinite and NaN input gives
  // fraction 0.
  struct Case {
    int axis;
    double x;
    std::size_t n;
    std::size_t layer;
    double fraction;
  } cases[] = {
      {J, 1.25, 3, 1, 0.25},
      {J, 3.0, 3, 2, 1.0},
      {J, 1.0, 3, 1, 0.0},
      {J, 0.0, 3, 0, 0.0},
      {J, -0.0, 3, 0, 0.0},
      {J, 3.5, 3, none, 0.5},
      {J, -0.5, 3, none, 0.0},
      {J, kNaN, 3, none, 0.0},
      {J, kInf, 3, none, 0.0},
      {J, -kInf, 3, none, 0.0},
      {J, 1e300, 3, none, 0.0},
      {J, 0.0, 0, none, 0.0},
      {J, 0.5, 0, none, 0.5},
      {3, 1.25, 3, none, 0.0},
      {-1, 1.25, 3, none, 0.0},
      {I, 1.25, 3, 1, 0.25},
      {K, 2.75, 3, 2, 0.75},
      // Beyond every count: no conversion may take place.
      {J, big, SIZE_MAX, none, 0.0},
      {J, big / 2, SIZE_MAX, SIZE_MAX / 2 + 1, 0.0},
  };
  for (const Case& c : cases) {
    Topology t(c.axis == I ? c.n : 1, c.axis == I ? 1 : c.n, c.n);
    const KxFractionalSliceLayer s = KxFractionalSliceLayer::split(c.axis, c.x, t);
    EXPECT_EQ(s.layer, c.layer) << c.axis << " " << c.x << " " << c.n;
    EXPECT_EQ(s.fraction, c.fraction) << c.axis << " " << c.x << " " << c.n;
    // Negative zero compares equal to zero, so the check above would let it pass. The sign bit
    // tells them apart for the input -0.0.
    EXPECT_FALSE(std::signbit(s.fraction)) << c.x;
  }
}

// An integral index names the same node layer as the logical slice of that index (its lower
// face, or the far face at the cell count). Both layer types share one program, so their names
// must differ.
TEST(KxFractionalSliceLayer, IntegralIndexAgreesWithTheLogicalSliceLayer) {
  for (int axis : {I, J, K}) {
    // With a single cell, both faces 0 and 1 belong to layer 0, and only the fraction separates
    // them.
    for (std::size_t n : {1u, 3u}) {
      Topology t(axis == I ? n : 2, axis == J ? n : 2, axis == K ? n : 2);
      for (std::size_t x = 0; x <= n; ++x) {
        const KxFractionalSliceLayer s =
            KxFractionalSliceLayer::split(axis, static_cast<double>(x), t);
        KxSliceLayer logical;
        ASSERT_TRUE(KxSliceLayer::make(static_cast<KiSliceAxis>(axis), x, x, t, logical));
        EXPECT_EQ(s.layer, logical.cell) << axis << " " << x;
        // Layer plus fraction must restore the node layer: for n = 3, index 1 is 1 + 0 and index 3
        // is 2 + 1. Such small whole numbers are exact in a double, so plain equality will do.
        EXPECT_EQ(static_cast<double>(s.layer) + s.fraction, static_cast<double>(logical.node))
            << axis << " " << x;
      }
    }
  }
}

TEST(KxInterpolatedLogicalSliceExtract, GoldenSlicesOfEveryStructuredKind) {
  Lattice g(4, 3, 2);
  struct Case {
    int axis;
    double x;
    std::size_t polygons, nodes;
    double at;  // the nodes' coordinate along the axis
  } cases[] = {
      {J, 1.25, 8, 15, 1.25}, {J, 3.0, 8, 15, 3.0}, {J, 1.0, 8, 15, 1.0},    {J, -0.0, 8, 15, 0.0},
      {I, 2.5, 6, 12, 2.5},   {I, 4.0, 6, 12, 4.0}, {K, 0.75, 12, 20, 0.75}, {K, 2.0, 12, 20, 2.0},
      {J, 3.0001, 0, 0, 0},   {J, -0.5, 0, 0, 0},   {J, kNaN, 0, 0, 0},      {J, kInf, 0, 0, 0},
      {J, -kInf, 0, 0, 0},    {J, 1e300, 0, 0, 0},  {3, 1.25, 0, 0, 0},      {-1, 1.25, 0, 0, 0},
  };
  auto kinds = allKinds(g);
  for (const Case& c : cases) {
    std::vector<std::vector<V>> results;
    for (auto& x : kinds) {
      const KiSurfaceMeshUnstructured& m =
          x->extractInterpolatedLogicalSlice(static_cast<KiSliceAxis>(c.axis), c.x);
      // The extractors are reused for all cases, so the empty requests also show that the polygons
      // of the slice before them are gone.
      ASSERT_EQ(count(m), c.polygons) << c.axis << " " << c.x;
      const std::vector<V> nodes = nodesOf(m);
      ASSERT_EQ(nodes.size(), c.nodes) << c.axis << " " << c.x;
      // The end of the node ids equals the node count, so the numbering has no gaps.
      EXPECT_EQ(m.getTopology().getEndNodeId(), c.nodes);
      // The rows with axis 3 and -1 have no nodes, as asserted above, so the axis does not index a
      // vector out of range here.
      for (const V& p : nodes) EXPECT_DOUBLE_EQ(p[c.axis], c.at) << c.axis << " " << c.x;
      for (const auto& polygon : polygonsOf(m)) EXPECT_EQ(polygon.size(), 4u);
      results.push_back(nodes);
    }
    // Positions must agree exactly and in the same order, so the three mesh forms also have to
    // number their nodes alike.
    EXPECT_EQ(results[1], results[0]) << "rectilinear " << c.axis << " " << c.x;
    EXPECT_EQ(results[2], results[0]) << "curvilinear " << c.axis << " " << c.x;
  }
}

TEST(KxInterpolatedLogicalSliceExtract, CornerOrderNumberingAndSourceCells) {
  Lattice g(4, 3, 2);
  auto x = owned(KiInterpolatedLogicalSliceExtract::getNewInstance(g.regular, false));
  SetIjk<double> ids("ids", KiDataSet::PER_CELL);
  // Each cell carries its own flat index, so the extracted set names the source cell of each
  // polygon. Cell (0, 1, 1) holds 0 + 4 * (1 + 3 * 1) = 16, the second source of the J slice
  // below.
  ids.sample(g.topology, [&](std::size_t i, std::size_t j, std::size_t k) {
    return static_cast<double>(i + 4 * (j + 3 * k));
  });
  struct Case {
    KiSliceAxis axis;
    double x;
    std::vector<V> firstQuad;
    std::vector<double> sources;
  } cases[] = {
      // Cells of layer j = 1, i outer and k inner; corners (i, k), (i, k+1), (i+1, k+1), (i+1, k).
      {J,
       1.25,
       {{0, 1.25, 0}, {0, 1.25, 1}, {1, 1.25, 1}, {1, 1.25, 0}},
       {4, 16, 5, 17, 6, 18, 7, 19}},
      // Layer i = 2, j outer and k inner.
      {I, 2.5, {{2.5, 0, 0}, {2.5, 0, 1}, {2.5, 1, 1}, {2.5, 1, 0}}, {2, 14, 6, 18, 10, 22}},
      // Layer k = 1, i outer and j inner.
      {K,
       1.5,
       {{0, 0, 1.5}, {0, 1, 1.5}, {1, 1, 1.5}, {1, 0, 1.5}},
       {12, 16, 20, 13, 17, 21, 14, 18, 22, 15, 19, 23}},
  };
  for (const Case& c : cases) {
    const KiSurfaceMeshUnstructured& m = x->extractInterpolatedLogicalSlice(c.axis, c.x);
    const auto polygons = polygonsOf(m);
    ASSERT_FALSE(polygons.empty());
    // Nodes numbered in order of first use: the first quadrangle holds nodes 0 to 3.
    EXPECT_EQ(polygons[0], (std::vector<std::size_t>{0, 1, 2, 3})) << c.axis;
    const std::vector<V> nodes = nodesOf(m);
    for (std::size_t n = 0; n < 4; ++n) EXPECT_EQ(nodes[n], c.firstQuad[n]) << c.axis << n;
    // Neighbours share their corners: the second quadrangle (next inner index) reuses two.
    EXPECT_EQ(polygons[1][0], polygons[0][1]) << c.axis;
    EXPECT_EQ(polygons[1][3], polygons[0][2]) << c.axis;
    const KiScalardSetI& s = x->extractScalarSet(ids);
    ASSERT_EQ(sizeOf(s), c.sources.size());
    // One value per polygon, in polygon order: this checks the order in which the layer is walked
    // as well as the source cells.
    for (std::size_t p = 0; p < c.sources.size(); ++p) EXPECT_EQ(s.get(p), c.sources[p]);
  }
}

TEST(KxInterpolatedLogicalSliceExtract, CallbackTable) {
  Lattice g(4, 3, 2);
  Filter filter([](std::size_t, std::size_t, std::size_t) { return true; });
  auto x = owned(KiInterpolatedLogicalSliceExtract::getNewInstance(g.curvilinear, false));
  Recorder rec;
  x->setExtractorCallback(&rec);
  // The steps form a chain: each is judged against the state the previous one left, so they cannot
  // be reordered or run alone. Both negative indices split into no layer with fraction 0, so the
  // second changes nothing. The index 4.5 has no layer either but fraction 0.5, which counts as a
  // move of a slice that stays empty.
  struct Step {
    const char* what;
    std::function<void()> change;
    KiSliceAxis axis;
    double x;
    std::vector<Flags> flags;
    bool keepsPolygons;  // same polygon cells, numbering and topology stamp
  } steps[] = {
      {"first", [] {}, J, 1.25, {kRebuild}, false},
      {"repeat", [] {}, J, 1.25, {}, true},
      {"fraction", [] {}, J, 1.75, {kMoved}, true},
      {"layer", [] {}, J, 2.25, {kRebuild}, false},
      {"axis", [] {}, I, 2.25, {kRebuild}, false},
      {"filter", [&] { filter.touch(); }, I, 2.25, {kRebuild}, false},
      {"topology", [&] { g.touchTopologies(); }, I, 2.25, {kRebuild}, false},
      {"coordinates", [&] { g.curved.touch(); }, I, 2.25, {kMoved}, true},
      {"negative", [] {}, I, -0.5, {kRebuild}, false},
      {"negative again", [] {}, I, -2.5, {}, true},
      {"above with a fraction", [] {}, I, 4.5, {kMoved}, true},
  };
  for (const Step& s : steps) {
    // The extract is one object reused by all requests, so its polygons and stamp have to be
    // copied before the change. Reading them afterwards through this reference would compare the
    // new state with itself.
    const KiSurfaceMeshUnstructured& before = x->getExtract();
    const auto polygons = polygonsOf(before);
    const std::size_t stamp = before.getTopology().getTimeStamp();
    s.change();
    // The filter is passed from the first step on, so its appearance is not a change in itself and
    // the later filter step tests the touch alone.
    const KiSurfaceMeshUnstructured& m = x->extractInterpolatedLogicalSlice(s.axis, s.x, &filter);
    EXPECT_EQ(&m, &before) << s.what;
    EXPECT_EQ(rec.takeBegins(), s.flags) << s.what;
    if (s.keepsPolygons) {
      EXPECT_EQ(polygonsOf(m), polygons) << s.what;
      EXPECT_EQ(m.getTopology().getTimeStamp(), stamp) << s.what;
    } else {
      // A rebuild must renew the stamp even where the polygons come out the same, as in the
      // topology step, because users of the extract see the change by it.
      EXPECT_NE(m.getTopology().getTimeStamp(), stamp) << s.what;
    }
  }
  // The fraction move re-placed the nodes.
  x->extractInterpolatedLogicalSlice(J, 1.25, &filter);
  // Both indices lie in layer 1, so this request takes the path that keeps the polygons and moves
  // the nodes.
  x->extractInterpolatedLogicalSlice(J, 1.75, &filter);
  for (const V& p : nodesOf(x->getExtract())) EXPECT_EQ(p.y, 1.75);
}

TEST(KxInterpolatedLogicalSliceExtract, CarriedSetsFollowTheFraction) {
  Lattice g(4, 3, 2);
  auto linear = [](std::size_t i, std::size_t j, std::size_t k) {
    return 2.0 * static_cast<double>(i) - 3.0 * static_cast<double>(j) +
           5.0 * static_cast<double>(k) + 1.0;
  };
  // The same linear function, evaluated at a position. Linear interpolation along an edge
  // reproduces it up to rounding, so the expected value at any slice node can be computed directly
  // from its coordinates.
  auto value = [](const V& p) { return 2.0 * p.x - 3.0 * p.y + 5.0 * p.z + 1.0; };
  SetIjk<double> field("field", KiDataSet::PER_NODE);
  field.sample(g.topology, linear);
  SetIjk<V> position("position", KiDataSet::PER_NODE);
  position.sample(g.topology, unitPlace);
  for (auto& x : allKinds(g)) {
    Recorder rec;
    x->setExtractorCallback(&rec);
    // The step from 1.25 to 1.75 changes the fraction alone, 0.5 changes the layer, and 3.0 lies
    // on the far face. After each one, values carried for the previous slice would be wrong.
    for (double at : {1.25, 1.75, 0.5, 3.0}) {
      x->extractInterpolatedLogicalSlice(J, at);
      // Discards the callbacks of the slice itself, so that the next check sees those of the two
      // sets alone.
      rec.takeBegins();
      const KiScalardSetI& s = x->extractScalarSet(field);
      const KiVec3dSetI& p = x->extractVec3Set(position);
      EXPECT_EQ(rec.takeBegins(), (std::vector<Flags>{kDataSet, kDataSet})) << at;
      const std::vector<V> nodes = nodesOf(x->getExtract());
      ASSERT_EQ(sizeOf(s), nodes.size());
      ASSERT_EQ(sizeOf(p), nodes.size());
      for (std::size_t n = 0; n < nodes.size(); ++n) {
        EXPECT_NEAR(s.get(n), value(nodes[n]), 1e-12) << at;
        // This set holds the node places themselves, so its interpolated value must equal the
        // slice node exactly, not just closely.
        EXPECT_EQ(p.get(n), nodes[n]) << at;
      }
      // Up to date: asked again, nothing is recomputed.
      x->extractScalarSet(field);
      EXPECT_TRUE(rec.takeBegins().empty());
    }
  }
}

TEST(KxInterpolatedLogicalSliceExtract, DeadAndRefusedCellsGiveNoPolygon) {
  Lattice g(4, 3, 2);
  g.kill({{1, 1, 0}});
  // At J = 1.5 the dead cell is number 1 + 4 * 1 = 5 and the refused one 2 + 4 * (1 + 3 * 1) = 18.
  // These two drop out of the 8 sources, and the rest keep their order.
  Filter refuse([](std::size_t i, std::size_t, std::size_t k) { return !(i == 2 && k == 1); });
  Filter none([](std::size_t, std::size_t, std::size_t) { return false; });
  SetIjk<double> ids("ids", KiDataSet::PER_CELL);
  ids.sample(g.topology, [](std::size_t i, std::size_t j, std::size_t k) {
    return static_cast<double>(i + 4 * (j + 3 * k));
  });
  for (auto& x : allKinds(g)) {
    const KiSurfaceMeshUnstructured& m = x->extractInterpolatedLogicalSlice(J, 1.5, &refuse);
    EXPECT_EQ(count(m), 6u);
    // The skipped cells' corners still exist through their neighbours.
    EXPECT_EQ(nodesOf(m).size(), 15u);
    const KiScalardSetI& s = x->extractScalarSet(ids);
    std::vector<double> got;
    for (std::size_t c = 0; c < sizeOf(s); ++c) got.push_back(s.get(c));
    EXPECT_EQ(got, (std::vector<double>{4, 16, 17, 6, 7, 19}));
    EXPECT_EQ(count(x->extractInterpolatedLogicalSlice(J, 1.5, &none)), 0u);
    // The carried set has to shrink with the slice. Asked again after a slice without polygons, it
    // may not keep the six values from before.
    EXPECT_EQ(sizeOf(x->extractScalarSet(ids)), 0u);
  }
}

TEST(KxInterpolatedLogicalSliceExtract, FollowsResizesAndBadCoordinates) {
  Lattice g(4, 3, 2);
  auto x = owned(KiInterpolatedLogicalSliceExtract::getNewInstance(g.curvilinear, false));
  EXPECT_EQ(count(x->extractInterpolatedLogicalSlice(J, 1.5)), 8u);
  // The extractor is kept while the lattice shrinks under it: the same request must now give 2 * 2
  // quadrangles on 3 * 3 nodes.
  g.resize(2, 2, 2);
  const KiSurfaceMeshUnstructured& m = x->extractInterpolatedLogicalSlice(J, 1.5);
  EXPECT_EQ(count(m), 4u);
  const std::vector<V> nodes = nodesOf(m);
  ASSERT_EQ(nodes.size(), 9u);
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    EXPECT_EQ(nodes[n].y, 1.5);
    // Nodes left over from the wider lattice would lie at x = 3 or 4.
    EXPECT_LE(nodes[n].x, 2.0);
  }
  // The index was inside the old lattice of 3 layers but is above the new count of 2.
  EXPECT_EQ(count(x->extractInterpolatedLogicalSlice(J, 2.5)), 0u);
  // Coordinates that are not numbers give nodes that are not numbers, nothing worse.
  g.curved.f = [](std::size_t i, std::size_t j, std::size_t k) {
    return i == 1 ? V(kNaN, kNaN, kNaN) : unitPlace(i, j, k);
  };
  g.curved.touch();
  const std::vector<V> moved = nodesOf(x->extractInterpolatedLogicalSlice(J, 1.5));
  ASSERT_EQ(moved.size(), 9u);
  std::size_t nan = 0;
  for (const V& p : moved) nan += std::isnan(p.x) ? 1 : 0;
  // The nodes with i = 1 and k = 0, 1, 2. A slice along J interpolates between lattice nodes of
  // equal i, so the bad column does not spread to its neighbours.
  EXPECT_EQ(nan, 3u);
  // A lattice without cells along the axis slices nothing.
  g.resize(2, 0, 2);
  // Index 0 does not exceed the count of 0, yet there is no cell layer to hold it, so the result
  // is empty.
  EXPECT_EQ(count(x->extractInterpolatedLogicalSlice(J, 0.0)), 0u);
}

TEST(KxInterpolatedLogicalSliceExtract, CloneDumpAndSetsBeforeTheFirstSlice) {
  Lattice g(2, 2, 2);
  auto x = owned(KiInterpolatedLogicalSliceExtract::getNewInstance(g.regular, false));
  SetIjk<double> field("field", KiDataSet::PER_NODE);
  field.sample(g.topology, [](std::size_t i, std::size_t, std::size_t) { return 1.0 * i; });
  SetIjk<V> cells("cells", KiDataSet::PER_CELL);
  cells.sample(g.topology, unitPlace);
  // Sets may be asked for before any slice exists. They come back empty, whether bound to nodes or
  // to cells.
  EXPECT_EQ(sizeOf(x->extractScalarSet(field)), 0u);
  EXPECT_EQ(sizeOf(x->extractVec3Set(cells)), 0u);
  EXPECT_EQ(count(x->getExtract()), 0u);

  const KiSurfaceMeshUnstructured& m = x->extractInterpolatedLogicalSlice(K, 0.5);
  x->extractScalarSet(field);
  std::ostringstream dump, geometry;
  dump << m;
  geometry << m.getGeometry();
  // Finding the text at position 0 means that the dump begins with that of the geometry. The name
  // of the carried set must follow somewhere after.
  EXPECT_EQ(dump.str().rfind(geometry.str(), 0), 0u) << dump.str();
  EXPECT_NE(dump.str().find("field"), std::string::npos);
  std::unique_ptr<KiMesh> clone(m.getNewClone());
  std::ostringstream cloneDump;
  cloneDump << *clone;
  // Equal text shows that the clone has taken over the carried set along with the mesh.
  EXPECT_EQ(cloneDump.str(), dump.str());
}

TEST(KxInterpolatedLogicalSliceExtract, ThrowingFilterLeavesAnEmptySliceAndRebuildsNext) {
  Lattice g(4, 3, 2);
  bool fail = false;
  // The flag is read through a reference, so the test can switch the filter to failing without
  // touching its time stamp. The throw comes at i = 2, after the cells with smaller i have been
  // accepted.
  Filter filter([&](std::size_t i, std::size_t, std::size_t) {
    if (fail && i == 2) throw std::runtime_error("filter");
    return true;
  });
  auto x = owned(KiInterpolatedLogicalSliceExtract::getNewInstance(g.regular, false));
  Recorder rec;
  x->setExtractorCallback(&rec);
  x->extractInterpolatedLogicalSlice(J, 1.5, &filter);
  fail = true;
  // Layer 2 instead of layer 1 forces a rebuild, so that the filter is asked at all.
  EXPECT_THROW(x->extractInterpolatedLogicalSlice(J, 2.5, &filter), std::runtime_error);
  EXPECT_EQ(count(x->getExtract()), 0u);
  EXPECT_EQ(rec.takeBegins(), (std::vector<Flags>{kRebuild, kRebuild}));  // begins and ends pair up
  // Back to the layer of the last good request: rebuilt, not re-weighted from the wreck.
  fail = false;
  // Axis, index and filter stamp equal those of the first request. If the extractor still went by
  // them, it would report the emptied slice as up to date.
  EXPECT_EQ(count(x->extractInterpolatedLogicalSlice(J, 1.5, &filter)), 8u);
  EXPECT_EQ(rec.takeBegins(), std::vector<Flags>{kRebuild});
}

}  // namespace test_kx_interpolated_logical_slice_extract
