// Plane, sphere and cylinder slices of structured and ijk meshes against the slices of the same
// hexahedra as an unstructured mesh; ijk filters, moves, binding checks and factory overloads.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "BlockMesh.h"
#include "InterfaceStubs.h"
#include "IsosurfTestSupport.h"

namespace test_kx_shape_slice_extract_ijk {

namespace {

using V = KbVec3d;
using Flags = isotest::CallbackRecorder::Flags;
// Expected flags of an extraction that redoes everything. Tests compare it as the only element of
// takeBegins(), so an extraction that begins twice, or not at all, fails as well.
const Flags kRebuild{true, true, false};

// Takes ownership of the raw pointer a getNewInstance factory returns. With T deduced, the
// extractor keeps its own interface; naming KiBaseExtractor as T converts the pointer, so
// extractors of different shapes fit one return type.
template <typename T>
std::unique_ptr<T> owned(T* p) {
  return std::unique_ptr<T>(p);
}

// The hexahedra of an app::HexMesh as an unstructured-ijk topology: the application's own cells.
struct UnstructuredIjkTopology : KiVolumeTopologyExplicitIjk {
  // Held by reference: the HexMesh must outlive this topology.
  const app::HexMesh& hex;
  std::size_t n;
  // Drawn once at construction and then constant, so the topology reports itself as unchanged for
  // its whole life.
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  UnstructuredIjkTopology(const app::HexMesh& h, std::size_t size) : hex(h), n(size) {}
  std::size_t getNumCellsI() const override { return n; }
  std::size_t getNumCellsJ() const override { return n; }
  std::size_t getNumCellsK() const override { return n; }
  const KiVolumeCell* getCell(std::size_t i, std::size_t j, std::size_t k) const override {
    // Flat id with i running fastest, then j, then k. For n = 6, cell (1, 2, 3) is 1 + 6 * (2 + 6
    // * 3) = 121. The ids in parents() and the flat filters below count cells in the same order,
    // so this must stay in step with them.
    return hex.topology.getCell(i + n * (j + n * k));
  }
  std::size_t getEndNodeId() const override { return hex.topology.getEndNodeId(); }
  std::size_t getTimeStamp() const override { return stamp; }
};
using UnstructuredIjkMesh =
    app::MeshIjk<KiVolumeMeshUnstructuredIjk, KiGeometryI, KiVolumeTopologyExplicitIjk>;

// One block of size x size x size hexahedra, offered as each kind of mesh under test. The
// hexahedra of hex are the common ground: the curvilinear, hexahedron-ijk and unstructured-ijk
// views are built on its geometry, which is why moving a node of hex shows up in a slice of the
// curvilinear view.
struct Grids {
  std::size_t n;
  std::unique_ptr<app::HexMesh> hex;
  stubs::TopologyIjk topology;
  app::HexaTopologyIjk hexTopology;
  UnstructuredIjkTopology unstTopology;
  stubs::GeometryRegular regularGeometry;
  app::AxesRectilinear rectilinearGeometry;
  app::CurvilinearGeometry curvilinearGeometry;
  app::RegularMesh regular;
  app::RectilinearMesh rectilinear;
  app::CurvilinearMesh curvilinear;
  app::HexahedronIjkMesh hexahedronIjk;
  UnstructuredIjkMesh unstructuredIjk;

  // Members are initialised in the order they are declared, not in the order of this list. hex
  // must therefore stay declared before unstTopology and curvilinearGeometry, which dereference
  // it, and each geometry and topology before the mesh built from it.
  explicit Grids(std::size_t size)
      : n(size),
        hex(app::makeHexMesh(size)),
        topology(size, size, size),
        hexTopology(size, size, size, 0),
        unstTopology(*hex, size),
        rectilinearGeometry(app::unitCubeAxes(size)),
        curvilinearGeometry(hex->geometry, size),
        regular(regularGeometry, topology),
        rectilinear(rectilinearGeometry, topology),
        curvilinear(curvilinearGeometry, topology),
        hexahedronIjk(hex->geometry, hexTopology),
        unstructuredIjk(hex->geometry, unstTopology) {}
};

const V kCentre(0.5, 0.5, 0.5);
// Scaled to unit length, because a plane functor's value is the distance times the length of its
// normal.
const V kNormal = V(1, 1, 1) * (1.0 / std::sqrt(3.0));
// Puts the plane through kCentre: 1.5 / sqrt(3), about 0.866. It reads the two constants above, so
// it must stay below them.
const double kDistance = kNormal.dot(kCentre);

// Calls the shape's main operation on whichever slice interface x implements; filter is a
// KiCellFilterIjk or a KiCellFilterI, matching x.
const KiSurfaceMeshUnstructured& slice(KiBaseExtractor& x, int shape, const void* filter) {
  // Both casts are made before the interface is known, and only the pointer that matches x is
  // passed on. A null filter stays null through either cast, which means no filter.
  auto fi = static_cast<const KiCellFilterI*>(filter);
  auto fijk = static_cast<const KiCellFilterIjk*>(filter);
  switch (shape) {
    case 0:
      // The interface is found by trial: pointer casts give null and fall through, while the last
      // cast of each case is to a reference and throws std::bad_cast if x implements none of them.
      if (auto* p = dynamic_cast<KiPlaneSliceExtractUnstructured*>(&x))
        return p->extractPlaneSlice(kNormal, kDistance, fi);
      if (auto* p = dynamic_cast<KiPlaneSliceExtractIjk*>(&x))
        return p->extractPlaneSlice(kNormal, kDistance, fijk);
      return dynamic_cast<KiPlaneSliceExtractUnstructuredIjk&>(x).extractPlaneSlice(
          kNormal, kDistance, fijk);
    case 1:
      if (auto* p = dynamic_cast<KiSphereSliceExtractUnstructured*>(&x))
        return p->extractSphereSlice(kCentre, 0.35, fi);
      // Sphere extractors of hexahedron-ijk meshes arrive here too, as there is no separate branch
      // for them. They have to implement KiSphereSliceExtractIjk, or this cast throws; the same
      // holds for the cylinder below.
      return dynamic_cast<KiSphereSliceExtractIjk&>(x).extractSphereSlice(kCentre, 0.35, fijk);
    default:
      if (auto* p = dynamic_cast<KiCylinderSliceExtractUnstructured*>(&x))
        return p->extractCylinderSlice(kCentre, 0.3, V(0, 0, 1), fi);
      return dynamic_cast<KiCylinderSliceExtractIjk&>(x).extractCylinderSlice(kCentre, 0.3,
                                                                              V(0, 0, 1), fijk);
  }
}

// Makes the reference extractor that the ijk and structured forms are measured against.
std::unique_ptr<KiBaseExtractor> unstructured(const KiVolumeMeshUnstructured& mesh, int shape) {
  if (shape == 0)
    return owned<KiBaseExtractor>(KiPlaneSliceExtractUnstructured::getNewInstance(mesh, false));
  if (shape == 1)
    return owned<KiBaseExtractor>(KiSphereSliceExtractUnstructured::getNewInstance(mesh, false));
  return owned<KiBaseExtractor>(KiCylinderSliceExtractUnstructured::getNewInstance(mesh, false));
}

// A template because the factory overload is chosen by the static type of the mesh: regular,
// rectilinear and curvilinear meshes each have to reach getNewInstance as their own type.
template <typename Mesh>
std::unique_ptr<KiBaseExtractor> structured(const Mesh& mesh, int shape, bool parallel = false,
                                            KiTessellator* tessellator = nullptr) {
  if (shape == 0)
    return owned<KiBaseExtractor>(
        KiPlaneSliceExtractIjk::getNewInstance(mesh, parallel, tessellator));
  if (shape == 1)
    return owned<KiBaseExtractor>(
        KiSphereSliceExtractIjk::getNewInstance(mesh, parallel, tessellator));
  return owned<KiBaseExtractor>(
      KiCylinderSliceExtractIjk::getNewInstance(mesh, parallel, tessellator));
}

// Takes hexahedron-ijk meshes only, since the sphere and cylinder factories have no overload for
// KiVolumeMeshUnstructuredIjk, as the static_asserts at the end check. The plane on such a mesh is
// created directly in the test.
std::unique_ptr<KiBaseExtractor> hexahedronIjk(const KiVolumeMeshHexahedronIjk& mesh, int shape) {
  if (shape == 0)
    return owned<KiBaseExtractor>(KiPlaneSliceExtractUnstructuredIjk::getNewInstance(mesh, false));
  if (shape == 1)
    return owned<KiBaseExtractor>(KiSphereSliceExtractUnstructuredIjk::getNewInstance(mesh, false));
  return owned<KiBaseExtractor>(KiCylinderSliceExtractUnstructuredIjk::getNewInstance(mesh, false));
}

// The number of sets attached to a result.
std::size_t numSets(const KiSurfaceMeshUnstructured& result) {
  // The set counts are read from the concrete result class, so a result of another class throws
  // std::bad_cast here.
  const auto& sets = dynamic_cast<const KeXtractedMeshUnstructured<double, V>&>(result);
  return sets.getNumScalarSets() + sets.getNumVec3Sets();
}

std::vector<double> values(const KiScalardSetI& set) {
  std::vector<double> v;
  // The size comes from the concrete KeXDataSetI<double>, while the values are read through the
  // interface. Copying them out lets a caller compare two extractors' sets after further calls.
  for (std::size_t i = 0; i < dynamic_cast<const KeXDataSetI<double>&>(set).getSize(); ++i)
    v.push_back(set.get(i));
  return v;
}

// Carries a per-cell set of cell ids through whichever interface x implements.
std::vector<double> parents(KiBaseExtractor& x, std::size_t n) {
  // The same ids are stored in a flat and an ijk set, so that the carried values can be compared
  // across interfaces: each cell of a slice ends up with the id of the hexahedron it was cut from.
  // x must have extracted a slice before, because carried sets are empty until then.
  app::ScalarSet ids("ids", KiDataSet::PER_CELL);
  app::ScalarSetIjk idsIjk("ids", KiDataSet::PER_CELL, n, n);
  for (std::size_t c = 0; c < n * n * n; ++c) {
    ids.values.push_back(static_cast<double>(c));
    idsIjk.values.push_back(static_cast<double>(c));
  }
  if (auto* p = dynamic_cast<KiPlaneSliceExtractUnstructured*>(&x))
    return values(p->extractScalarSet(ids));
  if (auto* p = dynamic_cast<KiSphereSliceExtractUnstructured*>(&x))
    return values(p->extractScalarSet(ids));
  if (auto* p = dynamic_cast<KiCylinderSliceExtractUnstructured*>(&x))
    return values(p->extractScalarSet(ids));
  if (auto* p = dynamic_cast<KiPlaneSliceExtractIjk*>(&x))
    return values(p->extractScalarSet(idsIjk));
  if (auto* p = dynamic_cast<KiSphereSliceExtractIjk*>(&x))
    return values(p->extractScalarSet(idsIjk));
  if (auto* p = dynamic_cast<KiCylinderSliceExtractIjk*>(&x))
    return values(p->extractScalarSet(idsIjk));
  // Only plane extractors get this far: sphere and cylinder extractors of hexahedron-ijk meshes
  // were caught by the KiSphereSliceExtractIjk and KiCylinderSliceExtractIjk casts above.
  return values(dynamic_cast<KiPlaneSliceExtractUnstructuredIjk&>(x).extractScalarSet(idsIjk));
}

TEST(KxShapeSliceExtractIjk, EveryShapeOnEveryMeshKindEqualsTheUnstructuredSlice) {
  Grids g(6);
  const char* shapes[] = {"plane", "sphere", "cylinder"};
  for (int shape = 0; shape < 3; ++shape) {
    auto reference = unstructured(*g.hex, shape);
    const isotest::Snapshot expected = isotest::snapshot(slice(*reference, shape, nullptr));
    const std::vector<double> expectedParents = parents(*reference, g.n);
    // Without this, an empty reference would let empty slices pass every comparison below.
    ASSERT_FALSE(expected.cells.empty());
    std::vector<std::pair<std::string, std::unique_ptr<KiBaseExtractor>>> kinds;
    kinds.emplace_back("regular", structured(g.regular, shape));
    kinds.emplace_back("rectilinear", structured(g.rectilinear, shape));
    kinds.emplace_back("curvilinear", structured(g.curvilinear, shape));
    kinds.emplace_back("hexahedron-ijk", hexahedronIjk(g.hexahedronIjk, shape));
    // Only the plane has a factory for a general unstructured-ijk mesh.
    if (shape == 0) {
      kinds.emplace_back("unstructured-ijk",
                         owned<KiBaseExtractor>(KiPlaneSliceExtractUnstructuredIjk::getNewInstance(
                             g.unstructuredIjk, false)));
    }
    for (auto& kind : kinds) {
      SCOPED_TRACE(std::string(shapes[shape]) + " on " + kind.first);
      // The slice has to come before parents(), which carries its ids onto the slice extracted
      // last.
      const isotest::Snapshot s = isotest::snapshot(slice(*kind.second, shape, nullptr));
      EXPECT_EQ(s.cells, expected.cells);
      ASSERT_EQ(s.coords.size(), expected.coords.size());
      // The regular view computes its coordinates from the box: equal up to rounding.
      const double tolerance = kind.first == "regular" ? 1e-15 : 0.0;
      // With a tolerance of 0.0 the distance must be exactly zero, so apart from the regular mesh
      // the coordinates have to agree exactly. The sizes were asserted equal above, which keeps
      // the index in range for both.
      for (std::size_t i = 0; i < s.coords.size(); ++i)
        EXPECT_LE((s.coords[i] - expected.coords[i]).length(), tolerance);
      EXPECT_EQ(parents(*kind.second, g.n), expectedParents);
    }
  }
}

// The regular grid computes its node coordinates from the box: its slices equal, bit for bit, those
// of a curvilinear grid whose nodes are computed the same way, for every shape.
TEST(KxShapeSliceExtractIjk, RegularGridEqualsTheCurvilinearGridOfItsNodes) {
  // Nine cells per axis make the step a ninth of the length, which has no exact binary value, so a
  // different order of operations could show in the last bits.
  const std::size_t n = 9;
  stubs::TopologyIjk topology(n, n, n);
  stubs::GeometryRegular box;
  // The corners are deliberately swapped in x and z: min.x = 1.1 lies above max.x = 0.1. This is
  // why the origin below takes the lower end of each axis and the step uses the absolute
  // difference.
  box.min = V(1.1, -0.3, 0.9);
  box.max = V(0.1, 0.7, -0.1);
  // Origin the lower end of each axis, step its length over the cells, in this order.
  const V origin(0.1, -0.3, -0.1);
  const V step(std::fabs(box.max.x - box.min.x) / 9.0, std::fabs(box.max.y - box.min.y) / 9.0,
               std::fabs(box.max.z - box.min.z) / 9.0);
  // Index times step first, then plus origin: adding the step repeatedly, or interpolating between
  // the corners, could round differently and break the exact comparison. Nodes run from 0 to 9 for
  // nine cells, so x goes from 0.1 to about 1.1. origin and step are captured by reference and
  // must outlive nodes.
  const app::GeometryIjk nodes([&](std::size_t i, std::size_t j, std::size_t k) {
    return V(static_cast<double>(i) * step.x + origin.x, static_cast<double>(j) * step.y + origin.y,
             static_cast<double>(k) * step.z + origin.z);
  });
  const app::RegularMesh regular(box, topology);
  const app::CurvilinearMesh curvilinear(nodes, topology);
  for (int shape = 0; shape < 3; ++shape) {
    SCOPED_TRACE(shape);
    // Serial is compared with serial and parallel with parallel, always on whole snapshots and
    // without a tolerance.
    for (bool parallel : {false, true}) {
      auto a = structured(regular, shape, parallel);
      auto b = structured(curvilinear, shape, parallel);
      const isotest::Snapshot s = isotest::snapshot(slice(*a, shape, nullptr));
      ASSERT_FALSE(s.cells.empty());
      EXPECT_TRUE(s == isotest::snapshot(slice(*b, shape, nullptr)));
    }
  }
}

// Per-node ijk sets go through node strides: a linear field is reproduced at the slice's nodes.
TEST(KxShapeSliceExtractIjk, CarriesPerNodeIjkSets) {
  Grids g(5);
  // Linear interpolation along a cell edge reproduces a linear field up to rounding, so the
  // expected value is known at any slice node. The three coefficients differ, so mixing up the i,
  // j and k strides changes the values.
  auto linear = [](const V& p) { return 2 * p.x - p.y + 3 * p.z; };
  const auto carried = app::sampleGridNodes("linear", g.hex->geometry, g.n, linear);
  auto x = owned(KiSphereSliceExtractIjk::getNewInstance(g.rectilinear, false));
  const KiSurfaceMeshUnstructured& result = x->extractSphereSlice(kCentre, 0.35);
  const KiScalardSetI& onNodes = x->extractScalarSet(*carried);
  // Guards against a loop that checks nothing.
  ASSERT_GT(result.getTopology().getEndNodeId(), 0u);
  for (std::size_t i = 0; i < result.getTopology().getEndNodeId(); ++i)
    EXPECT_NEAR(onNodes.get(i), linear(result.getGeometry().getCoord(i)), 1e-12);
}

TEST(KxShapeSliceExtractIjk, FilterRepeatMoveAndIgnoredArguments) {
  Grids g(4);
  // Refuses the single cell (1, 2, 1). Its time stamp is constant, so passing the same filter
  // again does not count as a change.
  struct Refuse : KiCellFilterIjk {
    bool acceptCell(std::size_t i, std::size_t j, std::size_t k) const override {
      return !(i == 1 && j == 2 && k == 1);
    }
    std::size_t getTimeStamp() const override { return 11; }
  } refuse;
  // The same cell as a flat id for the unstructured reference: with n = 4, 1 + 2 * 4 + 1 * 16 =
  // 25.
  app::CellFilter refuseId([](std::size_t id) { return id != 1 + 2 * 4 + 1 * 16; });
  std::unique_ptr<KiTessellator> tessellator(KiTessellator::getNewTessellatorBasic());
  for (int shape = 0; shape < 3; ++shape) {
    auto reference = unstructured(*g.hex, shape);
    const std::size_t all = slice(*reference, shape, nullptr).getTopology().getNumCells();
    const isotest::Snapshot expected = isotest::snapshot(slice(*reference, shape, &refuseId));
    // Shows that the refused cell really is cut by the shape; otherwise the filter could be
    // ignored unnoticed.
    ASSERT_LT(expected.cells.size(), all) << shape;

    // The parallel flag and the tessellator are both given here and absent from the reference, yet
    // the snapshots must be equal.
    auto x = structured(g.curvilinear, shape, true, tessellator.get());
    isotest::CallbackRecorder recorder;
    x->setExtractorCallback(&recorder);
    const KiSurfaceMeshUnstructured* first = &slice(*x, shape, &refuse);
    EXPECT_TRUE(isotest::snapshot(*first) == expected) << shape;
    EXPECT_EQ(recorder.takeBegins(), std::vector<Flags>{kRebuild});
    // Same shape, filter and mesh: the same result object comes back, and the recorder sees no new
    // extraction.
    EXPECT_EQ(&slice(*x, shape, &refuse), first);
    EXPECT_TRUE(recorder.takeBegins().empty());

    // Moving the nodes recomputes the functor values: a full rebuild.
    g.hex->geometry.coords[0] = V(0.01, 0, 0);
    // Writing a coordinate alone does not announce the move; touch() does, and the extractor has
    // to notice it at the next call.
    g.hex->geometry.touch();
    slice(*x, shape, &refuse);
    EXPECT_EQ(recorder.takeBegins(), std::vector<Flags>{kRebuild});
    // Puts the node back, because the next shape builds its reference from the same geometry.
    g.hex->geometry.coords[0] = V(0, 0, 0);
    g.hex->geometry.touch();
  }
}

TEST(KxShapeSliceExtractIjk, NaNAndEmptyMeshesGiveEmptySlices) {
  Grids g(3);
  const double nan = std::nan("");
  auto plane = owned(KiPlaneSliceExtractIjk::getNewInstance(g.regular, false));
  isotest::CallbackRecorder recorder;
  plane->setExtractorCallback(&recorder);
  EXPECT_EQ(plane->getExtract().getTopology().getNumCells(), 0u);
  // A NaN distance compares unequal even to itself, so the second, identical call counts as a new
  // plane. That is why two begins are expected rather than one.
  for (int call = 0; call < 2; ++call)
    EXPECT_EQ(plane->extractPlaneSlice(V(0, 0, 1), nan).getTopology().getNumCells(), 0u);
  EXPECT_EQ(recorder.takeBegins().size(), 2u);
  // A grid without any cells: the extractors must cope with zero sizes and still return an empty
  // mesh.
  Grids empty(0);
  auto sphere =
      owned(KiSphereSliceExtractUnstructuredIjk::getNewInstance(empty.hexahedronIjk, false));
  EXPECT_EQ(sphere->extractSphereSlice(kCentre, 0.3).getTopology().getNumCells(), 0u);
  auto cylinder = owned(KiCylinderSliceExtractIjk::getNewInstance(empty.curvilinear, false));
  EXPECT_EQ(cylinder->extractCylinderSlice(kCentre, 0.3, V(0, 0, 1)).getTopology().getNumCells(),
            0u);
}

// Dead cells of an ijk topology never take part: the same as a filter refusing them.
TEST(KxShapeSliceExtractIjk, DeadCellsAreLeftOut) {
  Grids g(4);
  stubs::TopologyIjk withDead(4, 4, 4);
  withDead.deadFlag = true;
  // Two dead cells, (1, 2, 1) and (2, 2, 2). As flat ids for n = 4 they are 1 + 8 + 16 = 25 and 2
  // + 8 + 32 = 42, the two that the filter below refuses.
  withDead.dead = {{1, 2, 1}, {2, 2, 2}};
  app::RegularMesh mesh(g.regularGeometry, withDead);
  app::CellFilter refuse([](std::size_t id) { return id != 1 + 2 * 4 + 16 && id != 2 + 8 + 32; });
  for (int shape = 0; shape < 3; ++shape) {
    auto reference = unstructured(*g.hex, shape);
    const isotest::Snapshot expected = isotest::snapshot(slice(*reference, shape, &refuse));
    auto x = structured(mesh, shape);
    const isotest::Snapshot s = isotest::snapshot(slice(*x, shape, nullptr));
    // Only the cells are compared, since a regular mesh computes its coordinates itself and may
    // differ from the reference by rounding.
    EXPECT_EQ(s.cells, expected.cells) << shape;
    EXPECT_LT(s.cells.size(), slice(*reference, shape, nullptr).getTopology().getNumCells());
  }
}

// Before the first extraction, results and carried sets are empty.
TEST(KxShapeSliceExtractIjk, DataSetsBeforeTheFirstExtractionAreEmpty) {
  Grids g(3);
  const auto perNode = app::sampleGridNodes("t", g.hex->geometry, 3, app::bumpySphere);
  auto x = owned(KiCylinderSliceExtractIjk::getNewInstance(g.regular, false));
  EXPECT_EQ(x->getExtract().getTopology().getNumCells(), 0u);
  EXPECT_TRUE(values(x->extractScalarSet(*perNode)).empty());
  const auto field = app::sampleNodes("t", g.hex->geometry, app::bumpySphere);
  // The unstructured-ijk form takes per-node data as a flat set indexed by node id, and ijk sets
  // per cell, hence field here and perNode for the structured form above.
  auto y = owned(KiPlaneSliceExtractUnstructuredIjk::getNewInstance(g.unstructuredIjk, false));
  EXPECT_TRUE(values(y->extractScalarSet(*field)).empty());
  auto z = owned(KiSphereSliceExtractUnstructured::getNewInstance(*g.hex, true));
  EXPECT_TRUE(values(z->extractScalarSet(*field)).empty());
  EXPECT_EQ(z->getExtract().getTopology().getEndNodeId(), 0u);
}

// Wrong bindings on the unstructured-ijk forms: the exact line on standard output, then
// KxExtractError, and nothing changed.
TEST(KxShapeSliceExtractIjk, BindingChecksOfTheUnstructuredIjkForms) {
  Grids g(3);
  const auto field = app::sampleNodes("field", g.hex->geometry, app::bumpySphere);
  // Has no values: the binding is expected to be rejected before any value is read.
  app::ScalarSet scalarPerCell("s", KiDataSet::PER_CELL);
  app::Vec3Set vectorPerCell("v", KiDataSet::PER_CELL);
  // Three cells per axis have four nodes per axis, hence the 4, 4.
  app::ScalarSetIjk scalarIjkPerNode("s", KiDataSet::PER_NODE, 4, 4);
  // A minimal ijk vector set for which only the PER_NODE binding matters; the other members return
  // constants.
  struct Vec3Ijk : KiVec3dSetIjk {
    V get(std::size_t, std::size_t, std::size_t) const override { return V(); }
    std::size_t getTimeStamp() const override { return 3; }
    std::string getName() const override { return "v"; }
    KiDataSet::DataBinding getBinding() const override { return KiDataSet::PER_NODE; }
    V getMin() const override { return V(); }
    V getMax() const override { return V(); }
  } vectorIjkPerNode;

  auto isosurf = owned(KiIsosurfExtractUnstructuredIjk::getNewInstance(g.hexahedronIjk, false));
  auto plane = owned(KiPlaneSliceExtractUnstructuredIjk::getNewInstance(g.hexahedronIjk, false));
  auto sphere = owned(KiSphereSliceExtractUnstructuredIjk::getNewInstance(g.hexahedronIjk, false));
  auto cylinder =
      owned(KiCylinderSliceExtractUnstructuredIjk::getNewInstance(g.hexahedronIjk, false));
  // Same order as the first four operations in wrongOps, because the loop below pairs them by
  // index.
  const std::string messages[4] = {
      "Extraction of dataset of type KiScalardSetIjk must have a binding PER_CELL\n",
      "Extraction of dataset of type KiScalardSetI must have a binding PER_NODE\n",
      "Extraction of dataset of type KiVec3dSetIjk must have a binding PER_CELL\n",
      "Extraction of dataset of type KiVec3dSetI must have a binding PER_NODE\n",
  };
  // The four data-set operations of an extractor, each handed a set of the wrong binding, then
  // one handed a set of the right binding.
  auto wrongOps = [&](auto& e) {
    // A generic lambda, as the four extractors have different static types. The closures keep
    // references to the extractor and to the sets above, so those must outlive the cases.
    return std::vector<std::function<void()>>{
        [&] { e.extractScalarSet(scalarIjkPerNode); }, [&] { e.extractScalarSet(scalarPerCell); },
        [&] { e.extractVec3Set(vectorIjkPerNode); }, [&] { e.extractVec3Set(vectorPerCell); },
        [&] { e.extractScalarSet(*field); }};
  };
  struct Case {
    std::string name;
    KiBaseExtractor* x;
    std::function<const KiSurfaceMeshUnstructured&()> extract;
    std::vector<std::function<void()>> wrong;
  };
  // The explicit const auto& return type matters: with plain auto each lambda would return a copy
  // of the mesh, and the reference held by the loop would not be the extractor's own result.
  const std::vector<Case> cases = {
      {"isosurface",
       isosurf.get(), [&]() -> const auto& {return isosurf->extractIsosurf(0.3, *field);
}
, wrongOps(*isosurf)
}  // namespace
, {"plane", plane.get(), [&]() -> const auto& {return plane->extractPlaneSlice(kNormal, kDistance);
}  // namespace test_kx_shape_slice_extract_ijk
, wrongOps(*plane)
}
, {"sphere", sphere.get(), [&]() -> const auto& {return sphere->extractSphereSlice(kCentre, 0.35);
}
, wrongOps(*sphere)
}
, {"cylinder", cylinder.get(),
   [&]() -> const auto& {return cylinder->extractCylinderSlice(kCentre, 0.3, V(0, 0, 1));
}
, wrongOps(*cylinder)
}
,
}
;
for (const Case& k : cases) {
  // Extracts first, so that there is a non-empty result which a rejected data set could disturb.
  const KiSurfaceMeshUnstructured& result = k.extract();
  const isotest::Snapshot before = isotest::snapshot(result);
  ASSERT_FALSE(before.cells.empty());
  const std::size_t sets = numSets(result);
  // Attached only after the extraction, so its begin is not recorded and the list must stay empty
  // through all the rejected calls.
  isotest::CallbackRecorder recorder;
  k.x->setExtractorCallback(&recorder);
  for (int m = 0; m < 4; ++m) {
    SCOPED_TRACE(k.name + ": " + messages[m]);
    // Capturing must start before the call and end after it. EXPECT_THROW catches the exception,
    // so the captured text is still collected, and it must equal the message exactly, with no
    // other output.
    testing::internal::CaptureStdout();
    EXPECT_THROW(k.wrong[m](), KxExtractError);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), messages[m]);
    EXPECT_TRUE(recorder.takeBegins().empty());
    EXPECT_TRUE(isotest::snapshot(result) == before);
    // Checks that the rejected call attached no set to the result.
    EXPECT_EQ(numSets(result), sets);
  }
  // The recorder dies at the end of this iteration while the extractor lives on, so the pointer to
  // it has to be removed first.
  k.x->setExtractorCallback(nullptr);
}
}

// Which factories exist: none of the sphere or cylinder ones takes an unstructured-ijk mesh.
template <typename Interface, typename Mesh, typename = void>
struct HasFactory : std::false_type {};
// Chosen only when getNewInstance can be called with a const Mesh&, a bool and a null tessellator;
// otherwise substitution fails quietly and the primary template answers false.
template <typename Interface, typename Mesh>
struct HasFactory<
    Interface, Mesh,
    std::void_t<decltype(Interface::getNewInstance(std::declval<const Mesh&>(), false, nullptr))>>
    : std::true_type {};

// Checked by the compiler, so adding or losing an overload stops the build instead of failing a
// test.
static_assert(HasFactory<KiPlaneSliceExtractUnstructuredIjk, KiVolumeMeshUnstructuredIjk>::value);
static_assert(HasFactory<KiPlaneSliceExtractUnstructuredIjk, KiVolumeMeshHexahedronIjk>::value);
static_assert(HasFactory<KiSphereSliceExtractUnstructuredIjk, KiVolumeMeshHexahedronIjk>::value);
static_assert(HasFactory<KiCylinderSliceExtractUnstructuredIjk, KiVolumeMeshHexahedronIjk>::value);
static_assert(!HasFactory<KiSphereSliceExtractUnstructuredIjk, KiVolumeMeshUnstructuredIjk>::value);
static_assert(
    !HasFactory<KiCylinderSliceExtractUnstructuredIjk, KiVolumeMeshUnstructuredIjk>::value);
static_assert(!HasFactory<KiSphereSliceExtractIjk, KiVolumeMeshUnstructuredIjk>::value);
static_assert(!HasFactory<KiCylinderSliceExtractIjk, KiVolumeMeshUnstructuredIjk>::value);
static_assert(!HasFactory<KiSphereSliceExtractUnstructured, KiVolumeMeshUnstructuredIjk>::value);
static_assert(!HasFactory<KiCylinderSliceExtractUnstructured, KiVolumeMeshUnstructuredIjk>::value);
// The counterpart to the negative checks on KiSphereSliceExtractIjk: the probe does find a factory
// of that interface when the mesh type is accepted.
static_assert(HasFactory<KiSphereSliceExtractIjk, KiVolumeMeshRegular>::value);

}  // namespace

}  // namespace test_kx_shape_slice_extract_ijk
