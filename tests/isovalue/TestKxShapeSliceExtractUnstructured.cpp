// Plane, sphere and cylinder slices of unstructured meshes: where the slice lies, what repeated
// requests recompute and report, carried data sets, serial against parallel.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "IsosurfBitIdentical.h"
#include "IsosurfTestSupport.h"
#include "MixedCubeMesh.h"
#include "isovalue/KxCylinderSliceExtractUnstructured.h"
#include "isovalue/KxPlaneSliceExtractUnstructured.h"
#include "isovalue/KxSphereSliceExtractUnstructured.h"

namespace test_kx_shape_slice_extract_unstructured {

namespace {

using V = KbVec3d;
using Flags = isotest::CallbackRecorder::Flags;
const Flags kRebuild{true, true, false};
const Flags kDataSet{false, false, true};
const double kNaN = std::numeric_limits<double>::quiet_NaN();

template <typename T>
std::unique_ptr<T> owned(T* p) {
  return std::unique_ptr<T>(p);
}

// The lattice of makeHexMesh(n) scaled to unit node gaps: nodes at integer coordinates 0 .. n.
std::unique_ptr<app::HexMesh> unitGrid(std::size_t n) {
  auto mesh = app::makeHexMesh(n);
  for (V& p : mesh->geometry.coords) p = p * static_cast<double>(n);
  mesh->geometry.touch();
  return mesh;
}

TEST(KxShapeSliceExtractUnstructured, PlaneBetweenAndThroughNodeLayers) {
  const auto mesh = unitGrid(3);
  auto slice = owned(KiPlaneSliceExtractUnstructured::getNewInstance(*mesh, false));
  struct Case {
    double distance, expectedY;
    std::size_t numCells;
  };
  // Through an inner node layer the level moves off the nodes by 1% of the node gap.
  for (const Case& k : {Case{1.5, 1.5, 9}, Case{1.0, 1.01, 9}, Case{2.0, 2.01, 9}}) {
    const KiSurfaceMeshUnstructured& result = slice->extractPlaneSlice(V(0, 1, 0), k.distance);
    ASSERT_EQ(result.getTopology().getNumCells(), k.numCells) << k.distance;
    ASSERT_EQ(result.getTopology().getEndNodeId(), 16u) << k.distance;
    for (std::size_t i = 0; i < 16; ++i)
      EXPECT_NEAR(result.getGeometry().getCoord(i).y, k.expectedY, 1e-12) << k.distance;
    EXPECT_NEAR(isotest::area(result), 9.0, 1e-12);
  }
}

// A plane through the centre of the unit cube, normal (1,1,1), cuts a regular hexagon of area
// 3 sqrt(3) / 4; the plane's field is linear, so every node lies on the plane.
TEST(KxShapeSliceExtractUnstructured, CentralPlaneAreaOnHexahedraTetrahedraAndMixedCells) {
  const auto hex = app::makeHexMesh(8);
  const auto tet = app::makeTetMesh(8);
  const auto mixed = app::makeMixedCubeMesh(8);
  const V n = V(1, 1, 1) * (1.0 / std::sqrt(3.0));
  const double d = n.dot(V(0.5, 0.5, 0.5));
  for (const KiVolumeMeshUnstructured* mesh :
       {static_cast<const KiVolumeMeshUnstructured*>(hex.get()),
        static_cast<const KiVolumeMeshUnstructured*>(tet.get()),
        static_cast<const KiVolumeMeshUnstructured*>(mixed.get())}) {
    for (bool parallel : {false, true}) {
      auto slice = owned(KiPlaneSliceExtractUnstructured::getNewInstance(*mesh, parallel));
      const KiSurfaceMeshUnstructured& result = slice->extractPlaneSlice(n, d);
      EXPECT_NEAR(isotest::area(result), 3.0 * std::sqrt(3.0) / 4.0, 1e-12);
      for (std::size_t i = 0; i < result.getTopology().getEndNodeId(); ++i)
        EXPECT_NEAR(n.dot(result.getGeometry().getCoord(i)), d, 1e-12);
    }
  }
}

// The hexahedra of makeHexMesh(n), their nodes and cells numbered at random.
std::unique_ptr<app::HexMesh> randomlyNumbered(std::size_t n, unsigned seed) {
  auto mesh = app::makeHexMesh(n);
  std::mt19937 rng(seed);
  const std::size_t numNodes = mesh->geometry.coords.size();
  std::vector<std::size_t> to(numNodes);
  std::iota(to.begin(), to.end(), std::size_t{0});
  std::shuffle(to.begin(), to.end(), rng);
  std::vector<std::size_t> order(mesh->topology.getNumCells());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::shuffle(order.begin(), order.end(), rng);
  std::vector<std::size_t> ids;
  for (std::size_t c : order) {
    const KiVolumeCell* cell = mesh->topology.getCell(c);
    for (std::size_t i = 0; i < 8; ++i) ids.push_back(to[cell->getNodeIndex(i)]);
  }
  std::vector<V> coords(numNodes);
  for (std::size_t k = 0; k < numNodes; ++k) coords[to[k]] = mesh->geometry.coords[k];
  mesh->geometry.coords = coords;
  mesh->geometry.touch();
  mesh->topology.setCells(ids, 8, numNodes);
  return mesh;
}

// A kept extractor's first slice only reads the cells, its second keeps what it read and the
// later ones read that: its plane moving and a filter now and then, every slice and its carried
// field equal a new extractor's, bit for bit, serially and in parallel. On the mixed cube, whose
// pyramids each name a centre node (many more steps from one cell to the next than a lattice's),
// and on hexahedra whose nodes and cells are numbered at random (too many steps to keep them as
// such).
TEST(KxShapeSliceExtractUnstructured, KeptSliceEqualsANewOne) {
  const auto mixed = app::makeMixedCubeMesh(24);
  const auto shuffled = randomlyNumbered(20, 17);
  const app::CellFilter filter([](std::size_t id) { return id % 7 != 3; });
  const V n = V(1, 2, 3) * (1.0 / std::sqrt(14.0));
  const std::pair<const char*, const KiVolumeMeshUnstructured*> meshes[] = {
      {"mixed cube", mixed.get()}, {"random numbering", shuffled.get()}};
  const auto mixedField = app::sampleNodes("f", mixed->geometry, app::bumpySphere);
  const auto shuffledField = app::sampleNodes("f", shuffled->geometry, app::bumpySphere);
  const app::ScalarSet* fields[] = {mixedField.get(), shuffledField.get()};
  for (std::size_t m = 0; m < 2; ++m) {
    const KiVolumeMeshUnstructured& mesh = *meshes[m].second;
    for (bool parallel : {false, true}) {
      auto kept = owned(KiPlaneSliceExtractUnstructured::getNewInstance(mesh, parallel));
      for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(testing::Message()
                     << meshes[m].first << " parallel " << parallel << " plane " << k);
        const double d = 0.3 + 0.3 * k;
        const KiCellFilterI* f = k == 3 ? &filter : nullptr;
        auto fresh = owned(KiPlaneSliceExtractUnstructured::getNewInstance(mesh, !parallel));
        const isotest::Snapshot a = isotest::snapshot(kept->extractPlaneSlice(n, d, f));
        const isotest::Snapshot b = isotest::snapshot(fresh->extractPlaneSlice(n, d, f));
        ASSERT_FALSE(a.cells.empty());
        EXPECT_TRUE(a == b);
        isotest::expectBitIdentical(kept->extractScalarSet(*fields[m]),
                                    fresh->extractScalarSet(*fields[m]), a.coords.size());
      }
    }
  }
}

// Serial and parallel slices are the same to the bit, on a mesh large enough for the node values
// to be computed in parallel.
TEST(KxShapeSliceExtractUnstructured, ParallelEqualsSerial) {
  const auto tet = app::makeTetMesh(24);
  auto serial = owned(KiCylinderSliceExtractUnstructured::getNewInstance(*tet, false));
  auto parallel = owned(KiCylinderSliceExtractUnstructured::getNewInstance(*tet, true));
  const V c(0.5, 0.5, 0.5), axis(0.2, 0.1, 1);
  const isotest::Snapshot a = isotest::snapshot(serial->extractCylinderSlice(c, 0.3, axis));
  const isotest::Snapshot b = isotest::snapshot(parallel->extractCylinderSlice(c, 0.3, axis));
  EXPECT_FALSE(a.cells.empty());
  EXPECT_TRUE(a == b);
}

// Planes through node layers move the level off the nodes. The slice reads its own node values
// as an array and moves the level on the module's threads: serial and parallel agree to the bit,
// with dead cells and a filter too, and both equal the isosurface at 0 of the same values handed
// over as an application set (read node by node, moved serially).
TEST(KxShapeSliceExtractUnstructured, PlaneThroughNodesParallelSerialAndApplicationSetAgree) {
  // 41^3 nodes at integer coordinates: the scans over the node values split into tasks.
  auto tet = app::makeTetMesh(40);
  for (V& p : tet->geometry.coords) p = p * 40.0;
  tet->geometry.touch();
  std::vector<bool> dead(tet->topology.getNumCells(), false);
  for (std::size_t c = 0; c < dead.size(); c += 7) dead[c] = true;
  const app::CellFilter filter([](std::size_t id) { return id % 5 != 0; });
  struct Case {
    V normal;
    double distance;
  };
  for (bool withDead : {false, true}) {
    tet->topology.setDead(withDead ? dead : std::vector<bool>());
    for (const KiCellFilterI* f :
         {static_cast<const KiCellFilterI*>(nullptr), static_cast<const KiCellFilterI*>(&filter)}) {
      for (const Case& k : {Case{V(1, 1, 1), 60.0}, Case{V(0, 1, 0), 20.0}}) {
        SCOPED_TRACE(testing::Message() << "dead " << withDead << " filter " << (f != nullptr)
                                        << " normal " << k.normal.x << k.normal.y);
        auto serial = owned(KiPlaneSliceExtractUnstructured::getNewInstance(*tet, false));
        auto parallel = owned(KiPlaneSliceExtractUnstructured::getNewInstance(*tet, true));
        const isotest::Snapshot a =
            isotest::snapshot(serial->extractPlaneSlice(k.normal, k.distance, f));
        const isotest::Snapshot b =
            isotest::snapshot(parallel->extractPlaneSlice(k.normal, k.distance, f));
        ASSERT_FALSE(a.cells.empty());
        EXPECT_TRUE(a == b);
        // The level moved off the node layer by 1% of the node gap.
        if (k.normal.x == 0) {
          EXPECT_NEAR(a.coords.front().y, 20.01, 1e-9);
        }
        // The plane functor's value, with its order of operations.
        const auto values = app::sampleNodes("plane", tet->geometry, [&](const V& p) {
          return ((k.normal.y * p.y + k.normal.x * p.x) + k.normal.z * p.z) - k.distance;
        });
        auto iso = owned(KiIsosurfExtractUnstructured::getNewInstance(*tet, false));
        EXPECT_TRUE(isotest::snapshot(iso->extractIsosurf(0.0, *values, f)) == a);
      }
    }
  }
}

TEST(KxShapeSliceExtractUnstructured, RepeatsFiltersAndMovesRecomputeWhatChanged) {
  const auto mesh = app::makeHexMesh(4);
  auto impl = std::make_unique<KxSphereSliceExtractUnstructured>(*mesh, false, nullptr);
  KiSphereSliceExtractUnstructured* slice = impl.get();
  isotest::CallbackRecorder recorder;
  slice->setExtractorCallback(&recorder);
  EXPECT_EQ(slice->getExtract().getTopology().getNumCells(), 0u);

  const V c(0.5, 0.5, 0.5);
  const KiSurfaceMeshUnstructured* first = &slice->extractSphereSlice(c, 0.3);
  EXPECT_EQ(recorder.takeBegins(), std::vector<Flags>{kRebuild});
  const std::size_t valuesStamp = impl->getValues().getTimeStamp();
  const std::size_t numCells = first->getTopology().getNumCells();
  EXPECT_GT(numCells, 0u);

  // The same request: same object, no callback, no new values.
  EXPECT_EQ(&slice->extractSphereSlice(c, 0.3), first);
  EXPECT_TRUE(recorder.takeBegins().empty());
  EXPECT_EQ(impl->getValues().getTimeStamp(), valuesStamp);

  // A filter only: the node values stay, the slice is rebuilt without the refused cells.
  app::CellFilter lowerHalf([](std::size_t id) { return id < 32; });
  const KiSurfaceMeshUnstructured& filtered = slice->extractSphereSlice(c, 0.3, &lowerHalf);
  EXPECT_EQ(recorder.takeBegins(), std::vector<Flags>{kRebuild});
  EXPECT_EQ(impl->getValues().getTimeStamp(), valuesStamp);
  EXPECT_LT(filtered.getTopology().getNumCells(), numCells);

  // A geometry change alone recomputes the values, hence a full rebuild.
  mesh->geometry.coords[0] = V(-0.1, 0, 0);
  mesh->geometry.touch();
  slice->extractSphereSlice(c, 0.3, &lowerHalf);
  EXPECT_EQ(recorder.takeBegins(), std::vector<Flags>{kRebuild});
  EXPECT_NE(impl->getValues().getTimeStamp(), valuesStamp);

  // A new radius recomputes every value.
  slice->extractSphereSlice(c, 0.2, &lowerHalf);
  EXPECT_EQ(recorder.takeBegins(), std::vector<Flags>{kRebuild});
  EXPECT_EQ(impl->getValues().getSize(), mesh->geometry.coords.size());

  // Null restores the silent callback of the inner extractor.
  slice->setExtractorCallback(nullptr);
  slice->extractSphereSlice(c, 0.25);
  EXPECT_TRUE(recorder.takeBegins().empty());
}

// Shapes that miss the mesh, NaN parameters and negative radii give empty slices; a NaN slice
// is rebuilt at every call.
TEST(KxShapeSliceExtractUnstructured, EmptySlices) {
  const auto mesh = app::makeTetMesh(3);
  auto plane = owned(KiPlaneSliceExtractUnstructured::getNewInstance(*mesh, true));
  auto sphere = owned(KiSphereSliceExtractUnstructured::getNewInstance(*mesh, false));
  auto cylinder = owned(KiCylinderSliceExtractUnstructured::getNewInstance(*mesh, false));
  isotest::CallbackRecorder recorder;
  plane->setExtractorCallback(&recorder);
  sphere->setExtractorCallback(&recorder);
  cylinder->setExtractorCallback(&recorder);
  const V c(0.5, 0.5, 0.5), z(0, 0, 1);
  struct Case {
    std::string name;
    std::function<const KiSurfaceMeshUnstructured&()> run;
    bool rebuildsAgain;
  };
  const std::vector<Case> cases = {
      {"plane outside", [&]() -> const auto& {return plane->extractPlaneSlice(z, 2);
}
, false
}  // namespace
, {"plane NaN distance", [&]() -> const auto& {return plane->extractPlaneSlice(z, kNaN);
}  // namespace test_kx_shape_slice_extract_unstructured
, true
}
, {"plane NaN normal", [&]() -> const auto& {return plane->extractPlaneSlice(V(kNaN, 0, 1), 0.5);
}
, true
}
, {"plane zero normal", [&]() -> const auto& {return plane->extractPlaneSlice(V(), 0);
}
, false
}
, {"sphere outside", [&]() -> const auto& {return sphere->extractSphereSlice(c, 5);
}
, false
}
, {"sphere inside a cell", [&]() -> const auto& {return sphere->extractSphereSlice(c, 1e-3);
}
, false
}
, {"sphere negative radius", [&]() -> const auto& {return sphere->extractSphereSlice(c, -0.3);
}
, false
}
, {"sphere NaN radius", [&]() -> const auto& {return sphere->extractSphereSlice(c, kNaN);
}
, true
}
, {"cylinder outside",
   [&]() -> const auto& {return cylinder->extractCylinderSlice(V(5, 5, 0), 1, z);
}
, false
}
, {"cylinder NaN axis",
   [&]() -> const auto& {return cylinder->extractCylinderSlice(c, 0.3, V(0, kNaN, 1));
}
, true
}
, {"cylinder NaN center",
   [&]() -> const auto& {return cylinder->extractCylinderSlice(V(kNaN, 0, 0), 0.3, z);
}
, true
}
,
}
;
for (const Case& k : cases) {
  recorder.takeBegins();
  EXPECT_EQ(k.run().getTopology().getNumCells(), 0u) << k.name;
  EXPECT_EQ(k.run().getTopology().getEndNodeId(), 0u) << k.name;
  EXPECT_EQ(recorder.takeBegins().size(), k.rebuildsAgain ? 2u : 1u) << k.name;
}
}

// A cell naming a node id at or beyond the end node id makes the slice throw before its result
// changes; the next valid request slices again.
TEST(KxShapeSliceExtractUnstructured, OutOfRangeNodeIdThrowsAndChangesNothing) {
  const auto mesh = app::makeTetMesh(3);
  auto slice = owned(KiPlaneSliceExtractUnstructured::getNewInstance(*mesh, true));
  const KiSurfaceMeshUnstructured& result = slice->extractPlaneSlice(V(0, 0, 1), 0.5);
  const isotest::Snapshot before = isotest::snapshot(result);
  ASSERT_FALSE(before.cells.empty());
  auto ids = std::vector<std::size_t>();
  for (std::size_t c = 0; c < mesh->topology.getNumCells(); ++c)
    for (std::size_t i = 0; i < 4; ++i) ids.push_back(mesh->topology.getCell(c)->getNodeIndex(i));
  const std::size_t numNodes = mesh->geometry.coords.size();
  ids[4 * 40 + 2] = numNodes + 3;
  mesh->topology.setCells(ids, 4, numNodes);
  EXPECT_THROW(slice->extractPlaneSlice(V(0, 0, 1), 0.5), std::out_of_range);
  EXPECT_TRUE(isotest::snapshot(slice->getExtract()) == before);
  ids[4 * 40 + 2] = 0;
  mesh->topology.setCells(ids, 4, numNodes);
  EXPECT_NO_THROW(slice->extractPlaneSlice(V(0, 0, 1), 0.5));
}

TEST(KxShapeSliceExtractUnstructured, ZeroAxisCylinderEqualsSphere) {
  const auto mesh = app::makeTetMesh(6);
  auto sphere = owned(KiSphereSliceExtractUnstructured::getNewInstance(*mesh, false));
  auto cylinder = owned(KiCylinderSliceExtractUnstructured::getNewInstance(*mesh, false));
  const V c(0.45, 0.5, 0.55);
  const isotest::Snapshot a = isotest::snapshot(sphere->extractSphereSlice(c, 0.35));
  const isotest::Snapshot b = isotest::snapshot(cylinder->extractCylinderSlice(c, 0.35, V()));
  EXPECT_FALSE(a.cells.empty());
  EXPECT_TRUE(a == b);
}

// Data sets reach the inner extractor unchanged: a linear per-node field is reproduced exactly
// at the slice's nodes, a per-cell one copies each polygon's parent value.
TEST(KxShapeSliceExtractUnstructured, CarriesDataSets) {
  const auto mesh = app::makeHexMesh(5);
  auto slice = owned(KiPlaneSliceExtractUnstructured::getNewInstance(*mesh, true));
  isotest::CallbackRecorder recorder;
  slice->setExtractorCallback(&recorder);
  const KiSurfaceMeshUnstructured& result = slice->extractPlaneSlice(V(1, 2, 0.5), 1.1);
  recorder.takeBegins();
  const auto linear = app::sampleNodes("linear", mesh->geometry,
                                       [](const V& p) { return 3 * p.x - p.y + 0.5 * p.z + 1; });
  const KiScalardSetI& onNodes = slice->extractScalarSet(*linear);
  EXPECT_EQ(recorder.takeBegins(), std::vector<Flags>{kDataSet});
  ASSERT_EQ(onNodes.getName(), "linear");
  for (std::size_t i = 0; i < result.getTopology().getEndNodeId(); ++i) {
    const V p = result.getGeometry().getCoord(i);
    EXPECT_NEAR(onNodes.get(i), 3 * p.x - p.y + 0.5 * p.z + 1, 1e-12);
  }
  EXPECT_EQ(&slice->extractScalarSet(*linear), &onNodes);
  EXPECT_TRUE(recorder.takeBegins().empty());

  app::Vec3Set cellIds("ids", KiDataSet::PER_CELL);
  for (std::size_t c = 0; c < mesh->topology.getNumCells(); ++c)
    cellIds.values.emplace_back(static_cast<double>(c), 0, 0);
  const KiVec3dSetI& onCells = slice->extractVec3Set(cellIds);
  const KiSurfaceTopologyExplicitI& cells = result.getTopology();
  ASSERT_EQ(dynamic_cast<const KeXDataSetI<V>&>(onCells).getSize(), cells.getNumCells());
  // Each polygon lies in its parent hexahedron.
  for (std::size_t c = 0; c < cells.getNumCells(); ++c) {
    const auto parent = static_cast<std::size_t>(onCells.get(c).x);
    const KiCell* cell = cells.getCell(c);
    const V lo = mesh->geometry.coords[mesh->topology.getCell(parent)->getNodeIndex(0)];
    for (std::size_t i = 0; i < cell->getNumNodes(); ++i) {
      const V p = result.getGeometry().getCoord(cell->getNodeIndex(i));
      for (int a = 0; a < 3; ++a) {
        EXPECT_GE(p[a], lo[a] - 1e-12);
        EXPECT_LE(p[a], lo[a] + 0.2 + 1e-12);
      }
    }
  }
  EXPECT_EQ(&slice->getExtract(), &result);
}

}  // namespace

}  // namespace test_kx_shape_slice_extract_unstructured
