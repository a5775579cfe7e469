// Grid-plane slices' data sets: linear fields reproduced, serial equal to parallel, kept weights
// against look-ups and relocations, cached and refilled sets, bindings.
#include <gtest/gtest.h>

#include "GridPlaneSliceFixtures.h"

namespace test_kx_grid_plane_slice_extract {

namespace {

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

}  // namespace

}  // namespace test_kx_grid_plane_slice_extract
