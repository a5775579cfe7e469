// The isosurface extractor on bad and random input: defined results, serial equal to parallel,
// closed surfaces wherever the mesh is conforming and the field finite.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "IsosurfBitIdentical.h"
#include "IsosurfTestSupport.h"
#include "framework/KxShiftIsovalue.h"
#include "isovalue/KxIsosurfExtractUnstructured.h"

namespace test_kx_isosurf_extract_unstructured_input {

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct Pair {
  std::unique_ptr<KiIsosurfExtractUnstructured> serial;
  std::unique_ptr<KiIsosurfExtractUnstructured> parallel;

  explicit Pair(const KiVolumeMeshUnstructured& mesh)
      : serial(KiIsosurfExtractUnstructured::getNewInstance(mesh, false)),
        parallel(KiIsosurfExtractUnstructured::getNewInstance(mesh, true)) {}

  // Extracts with both; they must agree on cells, numbering, parents and every coordinate bit
  // (NaN coordinates compare by their bits), on every edge factor and on the carried field.
  const KiSurfaceMeshUnstructured& extract(double level, const KiScalardSetI& field,
                                           const KiCellFilterI* filter = nullptr) {
    const KiSurfaceMeshUnstructured& s = serial->extractIsosurf(level, field, filter);
    const KiSurfaceMeshUnstructured& p = parallel->extractIsosurf(level, field, filter);
    const isotest::Snapshot a = isotest::snapshot(s);
    const isotest::Snapshot b = isotest::snapshot(p);
    EXPECT_EQ(a.cells, b.cells);
    EXPECT_EQ(a.coords.size(), b.coords.size());
    for (std::size_t i = 0; i < std::min(a.coords.size(), b.coords.size()); ++i) {
      for (std::size_t c = 0; c < 3; ++c) {
        const double u = a.coords[i][c];
        const double v = b.coords[i][c];
        EXPECT_TRUE(u == v || (std::isnan(u) && std::isnan(v)));
      }
    }
    const auto& ts = dynamic_cast<const KeIsosurfTopologyBeforeTessellationI&>(s.getTopology());
    const auto& tp = dynamic_cast<const KeIsosurfTopologyBeforeTessellationI&>(p.getTopology());
    for (std::size_t c = 0; c < std::min(ts.getNumCells(), tp.getNumCells()); ++c) {
      EXPECT_EQ(ts.getCell(c)->getParentCellIndex(), tp.getCell(c)->getParentCellIndex());
    }
    isotest::expectBitIdentical(*serial, *parallel);
    if (field.getBinding() == KiDataSet::PER_NODE) {
      isotest::expectBitIdentical(serial->extractScalarSet(field),
                                  parallel->extractScalarSet(field),
                                  s.getTopology().getEndNodeId());
    }
    return s;
  }
};

// Non-finite values and coordinates, a NaN level, degenerate cells and empty meshes: defined
// results, no crash, and serial equal to parallel.
TEST(KxIsosurfExtractUnstructuredInput, BadInput) {
  auto hex = app::makeHexMesh(4);
  auto field = app::sampleNodes("f", hex->geometry, app::bumpySphere);
  {
    Pair x(*hex);
    EXPECT_EQ(x.extract(kNaN, *field).getTopology().getNumCells(), 0u);
    EXPECT_EQ(x.extract(kInf, *field).getTopology().getNumCells(), 0u);
    EXPECT_EQ(x.extract(-kInf, *field).getTopology().getNumCells(), 0u);

    // NaN nodes count as not below: cells around them cross, and their cut edges get NaN
    // positions; infinite values cut edges at an end.
    app::ScalarSet bad = *field;
    bad.values[31] = kNaN;
    bad.values[62] = kInf;
    bad.values[63] = -kInf;
    bad.touch();
    const KiSurfaceMeshUnstructured& r = x.extract(0.3, bad);
    EXPECT_GT(r.getTopology().getNumCells(), 0u);
    x.serial->extractScalarSet(bad);
    x.parallel->extractScalarSet(bad);

    hex->geometry.coords[40] = KbVec3d(kNaN, 0, kNaN);
    hex->geometry.touch();
    EXPECT_GT(x.extract(0.3, *field).getTopology().getNumCells(), 0u);
    hex->geometry.coords[40] = KbVec3d(0, 0, 0);
    hex->geometry.touch();
  }
  {
    // Degenerate hexahedra: repeated node ids, and all nodes at one point.
    app::HexMesh mesh;
    mesh.geometry.coords = {KbVec3d(0, 0, 0), KbVec3d(1, 0, 0), KbVec3d(0, 1, 0),
                            KbVec3d(0, 0, 1), KbVec3d(1, 1, 1), KbVec3d(2, 2, 2)};
    mesh.geometry.touch();
    mesh.topology.setCells({0, 0, 1, 1, 2, 2, 3, 3,   //
                            0, 1, 2, 3, 4, 4, 4, 4,   //
                            5, 5, 5, 5, 5, 5, 5, 5},  //
                           8, 6);
    app::ScalarSet values("v", KiDataSet::PER_NODE);
    values.values = {0, 1, 2, 3, 4, 5};
    Pair x(mesh);
    for (double level : {0.5, 1.0, 2.5, 4.5, 5.0}) {
      const KiSurfaceMeshUnstructured& r = x.extract(level, values);
      for (std::size_t i = 0; i < r.getTopology().getEndNodeId(); ++i) {
        const KbVec3d p = r.getGeometry().getCoord(i);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
      }
    }
  }
  {
    // No cell, then no node either.
    auto empty = app::makeHexMesh(0);
    auto values = app::sampleNodes("v", empty->geometry, app::bumpySphere);
    Pair x(*empty);
    EXPECT_EQ(x.extract(0.3, *values).getTopology().getNumCells(), 0u);
    app::HexMesh nothing;
    app::ScalarSet none("v", KiDataSet::PER_NODE);
    Pair y(nothing);
    EXPECT_EQ(y.extract(0.3, none).getTopology().getNumCells(), 0u);
    EXPECT_EQ(y.serial->extractScalarSet(none).getName(), "v");
  }
}

// A few hundred small random meshes (hexahedra, tetrahedra, quadratic tetrahedra, jittered
// nodes) and fields (integer values that often equal the level, sometimes non-finite values,
// filters and dead cells): serial equals parallel; every node lies strictly inside its cut edge,
// never on an input node; the nodes are exactly the edges cut at the nudged level; with a finite
// field, no filter and the level off the boundary, surfaces are closed, and no
// polygon edge is ever used by more than two polygons.
TEST(KxIsosurfExtractUnstructuredInput, RandomMeshesAndFields) {
  std::mt19937 rng(2024);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

  // One mesh (with its pair of extractors) per kind and size, re-jittered and refilled every run.
  struct Slot {
    std::size_t n;
    std::unique_ptr<KiVolumeMeshUnstructured> mesh;
    app::Geometry* geo = nullptr;
    app::Topology<app::HexCell>* hexTopo = nullptr;
    app::Topology<app::TetCell>* tetTopo = nullptr;
    std::vector<KbVec3d> lattice;
    std::unique_ptr<Pair> x;
  };
  std::vector<Slot> slots;
  for (int kind = 0; kind < 3; ++kind) {
    for (std::size_t n = 1; n <= (kind == 2 ? 2u : 4u); ++n) {
      Slot s;
      s.n = n;
      if (kind == 0) {
        auto m = app::makeHexMesh(n);
        s.geo = &m->geometry;
        s.hexTopo = &m->topology;
        s.mesh = std::move(m);
      } else if (kind == 1) {
        auto m = app::makeTetMesh(n);
        s.geo = &m->geometry;
        s.tetTopo = &m->topology;
        s.mesh = std::move(m);
      } else {
        auto m = isotest::makeQuadTetMesh(n);
        s.geo = &m->geometry;
        s.mesh = std::move(m);
      }
      s.lattice = s.geo->coords;
      s.x = std::make_unique<Pair>(*s.mesh);
      slots.push_back(std::move(s));
    }
  }

  std::size_t closedChecks = 0;
  for (int run = 0; run < 300; ++run) {
    SCOPED_TRACE(run);
    Slot& slot = slots[rng() % slots.size()];
    const std::size_t n = slot.n;
    KiVolumeMeshUnstructured* mesh = slot.mesh.get();
    app::Geometry* geo = slot.geo;
    app::Topology<app::HexCell>* hexTopo = slot.hexTopo;
    app::Topology<app::TetCell>* tetTopo = slot.tetTopo;
    geo->coords = slot.lattice;
    const double h = 1.0 / static_cast<double>(n);
    std::uniform_real_distribution<double> jitter(-0.2 * h, 0.2 * h);
    for (KbVec3d& p : geo->coords) p += KbVec3d(jitter(rng), jitter(rng), jitter(rng));
    geo->touch();

    const bool finite = uniform(0, 4) != 0;
    const bool filtered = uniform(0, 4) == 0;
    const bool dead = uniform(0, 5) == 0;
    const double level = uniform(0, 9) == 0 ? 0.5 : static_cast<double>(uniform(-2, 2));
    app::ScalarSet field("f", KiDataSet::PER_NODE);
    for (std::size_t i = 0; i < geo->coords.size(); ++i) {
      // Nodes near the cube's faces (jitter kept them within a fifth of a cell) stay above.
      const KbVec3d& p = geo->coords[i];
      const double margin = 0.25 * h;
      const bool boundary = p.x < margin || p.y < margin || p.z < margin || p.x > 1 - margin ||
                            p.y > 1 - margin || p.z > 1 - margin;
      field.values.push_back(boundary ? 3.0 : static_cast<double>(uniform(-3, 3)));
    }
    if (!finite) {
      for (int k = 0; k < 3; ++k) {
        const double bad[] = {kNaN, kInf, -kInf};
        field.values[rng() % field.values.size()] = bad[uniform(0, 2)];
      }
    }
    field.touch();
    const auto seed = rng();
    app::CellFilter filter([seed](std::size_t id) { return (id * 2654435761u + seed) % 3 != 0; });
    std::vector<bool> deadCells;
    if (dead) {
      deadCells.resize(mesh->getTopology().getNumCells());
      for (std::size_t c = 0; c < deadCells.size(); ++c) deadCells[c] = uniform(0, 3) == 0;
    }
    if (hexTopo) hexTopo->setDead(deadCells);
    if (tetTopo) tetTopo->setDead(deadCells);
    const bool restricted = filtered || (dead && (hexTopo || tetTopo));

    Pair& x = *slot.x;
    const KiSurfaceMeshUnstructured& r = x.extract(level, field, filtered ? &filter : nullptr);
    for (const auto& e : isotest::polygonEdgeUse(r.getTopology())) ASSERT_LE(e.second, 2);
    if (!finite) continue;

    // Nodes against brute force at the nudged level.
    const double nudged = shiftIsovalue(level, field, 0, field.values.size());
    const auto& kx = dynamic_cast<const KxIsosurfExtractUnstructured&>(*x.serial);
    const KeInterpolatedGeometryI& ig = kx.getMeshBeforeTessellation().getGeometry();
    if (!restricted) {
      EXPECT_EQ(ig.getNumEdges(), isotest::cutEdges(mesh->getTopology(), field, nudged).size());
    }
    for (std::size_t k = 0; k < ig.getNumEdges(); ++k) {
      const auto& e = ig.getEdge(k);
      ASSERT_NE(field.get(e.id0) < nudged, field.get(e.id1) < nudged);
      ASSERT_GT(e.factor, 0.0);
      ASSERT_LT(e.factor, 1.0);
    }
    if (!restricted) {
      EXPECT_TRUE(isotest::isClosed(r.getTopology()));
      ++closedChecks;
    }
  }
  EXPECT_GT(closedChecks, 50u);
}

}  // namespace

}  // namespace test_kx_isosurf_extract_unstructured_input
