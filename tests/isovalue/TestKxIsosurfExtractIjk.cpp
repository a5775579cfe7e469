// Isosurfaces of structured and ijk meshes against the unstructured isosurface of the same
// hexahedra; ijk filters and sets, moves and resizes, ignored parallel flag and tessellator,
// binding checks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BlockMesh.h"
#include "IsosurfBitIdentical.h"
#include "IsosurfTestSupport.h"

namespace test_kx_isosurf_extract_ijk {

namespace {

using V = KbVec3d;
using Flags = isotest::CallbackRecorder::Flags;
// The flags a recorded begin must carry: the first extraction sets the first two, while nodes
// moved under an unchanged topology and field set only the first.
const Flags kRebuild{true, true, false};
const Flags kMoved{true, false, false};

// Wraps the raw pointer from getNewInstance, so that an ASSERT that returns early from a test
// still deletes the extractor.
template <typename T>
std::unique_ptr<T> owned(T* p) {
  return std::unique_ptr<T>(p);
}

// The unit cube of n^3 cells in every form, over one lattice, with a field on it.
struct Grids {
  std::size_t n;
  // Members are initialised in declaration order, so this must stay ahead of the curvilinear
  // geometry, the hexahedron mesh and both fields, whose initialisers dereference it.
  std::unique_ptr<app::HexMesh> hex;
  // One object passed to the regular, rectilinear and curvilinear meshes, so these three describe
  // the same cells.
  stubs::TopologyIjk topology;
  app::HexaTopologyIjk hexTopology;
  stubs::GeometryRegular regularGeometry;
  app::AxesRectilinear rectilinearGeometry;
  app::CurvilinearGeometry curvilinearGeometry;
  app::RegularMesh regular;
  app::RectilinearMesh rectilinear;
  app::CurvilinearMesh curvilinear;
  app::HexahedronIjkMesh hexahedronIjk;
  // The same function sampled at the same nodes twice: here for access by a single node id, below
  // for access by (i, j, k).
  std::unique_ptr<app::ScalarSet> field;
  std::unique_ptr<app::ScalarSetIjk> fieldIjk;

  explicit Grids(std::size_t size, const std::function<double(const V&)>& f = app::bumpySphere)
      : n(size),
        hex(app::makeHexMesh(size)),
        topology(size, size, size),
        hexTopology(size, size, size, 0),
        rectilinearGeometry(app::unitCubeAxes(size)),
        curvilinearGeometry(hex->geometry, size),
        regular(regularGeometry, topology),
        rectilinear(rectilinearGeometry, topology),
        curvilinear(curvilinearGeometry, topology),
        hexahedronIjk(hex->geometry, hexTopology),
        field(app::sampleNodes("field", hex->geometry, f)),
        fieldIjk(app::sampleGridNodes("field", hex->geometry, size, f)) {}
};

// Parent cell ids of the polygons, carried as a per-cell set.
std::vector<double> parents(KiIsosurfExtractUnstructured& x, std::size_t numCells) {
  // Giving each cell its own id as value makes the carried set name the parent of each polygon. An
  // isosurface must have been extracted from x first, and numCells must cover the mesh's cells.
  app::ScalarSet ids("ids", KiDataSet::PER_CELL);
  for (std::size_t c = 0; c < numCells; ++c) ids.values.push_back(static_cast<double>(c));
  const KiScalardSetI& out = x.extractScalarSet(ids);
  std::vector<double> v;
  // The scalar interface is cast to reach getSize; a set of another type makes the reference cast
  // throw std::bad_cast. Values are copied out while the local ids still exist.
  for (std::size_t i = 0; i < dynamic_cast<const KeXDataSetI<double>&>(out).getSize(); ++i)
    v.push_back(out.get(i));
  return v;
}

// The (i, j, k) counterpart of the ids in parents(). The strides are n and n, cells per row and
// rows per layer, where a per-node set takes n + 1. With n = 7, cell (1, 2, 3) holds 1 + 7 * (2 +
// 7 * 3) = 162.
std::unique_ptr<app::ScalarSetIjk> cellIdsIjk(std::size_t n) {
  auto ids = std::make_unique<app::ScalarSetIjk>("ids", KiDataSet::PER_CELL, n, n);
  for (std::size_t c = 0; c < n * n * n; ++c) ids->values.push_back(static_cast<double>(c));
  return ids;
}

std::vector<double> values(const KiScalardSetI& set) {
  std::vector<double> v;
  for (std::size_t i = 0; i < dynamic_cast<const KeXDataSetI<double>&>(set).getSize(); ++i)
    v.push_back(set.get(i));
  return v;
}

void expectNear(const isotest::Snapshot& a, const isotest::Snapshot& b, double tolerance) {
  // Connectivity must match exactly; only positions get a tolerance. A failed ASSERT leaves this
  // helper, not the calling test, and the size check keeps the loop below within both vectors.
  ASSERT_EQ(a.cells, b.cells);
  ASSERT_EQ(a.coords.size(), b.coords.size());
  for (std::size_t i = 0; i < a.coords.size(); ++i)
    EXPECT_LE((a.coords[i] - b.coords[i]).length(), tolerance) << i;
}

TEST(KxIsosurfExtractIjk, EqualsTheHexahedralIsosurface) {
  Grids g(7);
  auto reference = owned(KiIsosurfExtractUnstructured::getNewInstance(*g.hex, false));
  const isotest::Snapshot expected = isotest::snapshot(reference->extractIsosurf(0.3, *g.field));
  // Read after the extraction above, because the carried set belongs to the surface last
  // extracted.
  const std::vector<double> expectedParents = parents(*reference, g.n * g.n * g.n);
  // Two empty surfaces would compare equal and prove nothing.
  ASSERT_FALSE(expected.cells.empty());
  const auto ids = cellIdsIjk(g.n);

  struct Case {
    std::string name;
    std::unique_ptr<KiIsosurfExtractIjk> extractor;
    double tolerance;  // 0: bit-identical
  };
  std::vector<Case> cases;
  cases.push_back(
      {"curvilinear", owned(KiIsosurfExtractIjk::getNewInstance(g.curvilinear, false)), 0.0});
  // A regular grid computes its nodes from the box instead of reading stored coordinates, so the
  // last bits may round differently.
  cases.push_back({"regular", owned(KiIsosurfExtractIjk::getNewInstance(g.regular, false)), 1e-15});
  cases.push_back(
      {"rectilinear", owned(KiIsosurfExtractIjk::getNewInstance(g.rectilinear, false)), 0.0});
  for (Case& k : cases) {
    SCOPED_TRACE(k.name);
    const isotest::Snapshot s = isotest::snapshot(k.extractor->extractIsosurf(0.3, *g.fieldIjk));
    if (k.tolerance == 0.0) {
      EXPECT_TRUE(s == expected);
    } else {
      expectNear(s, expected, k.tolerance);
    }
    // Compared element by element, so this also demands that the polygons come in the same order
    // as in the reference.
    EXPECT_EQ(values(k.extractor->extractScalarSet(*ids)), expectedParents);
  }

  // This extractor takes the node field by single id, yet the per-cell set carried below is the
  // (i, j, k) one.
  auto hexIjk = owned(KiIsosurfExtractUnstructuredIjk::getNewInstance(g.hexahedronIjk, false));
  EXPECT_TRUE(isotest::snapshot(hexIjk->extractIsosurf(0.3, *g.field)) == expected);
  EXPECT_EQ(values(hexIjk->extractScalarSet(*ids)), expectedParents);
}

// The regular grid computes its node coordinates from the box: its isosurface equals, bit for bit,
// that of a curvilinear grid whose nodes are computed the same way, serial and parallel.
TEST(KxIsosurfExtractIjk, RegularGridEqualsTheCurvilinearGridOfItsNodes) {
  const std::size_t n = 9;
  stubs::TopologyIjk topology(n, n, n);
  stubs::GeometryRegular box;
  // On x and z the minimum lies above the maximum, so the box is given backwards there. On x the
  // ends 1.1 and 0.1 give the lower end 0.1 and a step of about 1/9.
  box.min = V(1.1, -0.3, 0.9);
  box.max = V(0.1, 0.7, -0.1);
  // Origin the lower end of each axis, step its length over the cells, in this order.
  const V origin(0.1, -0.3, -0.1);
  const V step(std::fabs(box.max.x - box.min.x) / 9.0, std::fabs(box.max.y - box.min.y) / 9.0,
               std::fabs(box.max.z - box.min.z) / 9.0);
  auto node = [&](std::size_t i, std::size_t j, std::size_t k) {
    // Multiply by the step first, then add the origin. Another grouping, such as interpolating
    // between both ends, can round differently and break the exact comparison below.
    return V(static_cast<double>(i) * step.x + origin.x, static_cast<double>(j) * step.y + origin.y,
             static_cast<double>(k) * step.z + origin.z);
  };
  const app::GeometryIjk nodes(node);
  const app::RegularMesh regular(box, topology);
  const app::CurvilinearMesh curvilinear(nodes, topology);
  app::ScalarSetIjk field("field", KiDataSet::PER_NODE, n + 1, n + 1);
  // Values are appended with i fastest, then j, then k, as the strides n + 1 and n + 1 of the set
  // require. Both extractors read this one field, so only their node coordinates could differ.
  for (std::size_t k = 0; k <= n; ++k)
    for (std::size_t j = 0; j <= n; ++j)
      for (std::size_t i = 0; i <= n; ++i) field.values.push_back(app::bumpySphere(node(i, j, k)));
  for (bool parallel : {false, true}) {
    auto a = owned(KiIsosurfExtractIjk::getNewInstance(regular, parallel));
    auto b = owned(KiIsosurfExtractIjk::getNewInstance(curvilinear, parallel));
    const isotest::Snapshot s = isotest::snapshot(a->extractIsosurf(0.3, field));
    ASSERT_FALSE(s.cells.empty());
    EXPECT_TRUE(s == isotest::snapshot(b->extractIsosurf(0.3, field)));
  }
}

// The per-node set is addressed with node strides: a linear field is reproduced exactly.
TEST(KxIsosurfExtractIjk, CarriesPerNodeSets) {
  // Linear interpolation along a cut edge reproduces a linear function, so the carried value must
  // equal the function at the interpolated point. With n = 5, node (0, 1, 0) is value 6; a cell
  // stride would fetch value 5, which belongs to node (5, 0, 0).
  auto linear = [](const V& p) { return 2 * p.x - p.y + 3 * p.z; };
  Grids g(5);
  const auto carried = app::sampleGridNodes("linear", g.hex->geometry, g.n, linear);
  auto x = owned(KiIsosurfExtractIjk::getNewInstance(g.regular, false));
  const KiSurfaceMeshUnstructured& result = x->extractIsosurf(0.3, *g.fieldIjk);
  const KiScalardSetI& onNodes = x->extractScalarSet(*carried);
  // Without this check the loop below could pass by never running.
  ASSERT_GT(result.getTopology().getEndNodeId(), 0u);
  for (std::size_t i = 0; i < result.getTopology().getEndNodeId(); ++i)
    EXPECT_NEAR(onNodes.get(i), linear(result.getGeometry().getCoord(i)), 1e-12);
}

TEST(KxIsosurfExtractIjk, FilterRemovesExactlyTheRefusedCellsPolygons) {
  struct Refuse : KiCellFilterIjk {
    // The cell to refuse; in a grid of 4 cells per axis it has the id 1 + 2 * 4 + 3 * 16 = 57,
    // which refuseId refuses for the reference.
    std::size_t i = 1, j = 2, k = 3;
    bool acceptCell(std::size_t a, std::size_t b, std::size_t c) const override {
      return !(a == i && b == j && c == k);
    }
    // A constant stamp fits because what the filter accepts never changes during the test.
    std::size_t getTimeStamp() const override { return 7; }
  };
  const Refuse refuse;
  app::CellFilter refuseId([](std::size_t id) { return id != 1 + 2 * 4 + 3 * 16; });
  // A level through the centre of cell (1, 2, 3).
  auto f = [](const V& p) { return p.x + 0.3 * p.y + 0.1 * p.z; };
  // This is 0.375 + 0.3 * 0.625 + 0.1 * 0.875 = 0.65. The corners of the cell reach 0.125 * 1.4 =
  // 0.175 to either side of it, so the refused cell is certain to be cut.
  const double level = f(V(0.375, 0.625, 0.875));
  Grids h(4, f);
  auto reference = owned(KiIsosurfExtractUnstructured::getNewInstance(*h.hex, false));
  const std::size_t all = reference->extractIsosurf(level, *h.field).getTopology().getNumCells();
  const isotest::Snapshot expected =
      isotest::snapshot(reference->extractIsosurf(level, *h.field, &refuseId));
  // Shows that the filter did remove polygons, so the equalities below are not met by ignoring it.
  ASSERT_LT(expected.cells.size(), all);
  auto x = owned(KiIsosurfExtractIjk::getNewInstance(h.curvilinear, false));
  EXPECT_TRUE(isotest::snapshot(x->extractIsosurf(level, *h.fieldIjk, &refuse)) == expected);
  auto y = owned(KiIsosurfExtractUnstructuredIjk::getNewInstance(h.hexahedronIjk, false));
  EXPECT_TRUE(isotest::snapshot(y->extractIsosurf(level, *h.field, &refuse)) == expected);
}

TEST(KxIsosurfExtractIjk, ParallelFlagAndTessellatorChangeNothing) {
  Grids g(6);
  // Declared before the extractors that receive its raw pointer, so it is destroyed after them.
  std::unique_ptr<KiTessellator> tessellator(KiTessellator::getNewTessellatorBasic());
  auto plain = owned(KiIsosurfExtractIjk::getNewInstance(g.regular, false));
  auto asked = owned(KiIsosurfExtractIjk::getNewInstance(g.regular, true, tessellator.get()));
  EXPECT_TRUE(isotest::snapshot(plain->extractIsosurf(0.3, *g.fieldIjk)) ==
              isotest::snapshot(asked->extractIsosurf(0.3, *g.fieldIjk)));
  auto plainIjk = owned(KiIsosurfExtractUnstructuredIjk::getNewInstance(g.hexahedronIjk, false));
  auto askedIjk = owned(
      KiIsosurfExtractUnstructuredIjk::getNewInstance(g.hexahedronIjk, true, tessellator.get()));
  const KiSurfaceMeshUnstructured& r = askedIjk->extractIsosurf(0.3, *g.field);
  EXPECT_TRUE(isotest::snapshot(plainIjk->extractIsosurf(0.3, *g.field)) == isotest::snapshot(r));
  // Polygons before tessellation: some have more than three nodes.
  bool polygon = false;
  // A polygon of more than three nodes shows that the tessellator passed in did not split the
  // result into triangles.
  for (std::size_t c = 0; c < r.getTopology().getNumCells(); ++c)
    polygon = polygon || r.getTopology().getCell(c)->getNumNodes() > 3;
  EXPECT_TRUE(polygon);
}

TEST(KxIsosurfExtractIjk, MovesAndResizes) {
  Grids g(4);
  auto x = owned(KiIsosurfExtractIjk::getNewInstance(g.curvilinear, false));
  isotest::CallbackRecorder recorder;
  x->setExtractorCallback(&recorder);
  // Before any extraction the result can already be queried and is empty.
  EXPECT_EQ(x->getExtract().getTopology().getNumCells(), 0u);
  const KiSurfaceMeshUnstructured* first = &x->extractIsosurf(0.3, *g.fieldIjk);
  EXPECT_EQ(recorder.takeBegins(), std::vector<Flags>{kRebuild});
  // Same level, field and stamps: the same mesh object comes back, and the empty record below
  // shows that no new run began.
  EXPECT_EQ(&x->extractIsosurf(0.3, *g.fieldIjk), first);
  EXPECT_TRUE(recorder.takeBegins().empty());

  // Moving the nodes: coordinates only.
  const std::size_t numCells = first->getTopology().getNumCells();
  for (V& p : g.hex->geometry.coords) p = p * 2.0;
  // The coordinates were changed in place, so the new stamp is what tells the extractor of the
  // move.
  g.hex->geometry.touch();
  // The return value can be dropped: first refers to the same mesh object, which is updated in
  // place.
  x->extractIsosurf(0.3, *g.fieldIjk);
  EXPECT_EQ(recorder.takeBegins(), std::vector<Flags>{kMoved});
  EXPECT_EQ(first->getTopology().getNumCells(), numCells);
  // A separate mesh with the same scaling gives the expected result. The fields were sampled
  // before the scaling, so the same edges are cut and only positions double.
  Grids doubled(4);
  for (V& p : doubled.hex->geometry.coords) p = p * 2.0;
  doubled.hex->geometry.touch();
  auto reference = owned(KiIsosurfExtractUnstructured::getNewInstance(*doubled.hex, false));
  EXPECT_TRUE(isotest::snapshot(*first) ==
              isotest::snapshot(reference->extractIsosurf(0.3, *g.field)));

  // Resizing: the view follows before the inner extractor runs.
  Grids small(3);
  g.topology.ni = g.topology.nj = g.topology.nk = 3;
  g.topology.touch();
  // Node counts must match the resized topology: 3 cells per axis need the 4 nodes per axis of
  // small. The mesh behind x shares that topology but keeps its larger geometry, and x is not run
  // again.
  app::CurvilinearGeometry smallGeometry(small.hex->geometry, 3);
  app::CurvilinearMesh smallMesh(smallGeometry, g.topology);
  auto y = owned(KiIsosurfExtractIjk::getNewInstance(smallMesh, false));
  auto z = owned(KiIsosurfExtractUnstructured::getNewInstance(*small.hex, false));
  const isotest::Snapshot s = isotest::snapshot(y->extractIsosurf(0.3, *small.fieldIjk));
  EXPECT_TRUE(s == isotest::snapshot(z->extractIsosurf(0.3, *small.field)));
}

// Without a filter a grid's hexahedra are cut straight from (i, j, k); with one that accepts every
// cell, by the general engine over the one-id view. Both give the same result bit for bit, serial
// and parallel: rows longer than a sign word, one-cell slabs, levels met exactly by many nodes
// (moved off them), every marching case, and an extractor kept over a grid that changes size.
TEST(KxIsosurfExtractIjk, GridCutEqualsTheGeneralEngine) {
  // Its only role is to be a filter at all, which selects the general engine while leaving every
  // cell in.
  struct AcceptAll : KiCellFilterIjk {
    bool acceptCell(std::size_t, std::size_t, std::size_t) const override { return true; }
    std::size_t getTimeStamp() const override { return 3; }
  };
  const AcceptAll all;
  struct Case {
    std::size_t ni, nj, nk;
    bool coarse;  // values in {-1, 0, 1} at level 0, else the bumpy sphere at 0.3
  };
  const std::vector<Case> cases = {{70, 3, 5, true},   {1, 1, 1, true},     {5, 9, 2, true},
                                   {130, 2, 3, false}, {12, 11, 13, false}, {12, 11, 13, true},
                                   {3, 4, 40, true}};
  // The fixed seed keeps runs repeatable. The generator is not reset between the serial and
  // parallel rounds, so these see different random fields; only the two extractors within a round
  // are compared. After a change of seed or case order, the single-cell case must still draw
  // corners on both sides of the level.
  std::mt19937 random(47);
  for (bool parallel : {false, true}) {
    stubs::TopologyIjk topology(1, 1, 1);
    stubs::GeometryRegular box;
    const app::RegularMesh mesh(box, topology);
    // One extractor of each kind for every case: the grid changes size under them.
    auto grid = owned(KiIsosurfExtractIjk::getNewInstance(mesh, parallel));
    auto general = owned(KiIsosurfExtractIjk::getNewInstance(mesh, parallel));
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.ni) + " x " + std::to_string(c.nj) + " x " +
                   std::to_string(c.nk) + (parallel ? " parallel" : " serial"));
      topology.ni = c.ni;
      topology.nj = c.nj;
      topology.nk = c.nk;
      // Set after the three sizes, so that the extractors, which outlive each case, can notice the
      // resize.
      topology.stamp = KxTimeStamp::getTimeStamp();
      app::ScalarSetIjk field("field", KiDataSet::PER_NODE, c.ni + 1, c.nj + 1);
      std::uniform_int_distribution<int> coarse(-1, 1);
      for (std::size_t k = 0; k <= c.nk; ++k)
        for (std::size_t j = 0; j <= c.nj; ++j)
          for (std::size_t i = 0; i <= c.ni; ++i) {
            // Dividing by the cell counts, which are at least 1 in the cases, maps any grid onto
            // the unit cube, whatever its proportions.
            const V p(static_cast<double>(i) / static_cast<double>(c.ni),
                      static_cast<double>(j) / static_cast<double>(c.nj),
                      static_cast<double>(k) / static_cast<double>(c.nk));
            field.values.push_back(c.coarse ? coarse(random) : app::bumpySphere(p));
          }
      // With values of -1, 0 and 1, level 0 is met exactly by about a third of the nodes.
      const double level = c.coarse ? 0.0 : 0.3;
      // The results come from two extractors, so a stays valid while b is extracted. The casts
      // reach the mesh type that the bitwise comparison takes.
      const auto& a =
          dynamic_cast<const KeIsosurfMeshBeforeTessellationI&>(grid->extractIsosurf(level, field));
      const auto& b = dynamic_cast<const KeIsosurfMeshBeforeTessellationI&>(
          general->extractIsosurf(level, field, &all));
      ASSERT_GT(b.getTopology().getNumCells(), 0u);
      isotest::expectBitIdentical(a, b, false);
    }
  }
}

TEST(KxIsosurfExtractIjk, EmptyResults) {
  // No cells along any axis: both kinds of extractor must return an empty surface.
  Grids g(0);
  auto x = owned(KiIsosurfExtractIjk::getNewInstance(g.regular, false));
  EXPECT_EQ(x->extractIsosurf(0.3, *g.fieldIjk).getTopology().getNumCells(), 0u);
  auto y = owned(KiIsosurfExtractUnstructuredIjk::getNewInstance(g.hexahedronIjk, false));
  EXPECT_EQ(y->extractIsosurf(0.3, *g.field).getTopology().getNumCells(), 0u);

  // A per-cell field gives an empty surface without a message.
  Grids h(3);
  auto cellField = cellIdsIjk(3);
  auto z = owned(KiIsosurfExtractIjk::getNewInstance(h.rectilinear, false));
  // EXPECT rather than ASSERT is used until the capture is read, so a failure in between cannot
  // leave standard output captured.
  testing::internal::CaptureStdout();
  // The cell values run from 0 to 26, so level 5 lies among them: the surface is empty because the
  // set is per cell, not because the level misses its range.
  EXPECT_EQ(z->extractIsosurf(5.0, *cellField).getTopology().getNumCells(), 0u);
  // A NaN level compares false with any value, so no node can count as below it.
  EXPECT_EQ(z->extractIsosurf(std::nan(""), *h.fieldIjk).getTopology().getNumCells(), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace

}  // namespace test_kx_isosurf_extract_ijk
