// The surface family's block-mesh skins and outlines with `parallel`: every result equals the
// serial one to the bit (cells, node numbering, coordinates, the cells and nodes data sets are
// carried from), over each mesh kind, with and without refused and dead cells.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BlockMesh.h"
#include "gridlux/Gridlux.h"

namespace test_surface_block_mesh_serial_equals_parallel {

namespace {

// Large enough for every walk to split into many slabs.
constexpr std::size_t kN = 24;

using Dump = std::vector<std::uint64_t>;

// Stores the exact bit pattern, so the later comparison is stricter than == on doubles: 0.0 and
// -0.0 count as different, while two NaNs with the same bits count as equal. Copying through
// memcpy avoids reading a double through an integer pointer, which the language does not allow.
void put(Dump& d, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  d.push_back(bits);
}

void put(Dump& d, const KbVec3d& v) {
  put(d, v.x);
  put(d, v.y);
  put(d, v.z);
}

// Cells with their node ids, then every node's coordinates.
template <typename Mesh>
Dump dumpMesh(const Mesh& mesh) {
  Dump d;
  const auto& topology = mesh.getTopology();
  // The cell count must stay the first entry of the dump, because the test reads it back with
  // serial.front() to check that the extraction produced something.
  d.push_back(topology.getNumCells());
  for (std::size_t c = 0; c < topology.getNumCells(); ++c) {
    const KiCell* cell = topology.getCell(c);
    // Writing the node count before the ids keeps cell boundaries in the dump, so the same ids
    // grouped into different cells cannot compare equal.
    d.push_back(cell->getNumNodes());
    for (std::size_t n = 0; n < cell->getNumNodes(); ++n) d.push_back(cell->getNodeIndex(n));
  }
  // Only the end id is stored. A different begin id with the same end still shows, since each node
  // adds three entries and the dump changes length.
  d.push_back(topology.getEndNodeId());
  for (std::size_t n = topology.getBeginNodeId(); n < topology.getEndNodeId(); ++n) {
    put(d, mesh.getGeometry().getCoord(n));
  }
  return d;
}

// The caller passes the size that fits the set's binding: the cell count for a per-cell set, the
// end node id for a per-node one. It goes in ahead of the values.
void dumpSet(Dump& d, const KiScalardSetI& set, std::size_t size) {
  d.push_back(size);
  for (std::size_t n = 0; n < size; ++n) put(d, set.get(n));
}

// Gives distinct values as long as i and j stay below 1000, so a value taken from the wrong cell
// or node changes the dump. For example (3, 5, 7) gives 3 + 5000 + 7000000 = 7005003, which a
// double holds exactly.
double cellValue(std::size_t i, std::size_t j, std::size_t k) {
  return static_cast<double>(i) + 1000.0 * static_cast<double>(j) + 1e6 * static_cast<double>(k);
}

// A value of its own for every cell (PER_CELL) or lattice node (PER_NODE) of the ijk blocks.
struct FieldIjk : KiScalardSetIjk {
  KiDataSet::DataBinding binding;
  // Taken once at construction, so the set reports the same stamp for its whole life and does not
  // look modified between runs.
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  explicit FieldIjk(KiDataSet::DataBinding b) : binding(b) {}
  double get(std::size_t i, std::size_t j, std::size_t k) const override {
    return cellValue(i, j, k);
  }
  std::size_t getTimeStamp() const override { return stamp; }
  std::string getName() const override { return "f"; }
  KiDataSet::DataBinding getBinding() const override { return binding; }
  double getMin() const override { return 0; }
  // A loose upper bound rather than the true maximum: the largest value on the block is at node
  // (24, 24, 24), 24024024.
  double getMax() const override { return 1e9; }
};

struct FieldIj : KiScalardSetIj {
  KiDataSet::DataBinding binding;
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  explicit FieldIj(KiDataSet::DataBinding b) : binding(b) {}
  double get(std::size_t i, std::size_t j) const override { return cellValue(i, j, 0); }
  std::size_t getTimeStamp() const override { return stamp; }
  std::string getName() const override { return "f"; }
  KiDataSet::DataBinding getBinding() const override { return binding; }
  double getMin() const override { return 0; }
  double getMax() const override { return 1e9; }
};

// Refuses the cells inside a ball around the block's centre and a scatter of others; stateless,
// so that several threads may ask at once.
bool refused(std::size_t i, std::size_t j, std::size_t k) {
  // The ball is centred at 12 in each direction and the 0.5 offsets measure from cell centres. The
  // squared radius is 0.1 * 144 = 14.4, so cell (12, 12, 12), at squared distance 0.75, is
  // refused. The scatter also takes cells outside the ball, such as (0, 0, 0) with sum 0 and (1,
  // 0, 3) with sum 22.
  const double c = 0.5 * static_cast<double>(kN);
  const double x = static_cast<double>(i) + 0.5 - c, y = static_cast<double>(j) + 0.5 - c,
               z = static_cast<double>(k) + 0.5 - c;
  return x * x + y * y + z * z < 0.1 * c * c || (i * 7 + j * 3 + k * 5) % 11 == 0;
}

struct FilterIjk : KiCellFilterIjk {
  bool acceptCell(std::size_t i, std::size_t j, std::size_t k) const override {
    return !refused(i, j, k);
  }
  std::size_t getTimeStamp() const override { return 1; }
};

struct FilterIj : KiCellFilterIj {
  // Uses the slice k = 12 of the same rule. The surfaces have 96 by 72 cells, so the refused disc
  // around (12, 12) lies towards one corner and not in the middle, while the scatter covers the
  // whole surface.
  bool acceptCell(std::size_t i, std::size_t j) const override { return !refused(i, j, kN / 2); }
  std::size_t getTimeStamp() const override { return 1; }
};

// Block meshes of kN^3 cells (kN^2 for the surfaces); `dead` ones have a layer of dead cells.
struct Meshes : app::BlockMesh {
  // Members are built in declaration order, so this topology has to stay above deadRegular, which
  // takes it in its initialiser. The box used there comes from the base class, which is built
  // earlier still.
  stubs::TopologyIjk deadTopology{kN, kN, kN};
  app::RegularMesh deadRegular{box, deadTopology};
  app::BlockMesh cube{app::BlockMeshOptions::unitCube(kN)};
  // Refers into this object's own cube, so it must be declared after it. Pass Meshes by reference:
  // a copy would keep pointing at the cube of the object it was copied from.
  const app::VertexMesh& vertexCube = cube.vertex;
  stubs::TopologyIj surfaceTopology{kN * 4, kN * 3};
  stubs::GeometryRegular surfaceBox{KbVec3d(0, 0, 0), KbVec3d(3, 2, 0)};
  stubs::GeometryIjFn surfaceCurved{[](std::size_t i, std::size_t j) {
    return KbVec3d(static_cast<double>(i), static_cast<double>(j), std::sin(0.3 * i * j));
  }};
  stubs::SurfaceMeshRegular surfaceRegular{surfaceBox, surfaceTopology};
  stubs::SurfaceMeshCurvilinear surfaceCurvilinear{surfaceCurved, surfaceTopology};
  FieldIjk perCell{KiDataSet::PER_CELL}, perNode{KiDataSet::PER_NODE};
  FieldIj perCellIj{KiDataSet::PER_CELL}, perNodeIj{KiDataSet::PER_NODE};
  FilterIjk filter;
  FilterIj filterIj;
  Meshes() : app::BlockMesh(app::BlockMeshOptions::kinds(kN, kN, KbVec3d(12, 13, 14), false)) {
    // Cells with i % 5 == 2 are shifted: the facets they share differ.
    cube.corners.move([](std::size_t i, std::size_t, std::size_t, const KbVec3d& p) {
      return i % 5 == 2 ? KbVec3d(p.x, p.y + 1e-3, p.z) : p;
    });
    // Kills the full layer i = 8, that is 24 * 24 = 576 cells, which cuts the block into two
    // separate parts.
    for (std::size_t j = 0; j < kN; ++j)
      for (std::size_t k = 0; k < kN; ++k) deadTopology.dead.insert({kN / 3, j, k});
    deadTopology.deadFlag = true;
  }
};

// One extraction made with the flag, dumped with the data sets carried onto it.
using Run = std::function<Dump(const Meshes&, bool parallel, bool filtered)>;

template <typename Factory>
Run skinIjk(Factory mesh, bool perNode) {
  // Captures by value, because the returned function is called after skinIjk and its parameters
  // are gone.
  return [mesh, perNode](const Meshes& m, bool parallel, bool filtered) {
    // Each run makes a new extractor, so the parallel result cannot be served from what the serial
    // run left behind. The skin is held by reference, hence it is dumped into an independent
    // vector before the extractor is destroyed.
    std::unique_ptr<KiSkinExtractIjk> e(KiSkinExtractIjk::getNewInstance(mesh(m), parallel));
    const KiSurfaceMeshUnstructured& skin = e->extractSkin(filtered ? &m.filter : nullptr);
    Dump d = dumpMesh(skin);
    // The data sets are carried over after extractSkin, since they are laid out on the cells and
    // nodes of that extraction.
    dumpSet(d, e->extractScalarSet(m.perCell), skin.getTopology().getNumCells());
    // Node values are compared only where the case asks for them; the vertex-hexahedron skin is
    // the one that passes false.
    if (perNode) dumpSet(d, e->extractScalarSet(m.perNode), skin.getTopology().getEndNodeId());
    return d;
  };
}

template <typename Factory>
Run skinUnstructuredIjk(Factory mesh) {
  // Follows the same steps as skinIjk but with the unstructured-ijk extractor, and compares just
  // the per-cell set; node coordinates are still covered by dumpMesh.
  return [mesh](const Meshes& m, bool parallel, bool filtered) {
    std::unique_ptr<KiSkinExtractUnstructuredIjk> e(
        KiSkinExtractUnstructuredIjk::getNewInstance(mesh(m), parallel));
    const KiSurfaceMeshUnstructured& skin = e->extractSkin(filtered ? &m.filter : nullptr);
    Dump d = dumpMesh(skin);
    dumpSet(d, e->extractScalarSet(m.perCell), skin.getTopology().getNumCells());
    return d;
  };
}

template <typename Factory>
Run outlineIjk(Factory mesh) {
  return [mesh](const Meshes& m, bool parallel, bool filtered) {
    std::unique_ptr<KiOutlineExtractIjk> e(KiOutlineExtractIjk::getNewInstance(mesh(m), parallel));
    const KiLineMeshUnstructured& outline = e->extractOutline(filtered ? &m.filter : nullptr);
    Dump d = dumpMesh(outline);
    dumpSet(d, e->extractScalarSet(m.perCell), outline.getTopology().getNumCells());
    dumpSet(d, e->extractScalarSet(m.perNode), outline.getTopology().getEndNodeId());
    return d;
  };
}

template <typename Factory>
Run outlineIj(Factory mesh) {
  return [mesh](const Meshes& m, bool parallel, bool filtered) {
    std::unique_ptr<KiOutlineExtractIj> e(KiOutlineExtractIj::getNewInstance(mesh(m), parallel));
    // Surfaces have two indices, so this run takes the ij filter and the ij fields in place of the
    // ijk ones.
    const KiLineMeshUnstructured& outline = e->extractOutline(filtered ? &m.filterIj : nullptr);
    Dump d = dumpMesh(outline);
    dumpSet(d, e->extractScalarSet(m.perCellIj), outline.getTopology().getNumCells());
    dumpSet(d, e->extractScalarSet(m.perNodeIj), outline.getTopology().getEndNodeId());
    return d;
  };
}

Run outlineHexahedronIjk() {
  return [](const Meshes& m, bool parallel, bool filtered) {
    std::unique_ptr<KiOutlineExtractUnstructuredIjk> e(
        KiOutlineExtractUnstructuredIjk::getNewInstance(m.hexahedronIjk, parallel));
    const KiLineMeshUnstructured& outline = e->extractOutline(filtered ? &m.filter : nullptr);
    Dump d = dumpMesh(outline);
    dumpSet(d, e->extractScalarSet(m.perCell), outline.getTopology().getNumCells());
    return d;
  };
}

// The mesh lambdas spell out a const auto& return type because a plain lambda would return a copy,
// a temporary that dies once the extractor has been created. The names end up in the failure
// trace.
std::vector<std::pair<std::string, Run>> allCases() {
  return {
      {"regular skin", skinIjk(
                           [](const Meshes& m) -> const auto& { return m.regular; }, true)},
      {"regular skin with dead cells",
       skinIjk(
           [](const Meshes& m) -> const auto& { return m.deadRegular; }, true)},
      {"rectilinear skin", skinIjk(
                               [](const Meshes& m) -> const auto& { return m.rectilinear; }, true)},
      {"curvilinear skin", skinIjk(
                               [](const Meshes& m) -> const auto& { return m.curvilinear; }, true)},
      {"vertex-hexahedron skin",
       skinIjk(
           [](const Meshes& m) -> const auto& { return m.vertexCube; }, false)},
      {"unstructured-ijk skin",
       skinUnstructuredIjk([](const Meshes& m) -> const auto& { return m.unstructuredIjk; })},
      {"hexahedron-ijk skin",
       skinUnstructuredIjk([](const Meshes& m) -> const auto& { return m.hexahedronIjk; })},
      {"regular outline", outlineIjk([](const Meshes& m) -> const auto& { return m.regular; })},
      {"regular outline with dead cells",
       outlineIjk([](const Meshes& m) -> const auto& { return m.deadRegular; })},
      {"rectilinear outline",
       outlineIjk([](const Meshes& m) -> const auto& { return m.rectilinear; })},
      {"curvilinear outline",
       outlineIjk([](const Meshes& m) -> const auto& { return m.curvilinear; })},
      {"regular surface outline",
       outlineIj([](const Meshes& m) -> const auto& { return m.surfaceRegular; })},
      {"curvilinear surface outline",
       outlineIj([](const Meshes& m) -> const auto& { return m.surfaceCurvilinear; })},
      {"hexahedron-ijk outline", outlineHexahedronIjk()},
  };
}

// The 14 cases each run unfiltered and filtered, serial and parallel, which makes 56 extractions
// over one shared, constant set of meshes.
TEST(SurfaceBlockMeshSerialEqualsParallel, EveryExtractorMeshKindAndFilter) {
  const Meshes meshes;
  for (const auto& c : allCases()) {
    for (bool filtered : {false, true}) {
      SCOPED_TRACE(c.first + (filtered ? ", filtered" : ""));
      const Dump serial = c.second(meshes, false, filtered);
      const Dump parallel = c.second(meshes, true, filtered);
      // A result with many cells, not an empty one.
      EXPECT_GT(serial.front(), 40u);
      // Sizes are checked first and fatally, so a differing count is reported as two numbers. The
      // contents are then compared as a single boolean, which keeps a failure from printing whole
      // dumps.
      ASSERT_EQ(serial.size(), parallel.size());
      EXPECT_TRUE(serial == parallel);
    }
  }
}

// A walk that meets bad node ids in two slabs reports the first one of the serial walk.
TEST(SurfaceBlockMeshSerialEqualsParallel, TheFirstBadCellOfTheWalkIsReported) {
  app::LatticeGeometry lattice;
  lattice.fill(kN, kN, kN);
  app::HexCellsIjk cells(kN, kN, kN);
  // Sets node ids far outside the lattice in two cells that are well apart in i. The one at i = 3
  // is expected in the message, so the test fixes i as the slowest index of the walk: with j or k
  // slowest, (20, 1, 2) would come first.
  cells.cell(20, 1, 2).ids[0] = 1u << 30;
  cells.cell(3, 5, 7).ids[4] = 1u << 30;
  const app::UnstructuredIjkMesh mesh(lattice, cells);
  std::string messages[2];
  for (bool parallel : {false, true}) {
    std::unique_ptr<KiSkinExtractUnstructuredIjk> e(
        KiSkinExtractUnstructuredIjk::getNewInstance(mesh, parallel));
    try {
      e->extractSkin();
      // Does not stop the test; the message simply stays empty and the checks after the loop fail
      // as well.
      ADD_FAILURE() << "no exception, parallel " << parallel;
    } catch (const std::out_of_range& error) {
      messages[parallel ? 1 : 0] = error.what();
    }
    // After the exception the extractor must hold an empty extract, not the part gathered before
    // the bad cell was met.
    EXPECT_EQ(e->getExtract().getTopology().getNumCells(), 0u);
  }
  EXPECT_NE(messages[0].find("(3,5,7)"), std::string::npos) << messages[0];
  // The whole text has to match, so a parallel run may not report whichever slab happened to fail
  // first.
  EXPECT_EQ(messages[0], messages[1]);
}

}  // namespace

}  // namespace test_surface_block_mesh_serial_equals_parallel
