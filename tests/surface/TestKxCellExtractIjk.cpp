// Cell extraction of structured, unstructured-ijk and hexahedron-ijk volume meshes and of
// structured surface meshes: every kind against the unstructured extractor on the same cells
// given explicitly, list translation, filters, views, callbacks and binding checks.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "../cells/StructuredStubs.h"
#include "CellExtractTestSupport.h"
#include "SkinTestMeshes.h"
#include "UnitCubeMesh.h"
#include "gridlux/KiCellExtractIj.h"
#include "gridlux/KiCellExtractIjk.h"
#include "gridlux/KiCellExtractUnstructured.h"
#include "gridlux/KiCellExtractUnstructuredIjk.h"
#include "surface/KxCellExtractIj.h"
#include "surface/KxCellExtractIjk.h"

namespace {

using celltest::pair;
using celltest::Recorder;
using celltest::same;
using celltest::snapshot;
using Ids = std::vector<std::size_t>;
using CellIjk = KiCellExtractIjk::CellIjk;
using CellIj = KiCellExtractIj::CellIj;

constexpr std::size_t NI = 3, NJ = 2, NK = 2;

std::size_t latticeNode(std::size_t i, std::size_t j, std::size_t k) {
  return i + (NI + 1) * (j + (NJ + 1) * k);
}

std::size_t cellId(std::size_t i, std::size_t j, std::size_t k) { return i + NI * (j + NJ * k); }

double nodeValue(std::size_t id) { return 1.0 + 0.5 * static_cast<double>(id); }

KbVec3d curved(std::size_t i, std::size_t j, std::size_t k) {
  const double x = static_cast<double>(i), y = static_cast<double>(j), z = static_cast<double>(k);
  return KbVec3d(x + 0.1 * y * y, y - 0.2 * z, z + 0.05 * x * y);
}

// An unstructured volume mesh of explicit cells over a coordinate list.
template <typename Cell>
struct ExplicitVolume : KiVolumeMeshUnstructured {
  app::Geometry geometry;
  stubs::ExplicitTopology<KiVolumeTopologyExplicitI, Cell> topology{{}, 0, 0};
  const KiGeometryI& getGeometry() const override { return geometry; }
  const KiVolumeTopologyExplicitI& getTopology() const override { return topology; }
};

// A per-node set by (i, j, k) whose value at node (i, j, k) is nodeValue of its lattice id.
struct NodeSetIjk : sstubs::DataSetIjk<double> {
  NodeSetIjk() : sstubs::DataSetIjk<double>(KiDataSet::PER_NODE) {}
  double get(std::size_t i, std::size_t j, std::size_t k) const override {
    return nodeValue(latticeNode(i, j, k));
  }
  std::string getName() const override { return "nodes"; }
};

// One structured or ijk block of NI x NJ x NK cells, its extractor, and the same cells as an
// explicit unstructured mesh with the reference extractor.
struct Block {
  std::string name;
  std::unique_ptr<KiCellExtractIjk> extractor;
  std::unique_ptr<KiVolumeMeshUnstructured> reference;
  // The result of the per-node set of nodeValue through the form this kind takes.
  std::function<const KiScalardSetI&(KiCellExtractIjk&)> carryNodes;
};

// Application objects of every kind, kept alive for the blocks.
struct Kinds {
  stubs::TopologyIjk grid{NI, NJ, NK};
  stubs::GeometryRegular box{KbVec3d(0, 0, 0), KbVec3d(NI, NJ, NK)};
  sstubs::GeometryRectilinear axes;
  sstubs::GeometryIjk curvedGeometry{curved};
  sstubs::VolumeMeshRegular regular{box, grid};
  sstubs::VolumeMeshRectilinear rectilinear{axes, grid};
  sstubs::VolumeMeshCurvilinear curvilinear{curvedGeometry, grid};
  // Unstructured-ijk: hexahedra as application cells; hexahedron-ijk: node ids offset by 5.
  stubs::VolumeTopologyIjk cellsIjk{NI, NJ, NK};
  sstubs::HexaTopologyIjk hexaIjk{NI, NJ, NK, 5};
  app::Geometry lattice, shifted;
  sstubs::VolumeMeshUnstructuredIjk unstructuredIjk{lattice, cellsIjk};
  sstubs::VolumeMeshHexahedronIjk hexahedronIjk{shifted, hexaIjk};
  NodeSetIjk nodesIjk;
  app::ScalarSet nodes{"nodes", KiDataSet::PER_NODE};
  app::ScalarSet shiftedNodes{"nodes", KiDataSet::PER_NODE};

  Kinds() {
    for (std::size_t k = 0; k <= NK; ++k)
      for (std::size_t j = 0; j <= NJ; ++j)
        for (std::size_t i = 0; i <= NI; ++i) lattice.coords.push_back(curved(i, j, k));
    shifted.coords.assign(5, KbVec3d(9, 9, 9));
    shifted.coords.insert(shifted.coords.end(), lattice.coords.begin(), lattice.coords.end());
    for (std::size_t id = 0; id < lattice.coords.size(); ++id)
      nodes.values.push_back(nodeValue(id));
    shiftedNodes.values.assign(5, -1.0);
    shiftedNodes.values.insert(shiftedNodes.values.end(), nodes.values.begin(), nodes.values.end());
    cellsIjk.endNode = lattice.coords.size();
    for (std::size_t k = 0; k < NK; ++k)
      for (std::size_t j = 0; j < NJ; ++j)
        for (std::size_t i = 0; i < NI; ++i) {
          Ids ids(8);
          const std::size_t c[8][3] = {
              {i, j, k},     {i + 1, j, k},     {i + 1, j + 1, k},     {i, j + 1, k},
              {i, j, k + 1}, {i + 1, j, k + 1}, {i + 1, j + 1, k + 1}, {i, j + 1, k + 1}};
          for (int n = 0; n < 8; ++n) ids[n] = latticeNode(c[n][0], c[n][1], c[n][2]);
          cellsIjk.cells.emplace_back(ids, skintest::hexFacets(), 12);
        }
  }

  // The cells of a block as explicit hexahedra over node ids offset by `offset`, with the
  // coordinates of `point` and the dead cells of the grid.
  std::unique_ptr<KiVolumeMeshUnstructured> explicitHexahedra(
      const std::function<KbVec3d(std::size_t, std::size_t, std::size_t)>& point,
      std::size_t offset, const std::set<std::array<std::size_t, 3>>& dead) const {
    auto mesh = std::make_unique<ExplicitVolume<KxHexahedronCell>>();
    mesh->geometry.coords.assign(offset, KbVec3d(9, 9, 9));
    for (std::size_t k = 0; k <= NK; ++k)
      for (std::size_t j = 0; j <= NJ; ++j)
        for (std::size_t i = 0; i <= NI; ++i) mesh->geometry.coords.push_back(point(i, j, k));
    for (std::size_t k = 0; k < NK; ++k)
      for (std::size_t j = 0; j < NJ; ++j)
        for (std::size_t i = 0; i < NI; ++i) {
          auto n = [&](std::size_t a, std::size_t b, std::size_t c) {
            return offset + latticeNode(a, b, c);
          };
          mesh->topology.cells.emplace_back(n(i, j, k), n(i + 1, j, k), n(i + 1, j + 1, k),
                                            n(i, j + 1, k), n(i, j, k + 1), n(i + 1, j, k + 1),
                                            n(i + 1, j + 1, k + 1), n(i, j + 1, k + 1));
          if (dead.count({i, j, k})) mesh->topology.dead.insert(i + NI * (j + NJ * k));
        }
    mesh->topology.endNode = mesh->geometry.coords.size();
    return mesh;
  }

  std::vector<Block> blocks() {
    auto carryIjk = [this](KiCellExtractIjk& e) -> const KiScalardSetI& {
      return e.extractScalarSet(nodesIjk);
    };
    auto point = [](double (*x)(std::size_t), double (*y)(std::size_t), double (*z)(std::size_t)) {
      return [=](std::size_t i, std::size_t j, std::size_t k) { return KbVec3d(x(i), y(j), z(k)); };
    };
    auto id = [](std::size_t n) { return static_cast<double>(n); };
    std::vector<Block> out;
    out.push_back({"regular",
                   std::unique_ptr<KiCellExtractIjk>(KiCellExtractIjk::getNewInstance(regular)),
                   explicitHexahedra(point(id, id, id), 0, grid.dead), carryIjk});
    const sstubs::GeometryRectilinear& r = axes;
    out.push_back(
        {"rectilinear",
         std::unique_ptr<KiCellExtractIjk>(KiCellExtractIjk::getNewInstance(rectilinear)),
         explicitHexahedra([&r](std::size_t i, std::size_t j,
                                std::size_t k) { return KbVec3d(r.getX(i), r.getY(j), r.getZ(k)); },
                           0, grid.dead),
         carryIjk});
    out.push_back({"curvilinear",
                   std::unique_ptr<KiCellExtractIjk>(KiCellExtractIjk::getNewInstance(curvilinear)),
                   explicitHexahedra(curved, 0, grid.dead), carryIjk});
    auto unstructured = std::make_unique<ExplicitVolume<stubs::VolumeCell>>();
    unstructured->geometry = lattice;
    unstructured->topology.cells = cellsIjk.cells;
    unstructured->topology.endNode = cellsIjk.endNode;
    for (const auto& d : cellsIjk.dead)
      unstructured->topology.dead.insert(d[0] + NI * (d[1] + NJ * d[2]));
    out.push_back({"unstructured-ijk",
                   std::unique_ptr<KiCellExtractIjk>(
                       KiCellExtractUnstructuredIjk::getNewInstance(unstructuredIjk)),
                   std::move(unstructured), [this](KiCellExtractIjk& e) -> const KiScalardSetI& {
                     return dynamic_cast<KiCellExtractUnstructuredIjk&>(e).extractScalarSet(
                         static_cast<const KiScalardSetI&>(nodes));
                   }});
    out.push_back({"hexahedron-ijk",
                   std::unique_ptr<KiCellExtractIjk>(
                       KiCellExtractUnstructuredIjk::getNewInstance(hexahedronIjk)),
                   explicitHexahedra(curved, 5, hexaIjk.dead),
                   [this](KiCellExtractIjk& e) -> const KiScalardSetI& {
                     return dynamic_cast<KiCellExtractUnstructuredIjk&>(e).extractScalarSet(
                         static_cast<const KiScalardSetI&>(shiftedNodes));
                   }});
    return out;
  }
};

std::vector<double> values(const KiScalardSetI& set, std::size_t n) {
  std::vector<double> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(set.get(i));
  return out;
}

std::size_t numNodes(const KiSurfaceMeshUnstructured& m) {
  return dynamic_cast<const KeXtractedTessellatedSurfaceMeshI&>(m).getGeometrySize();
}

// Every volume kind, by filter and by list, with a dead cell: the same polygons, coordinates and
// carried sets as the unstructured extractor on the same cells given explicitly.
TEST(KxCellExtractIjk, EveryVolumeKindEqualsTheUnstructuredExtraction) {
  Kinds kinds;
  for (auto* dead : {&kinds.grid.dead, &kinds.cellsIjk.dead, &kinds.hexaIjk.dead}) {
    dead->insert({1, 1, 0});
  }
  kinds.grid.deadFlag = kinds.cellsIjk.deadFlag = kinds.hexaIjk.deadFlag = true;
  sstubs::DataSetIjk<double> cellSet(KiDataSet::PER_CELL);
  app::ScalarSet cellValues("ijk", KiDataSet::PER_CELL);
  for (std::size_t k = 0; k < NK; ++k)
    for (std::size_t j = 0; j < NJ; ++j)
      for (std::size_t i = 0; i < NI; ++i) cellValues.values.push_back(cellSet.get(i, j, k));
  const sstubs::FilterIjk evenI;
  const app::CellFilter evenId([](std::size_t id) { return id % NI % 2 == 0; });
  const std::vector<CellIjk> list = {{2, 1, 1}, {0, 0, 0},  {NI, 0, 0}, {1, 0, 1},
                                     {2, 1, 1}, {0, NJ, 0}, {1, 1, 0},  {0, 0, NK}};
  const Ids ids = {cellId(2, 1, 1), 0, cellId(1, 0, 1), cellId(1, 1, 0)};

  for (Block& b : kinds.blocks()) {
    SCOPED_TRACE(b.name);
    std::unique_ptr<KiCellExtractUnstructured> ref(
        KiCellExtractUnstructured::getNewInstance(*b.reference));
    struct Request {
      const char* name;
      bool byList, filtered;
      double factor;
      std::size_t polygons;
    };
    const Request requests[] = {{"all", false, false, 1.0, 6 * 11},
                                {"filter", false, true, 0.7, 6 * 8},
                                {"list", true, false, 0.4, 6 * 3},
                                {"list and filter", true, true, 1.0, 6 * 2}};
    for (const Request& q : requests) {
      SCOPED_TRACE(q.name);
      const KiSurfaceMeshUnstructured& ours =
          q.byList ? b.extractor->extractCells(list, q.factor, q.filtered ? &evenI : nullptr)
                   : b.extractor->extractCells(q.factor, q.filtered ? &evenI : nullptr);
      const KiSurfaceMeshUnstructured& theirs =
          q.byList ? ref->extractCells(ids, q.factor, q.filtered ? &evenId : nullptr)
                   : ref->extractCells(q.factor, q.filtered ? &evenId : nullptr);
      ASSERT_EQ(ours.getTopology().getNumCells(), q.polygons);
      EXPECT_TRUE(same(snapshot(ours), snapshot(theirs)));
      ASSERT_EQ(numNodes(ours), numNodes(theirs));
      const std::size_t n = numNodes(ours);
      EXPECT_EQ(
          values(b.carryNodes(*b.extractor), n),
          values(ref->extractScalarSet(b.name == "hexahedron-ijk"
                                           ? static_cast<const KiScalardSetI&>(kinds.shiftedNodes)
                                           : kinds.nodes),
                 n));
      const std::size_t cells = ours.getTopology().getNumCells();
      EXPECT_EQ(values(b.extractor->extractScalarSet(cellSet), cells),
                values(ref->extractScalarSet(cellValues), cells));
    }
  }
}

}  // namespace
