// Grid-plane slices' row sampling: dead cells of wide rows, leaf runs against per-node look-ups,
// cold slices (without the octree) against octree slices, mixed cell rows, bad node ids.
#include <gtest/gtest.h>

#include "GridPlaneSliceFixtures.h"

namespace test_kx_grid_plane_slice_extract {

namespace {

// A slice plane and its grid step; octree settings (depth, leaf size, stored boxes).
struct Plane {
  KbVec3d normal;
  double distance, step;
};
struct Tree {
  int depth, cellsPerTile;
  bool cacheBoxes;
};

// On grids of rows wider than 64 nodes, a cell is dead exactly when a corner node found no cell,
// serial and parallel: tilted planes whose sections start and end anywhere in a row's words, a
// plane missing the mesh (every cell dead) and grids whose side is a multiple of 64 cells.
TEST(KxGridPlaneSliceExtract, DeadCellsFollowTheirCornersOnWideRows) {
  const double side128 = std::sqrt(3.0) / 127.5;  // 128 cells a side over the unit cube
  const std::vector<Plane> planes = {{KbVec3d(0, 0, 1), 0.5, 0.007},
                                     {KbVec3d(1, 2, -0.5), 0.3, 0.006},
                                     {KbVec3d(-1, 0.3, 2), 0.7, 0.0051},
                                     {KbVec3d(0, 0, 1), 0.5, side128},
                                     {KbVec3d(0, 0, 1), 5.0, 0.01}};
  auto mesh = probetest::makeLatticeMesh(3, true, 0.05);
  for (bool parallel : {false, true}) {
    KxGridPlaneSliceExtractUnstructured x(*mesh, parallel);
    for (const Plane& plane : planes) {
      SCOPED_TRACE(testing::Message() << parallel << " " << plane.normal << " " << plane.step);
      const Result& m =
          full(x.extractGridPlaneSlice(plane.normal, plane.distance, plane.step, nullptr));
      const std::size_t n = m.getNumCellsI();
      ASSERT_GE(n, 128u);
      const std::vector<std::size_t>& cells = x.getNodeCells();
      bool anyDead = false;
      for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t i = 0; i < n; ++i) {
          const std::size_t k = i + (n + 1) * j;
          const bool dead = cells[k] == UNDEFINED_ID || cells[k + 1] == UNDEFINED_ID ||
                            cells[k + n + 1] == UNDEFINED_ID || cells[k + n + 2] == UNDEFINED_ID;
          ASSERT_EQ(m.isDead(i, j), dead) << i << "," << j;
          anyDead = anyDead || dead;
        }
      }
      EXPECT_EQ(m.getTopology().hasDeadCells(), anyDead);
    }
  }
}

// The row sampling of Extractor (whose probes are Probe): its cells and kept weights, and with
// perNode the look-up of every node by the probe as the generic sampling does it.
template <typename Extractor, typename Probe, typename Mesh>
struct RowSamplerOf : Extractor {
  RowSamplerOf(const Mesh& mesh, bool parallel, bool perNode)
      : Extractor(mesh, parallel), m_perNode(perNode) {}
  const auto& rowWeights() const { return this->m_rowWeights; }
  void sampleRows(Probe& probe, const typename Extractor::Grid& grid, std::size_t first,
                  std::size_t last) override {
    if (m_perNode) {
      KxGridPlaneSliceExtract<Probe>::sampleRows(probe, grid, first, last);
    } else {
      Extractor::sampleRows(probe, grid, first, last);
    }
  }
  bool m_perNode;
};
using RowSampler = RowSamplerOf<KxGridPlaneSliceExtractUnstructured, KxPointProbeVolumeUnstructured,
                                KiVolumeMeshUnstructured>;

// Rows of sampler x (its result b) bit for bit those of perNode (its result a): node cells, kept
// weights and their ends, points and dead cells.
// The fields fa and fb resampled on grid a (and on a grid equal to it), bit for bit.
void expectSameField(const Result& a, const KeXDataSetIj<double>& fa,
                     const KeXDataSetIj<double>& fb) {
  const std::size_t n = a.getNumCellsI() + 1;
  ASSERT_EQ(fa.getSizeI(), n);
  ASSERT_EQ(fb.getSizeI(), n);
  for (std::size_t j = 0; j < n; ++j) {
    for (std::size_t i = 0; i < n; ++i) {
      const double u = fa.get(i, j), v = fb.get(i, j);
      ASSERT_EQ(std::memcmp(&u, &v, sizeof u), 0) << i << "," << j;
    }
  }
}

template <typename Sampler>
void expectSameRows(const Sampler& perNode, const Result& a, const Sampler& x, const Result& b) {
  const std::size_t n = a.getNumCellsI();
  ASSERT_EQ(b.getNumCellsI(), n);
  ASSERT_EQ(x.getNodeCells(), perNode.getNodeCells());
  ASSERT_EQ(x.rowWeights().size(), n + 1);
  for (std::size_t j = 0; j <= n; ++j) {
    ASSERT_EQ(x.rowWeights()[j].ends, perNode.rowWeights()[j].ends) << j;
    const std::vector<double>& want = perNode.rowWeights()[j].weights;
    const std::vector<double>& got = x.rowWeights()[j].weights;
    ASSERT_EQ(got.size(), want.size()) << j;
    ASSERT_TRUE(want.empty() ||
                std::memcmp(got.data(), want.data(), want.size() * sizeof(double)) == 0)
        << j;
    for (std::size_t i = 0; i <= n; ++i) {
      const KbVec3d p = pointOf(a, i, j), q = pointOf(b, i, j);
      ASSERT_EQ(std::memcmp(&p, &q, sizeof p), 0) << i << "," << j;
      if (i < n && j < n) {
        ASSERT_EQ(a.isDead(i, j), b.isDead(i, j)) << i << "," << j;
      }
    }
  }
}

// Leaf runs against per-node look-ups, bit for bit: cells, kept weights, points and dead cells,
// serial and parallel, on octrees with leaves on many levels (and the stored-box variant), grid
// nodes on the mesh's nodes, edges and faces, jittered cells whose compact boxes are inexact, a
// filter, planes leaving the box and a NaN plane.
TEST(KxGridPlaneSliceExtract, LeafRunsEqualPerNodeLookUps) {
  // Step 1/16 from the origin -0.375 puts grid nodes on every node of the 4^3 lattice in the
  // planes z = 0.5 and x = 0.25; x + y = 1 runs along its diagonals; z = 0 is the mesh's face.
  const double r = std::sqrt(0.5);
  const std::vector<Plane> planes = {
      {KbVec3d(0, 0, 1), 0.5, 0.0625}, {KbVec3d(1, 0, 0), 0.25, 0.0625},
      {KbVec3d(1, 1, 0), r, r / 8},    {KbVec3d(1, 2, 3), 1.2, 0.03},
      {KbVec3d(-1, 1, 2), 0.4, 0.025}, {KbVec3d(0, 0, 1), 0.0, 0.05},
      {KbVec3d(0, 0, 1), kNaN, 0.05}};
  for (const Tree& tree : {Tree{6, 40, false}, Tree{6, 3, false}, Tree{5, 2, true}}) {
    for (const bool tetrahedra : {false, true}) {
      probetest::Settings settings(tree.depth, tree.cellsPerTile, tree.cacheBoxes);
      auto mesh = probetest::makeLatticeMesh(4, tetrahedra, 0.0);
      auto jittered = probetest::makeLatticeMesh(5, tetrahedra, 0.04);
      for (const probetest::Mesh* m : {mesh.get(), jittered.get()}) {
        app::CellFilter filter([](std::size_t id) { return id % 7 != 2; });
        // A probe holding the mesh's octree: every slice locates through it.
        KxPointProbeVolumeUnstructured holder(*m);
        RowSampler perNode(*m, false, true);
        RowSampler serial(*m, false, false);
        RowSampler parallel(*m, true, false);
        if (tree.cellsPerTile < 40) {
          ASSERT_GT(holder.getOctree()->getCurrentDepth(), 2u);
        }
        for (const Plane& plane : planes) {
          for (const KiCellFilterI* f : {static_cast<const KiCellFilterI*>(nullptr),
                                         static_cast<const KiCellFilterI*>(&filter)}) {
            SCOPED_TRACE(testing::Message()
                         << tree.cellsPerTile << (tree.cacheBoxes ? " stored" : "")
                         << (tetrahedra ? " tet " : " hex ") << (m == mesh.get() ? "" : "jittered ")
                         << plane.normal << " " << plane.distance << (f ? " filtered" : ""));
            const Result& a =
                full(perNode.extractGridPlaneSlice(plane.normal, plane.distance, plane.step, f));
            for (RowSampler* x : {&serial, &parallel}) {
              const Result& b =
                  full(x->extractGridPlaneSlice(plane.normal, plane.distance, plane.step, f));
              ASSERT_NO_FATAL_FAILURE(expectSameRows(perNode, a, *x, b));
            }
          }
        }
      }
    }
  }
}

// A first slice of a mesh no holder has an octree of reads the cells without one; against the
// same slice through an octree held by a probe, bit for bit: node cells, kept weights and their
// ends, points, dead cells and a resampled field, serial and parallel. Lattices with grid nodes on
// their nodes, edges and faces, jittered tetrahedra with dead cells and a cell without nodes, a
// geometry reporting a box smaller than its nodes' (cells reach out of the search box), a grid
// step far below the cells' size; a filter, tilted planes, planes leaving the box and a NaN plane.
// The cold slices leave no octree, also after the field is resampled.
TEST(KxGridPlaneSliceExtract, ColdSlicesEqualOctreeSlices) {
  struct Case {
    const char* name;
    std::unique_ptr<probetest::Mesh> mesh;
    double step;
  };
  std::vector<Case> cases;
  cases.push_back({"hex lattice", probetest::makeLatticeMesh(4, false, 0.0), 0.0625});
  cases.push_back({"jittered tetrahedra", probetest::makeLatticeMesh(5, true, 0.04), 0.03});
  for (std::size_t id : {3, 17, 40, 41, 42, 300}) cases.back().mesh->topology.dead.insert(id);
  cases.back().mesh->topology.add<probetest::NodelessCell>({});
  cases.push_back({"small box", probetest::makeLatticeMesh(3, false, 0.05), 0.04});
  cases.back().mesh->geometry.hasBox = true;
  cases.back().mesh->geometry.boxMin = KbVec3d(0.2, 0.25, 0.3);
  cases.back().mesh->geometry.boxMax = KbVec3d(0.8, 0.7, 0.75);
  cases.push_back({"fine step", probetest::makeLatticeMesh(2, true, 0.1), 0.01});
  const double r = std::sqrt(0.5);
  const std::vector<Plane> planes = {
      {KbVec3d(0, 0, 1), 0.5, 0.0},   {KbVec3d(1, 0, 0), 0.25, 0.0}, {KbVec3d(1, 1, 0), r, 0.0},
      {KbVec3d(1, 2, 3), 1.2, 0.0},   {KbVec3d(-1, 1, 2), 0.4, 0.0}, {KbVec3d(0, 0, 1), 0.0, 0.0},
      {KbVec3d(0, 0, -1), -1.0, 0.0}, {KbVec3d(0, 1, 0), 3.0, 0.0},  {KbVec3d(0, 0, 1), kNaN, 0.0}};
  app::CellFilter filter([](std::size_t id) { return id % 7 != 2; });
  for (const Case& c : cases) {
    const probetest::Mesh& mesh = *c.mesh;
    SetI<double> f(
        [&mesh](std::size_t id) { return std::sin(3.0 * mesh.geometry.coords[id].length()); },
        KiDataSet::PER_NODE);
    for (const Plane& plane : planes) {
      for (const KiCellFilterI* cellFilter : {static_cast<const KiCellFilterI*>(nullptr),
                                              static_cast<const KiCellFilterI*>(&filter)}) {
        for (bool parallel : {false, true}) {
          SCOPED_TRACE(testing::Message()
                       << c.name << " " << plane.normal << " " << plane.distance
                       << (cellFilter ? " filtered" : "") << (parallel ? " parallel" : " serial"));
          RowSampler cold(mesh, parallel, false);
          const Result& b =
              full(cold.extractGridPlaneSlice(plane.normal, plane.distance, c.step, cellFilter));
          const KeXDataSetIj<double>& fb = cold.extractScalarSet(f);
          ASSERT_EQ(cold.getProbe().getOctree(), nullptr);
          ASSERT_EQ(KxPerMeshCaches::unstructured().getCount(&mesh), 0u);
          const KxPointProbeVolumeUnstructured holder(mesh);
          RowSampler octree(mesh, parallel, false);
          const Result& a =
              full(octree.extractGridPlaneSlice(plane.normal, plane.distance, c.step, cellFilter));
          const KeXDataSetIj<double>& fa = octree.extractScalarSet(f);
          ASSERT_NO_FATAL_FAILURE(expectSameRows(octree, a, cold, b));
          ASSERT_NO_FATAL_FAILURE(expectSameField(a, fa, fb));
        }
      }
    }
  }
}

// Node (i, j, k) of the lattice of step 0.25, and of the bent grid scaled into about the unit cube
// (its box kBentMin, kBentMax); dead cells of the bent grid's 5 x 4 x 3 topology.
KbVec3d latticeNode(std::size_t i, std::size_t j, std::size_t k) {
  return KbVec3d(0.25 * double(i), 0.25 * double(j), 0.25 * double(k));
}
KbVec3d bentNode(std::size_t i, std::size_t j, std::size_t k) {
  return app::bentNode(i, j, k) * 0.4;
}
const KbVec3d kBentMin(0, -0.04, 0), kBentMax(1.1, 0.84, 0.6);
void setOddDeadCells(stubs::TopologyIjk& odd) {
  odd.deadFlag = true;
  odd.dead = {{0, 0, 0}, {2, 1, 1}, {4, 3, 2}, {3, 2, 0}};
}

// The curvilinear row sampling, and with perNode the generic sampling's look-up per node.
using CurvilinearRowSampler =
    RowSamplerOf<KxGridPlaneSliceExtractCurvilinear, KxPointProbeIjk, KiVolumeMeshCurvilinear>;

// Curvilinear leaf runs against per-node look-ups, bit for bit: cells, kept weights, points and
// dead cells, serial and parallel, on trees with leaves on several levels and with stored boxes; a
// lattice whose nodes the grid meets, and a bent grid of odd counts with dead cells; a filter,
// planes leaving the box and a NaN plane.
TEST(KxGridPlaneSliceExtract, CurvilinearLeafRunsEqualPerNodeLookUps) {
  const std::vector<Plane> planes = {{KbVec3d(0, 0, 1), 0.5, 0.0625},
                                     {KbVec3d(1, 0, 0), 0.25, 0.0625},
                                     {KbVec3d(1, 2, 3), 1.2, 0.03},
                                     {KbVec3d(0, 0, 1), 0.0, 0.05},
                                     {KbVec3d(0, 0, 1), kNaN, 0.05}};
  // The 4^3 lattice of step 0.25, and a bent 5 x 4 x 3 grid scaled into about the unit cube.
  app::GeometryIjk lattice(latticeNode), bent(bentNode);
  bent.min = kBentMin;
  bent.max = kBentMax;
  stubs::TopologyIjk cube(4, 4, 4), odd(5, 4, 3);
  setOddDeadCells(odd);
  const app::CurvilinearMesh meshes[] = {{lattice, cube}, {bent, odd}};
  const app::CellFilterIjk filter(
      [](std::size_t i, std::size_t j, std::size_t k) { return (i + 2 * j + 3 * k) % 7 != 2; });
  for (const Tree& tree : {Tree{6, 40, false}, Tree{6, 2, false}, Tree{5, 2, true}}) {
    probetest::Settings settings(tree.depth, tree.cellsPerTile, tree.cacheBoxes);
    for (const app::CurvilinearMesh& mesh : meshes) {
      // A probe holding the mesh's octree: every slice locates through it.
      const KxPointProbeVolumeCurvilinear holder(mesh);
      CurvilinearRowSampler perNode(mesh, false, true);
      CurvilinearRowSampler serial(mesh, false, false);
      CurvilinearRowSampler parallel(mesh, true, false);
      for (const Plane& plane : planes) {
        for (const KiCellFilterIjk* f : {static_cast<const KiCellFilterIjk*>(nullptr),
                                         static_cast<const KiCellFilterIjk*>(&filter)}) {
          SCOPED_TRACE(testing::Message()
                       << tree.cellsPerTile << (tree.cacheBoxes ? " stored " : " ")
                       << (&mesh == meshes ? "lattice " : "bent ") << plane.normal << " "
                       << plane.distance << (f ? " filtered" : ""));
          const Result& a =
              full(perNode.extractGridPlaneSlice(plane.normal, plane.distance, plane.step, f));
          const std::size_t n = a.getNumCellsI();
          std::size_t located = 0;
          for (std::size_t cell : perNode.getNodeCells()) located += cell != UNDEFINED_ID;
          if (plane.distance == 0.5) {
            EXPECT_GT(located, n);
          }
          for (CurvilinearRowSampler* x : {&serial, &parallel}) {
            const Result& b =
                full(x->extractGridPlaneSlice(plane.normal, plane.distance, plane.step, f));
            ASSERT_NO_FATAL_FAILURE(expectSameRows(perNode, a, *x, b));
          }
        }
      }
    }
  }
}

// Leaf runs of Extractor (probes Probe) on the lattices' meshes (mesh picks one) against its
// per-node look-ups, as in the test below.
template <typename Extractor, typename Probe, typename Mesh, typename Pick>
void expectIjkLeafRunsEqualPerNodeLookUps(const Pick& mesh) {
  using Sampler = RowSamplerOf<Extractor, Probe, Mesh>;
  const std::vector<Plane> planes = {{KbVec3d(0, 0, 1), 1.0, 0.125},
                                     {KbVec3d(1, 0, 0), 0.5, 0.0625},
                                     {KbVec3d(1, 2, 3), 2.2, 0.05},
                                     {KbVec3d(0, 0, 1), 0.0, 0.1},
                                     {KbVec3d(0, 0, 1), kNaN, 0.1}};
  app::HalfStepBlock lattice, moved;
  // Inner nodes (ids from kLatticeOffset, i fastest over 4 x 3 x 6) moved by up to a fifth of a
  // cell; dead cells in the moved one.
  for (std::size_t k = 1; k < 5; ++k) {
    for (std::size_t j = 1; j < 2; ++j) {
      for (std::size_t i = 1; i < 3; ++i) {
        const double t = double(i + 3 * j + 7 * k);
        moved.lattice.coords[app::kLatticeOffset + i + 4 * (j + 3 * k)] +=
            KbVec3d(0.1 * std::sin(t), 0.1 * std::cos(2 * t), 0.1 * std::sin(3 * t));
      }
    }
  }
  moved.cells.deadFlag = true;
  moved.cells.dead = {{0, 0, 0}, {2, 1, 1}, {1, 0, 3}};
  moved.hexahedra.deadFlag = true;
  moved.hexahedra.dead = {{0, 0, 0}, {2, 1, 1}, {1, 0, 3}};
  const app::CellFilterIjk filter(
      [](std::size_t i, std::size_t j, std::size_t k) { return (i + 2 * j + 3 * k) % 7 != 2; });
  for (const Tree& tree : {Tree{6, 40, false}, Tree{6, 2, false}, Tree{5, 2, true}}) {
    probetest::Settings settings(tree.depth, tree.cellsPerTile, tree.cacheBoxes);
    for (app::HalfStepBlock* lattices : {&lattice, &moved}) {
      // A probe holding the mesh's octree: every slice locates through it.
      const Probe holder(mesh(*lattices));
      Sampler perNode(mesh(*lattices), false, true);
      Sampler serial(mesh(*lattices), false, false);
      Sampler parallel(mesh(*lattices), true, false);
      for (const Plane& plane : planes) {
        for (const KiCellFilterIjk* f : {static_cast<const KiCellFilterIjk*>(nullptr),
                                         static_cast<const KiCellFilterIjk*>(&filter)}) {
          SCOPED_TRACE(testing::Message()
                       << tree.cellsPerTile << (tree.cacheBoxes ? " stored " : " ")
                       << (lattices == &lattice ? "lattice " : "moved ") << plane.normal << " "
                       << plane.distance << (f ? " filtered" : ""));
          const Result& a =
              full(perNode.extractGridPlaneSlice(plane.normal, plane.distance, plane.step, f));
          std::size_t located = 0;
          for (std::size_t cell : perNode.getNodeCells()) located += cell != UNDEFINED_ID;
          if (plane.distance == 1.0) {
            EXPECT_GT(located, a.getNumCellsI());
          }
          for (Sampler* x : {&serial, &parallel}) {
            const Result& b =
                full(x->extractGridPlaneSlice(plane.normal, plane.distance, plane.step, f));
            ASSERT_NO_FATAL_FAILURE(expectSameRows(perNode, a, *x, b));
          }
        }
      }
    }
  }
}

// Hexahedron-ijk and unstructured-ijk leaf runs against per-node look-ups, bit for bit, serial and
// parallel, on trees with leaves on several levels and with stored boxes: the 3 x 2 x 5 lattice,
// whose nodes the grid meets, and the lattice with its inner nodes moved and dead cells; a filter,
// planes leaving the box and a NaN plane.
TEST(KxGridPlaneSliceExtract, IjkLeafRunsEqualPerNodeLookUps) {
  {
    SCOPED_TRACE("hexahedron-ijk");
    expectIjkLeafRunsEqualPerNodeLookUps<KxGridPlaneSliceExtractHexahedronIjk,
                                         KxPointProbeVolumeHexahedronIjk,
                                         KiVolumeMeshHexahedronIjk>(
        [](app::HalfStepBlock& l) -> const KiVolumeMeshHexahedronIjk& { return l.hexahedronIjk; });
  }
  {
    SCOPED_TRACE("unstructured-ijk");
    expectIjkLeafRunsEqualPerNodeLookUps<KxGridPlaneSliceExtractUnstructuredIjk,
                                         KxPointProbeVolumeUnstructuredIjk,
                                         KiVolumeMeshUnstructuredIjk>(
        [](app::HalfStepBlock& l) -> const KiVolumeMeshUnstructuredIjk& {
          return l.unstructuredIjk;
        });
  }
}

// The octree a probe holds; null while it has not taken it.
const void* octreeOf(const KxPointProbeVolumeCurvilinear& p) { return p.getOctree(); }
const void* octreeOf(const KxPointProbeVolumeHexahedronIjk& p) { return p.getOctree(); }
const void* octreeOf(const KxPointProbeVolumeUnstructuredIjk& p) {
  return p.getInnerProbe()->getOctree();
}

// A first slice of Mesh by Extractor (probes SamplerProbe), which no holder has an octree of, reads
// the cells without one; against the same slice through an octree held by a Holder probe, bit for
// bit: node cells, kept weights, points, dead cells and field resampled, serial and parallel, with
// and without filter, over planes. holders(mesh, probe) counts the holders of the cached octree
// that probe, of the extractor, would search.
template <typename Extractor, typename SamplerProbe, typename Holder, typename Mesh, typename Set,
          typename Holders>
void expectColdSlicesEqualOctreeSlices(const Mesh& mesh, double step, const Set& field,
                                       const std::vector<Plane>& planes, const Holders& holders) {
  using Sampler = RowSamplerOf<Extractor, SamplerProbe, Mesh>;
  const app::CellFilterIjk filter(
      [](std::size_t i, std::size_t j, std::size_t k) { return (i + 2 * j + 3 * k) % 7 != 2; });
  for (const Plane& plane : planes) {
    for (const KiCellFilterIjk* f : {static_cast<const KiCellFilterIjk*>(nullptr),
                                     static_cast<const KiCellFilterIjk*>(&filter)}) {
      for (bool parallel : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << plane.normal << " " << plane.distance << (f ? " filtered" : "")
                     << (parallel ? " parallel" : " serial"));
        Sampler cold(mesh, parallel, false);
        const Result& b = full(cold.extractGridPlaneSlice(plane.normal, plane.distance, step, f));
        const KeXDataSetIj<double>& fb = cold.extractScalarSet(field);
        const Holder& probe = static_cast<const Holder&>(cold.getProbe());
        ASSERT_EQ(octreeOf(probe), nullptr);
        ASSERT_EQ(holders(mesh, probe), 0u);
        const Holder holder(mesh);
        Sampler octree(mesh, parallel, false);
        const Result& a = full(octree.extractGridPlaneSlice(plane.normal, plane.distance, step, f));
        const KeXDataSetIj<double>& fa = octree.extractScalarSet(field);
        ASSERT_NO_FATAL_FAILURE(expectSameRows(octree, a, cold, b));
        ASSERT_NO_FATAL_FAILURE(expectSameField(a, fa, fb));
      }
    }
  }
}

// A hexahedron topology naming node ids out of range in some cells.
struct BadIdHexahedra : app::HexaTopologyIjk {
  std::vector<std::array<std::size_t, 3>> bad;
  using app::HexaTopologyIjk::HexaTopologyIjk;
  void getCellNodeIds(std::size_t i, std::size_t j, std::size_t k, std::size_t& n0, std::size_t& n1,
                      std::size_t& n2, std::size_t& n3, std::size_t& n4, std::size_t& n5,
                      std::size_t& n6, std::size_t& n7) const override {
    app::HexaTopologyIjk::getCellNodeIds(i, j, k, n0, n1, n2, n3, n4, n5, n6, n7);
    for (const auto& c : bad) {
      if (c[0] == i && c[1] == j && c[2] == k) n5 = 1000 + i + 10 * j + 100 * k;
    }
  }
};

// The message of what make() throws; empty when it throws nothing.
template <typename Make>
std::string messageOf(const Make& make) {
  try {
    make();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

// The cold slices of curvilinear, hexahedron-ijk and unstructured-ijk meshes against slices through
// a held octree,
// as ColdSlicesEqualOctreeSlices: a lattice whose nodes, edges and faces the grid meets, a bent
// grid of odd counts and a moved lattice with dead cells, geometries reporting a box smaller than
// their nodes', a grid step far below the cells' size; tilted planes, planes on node layers and on
// the boundary, planes leaving the box and a NaN plane. The cold slices leave no octree. A
// geometry or topology whose boxes throw makes the cold slice throw what the octree build throws:
// the lowest failing cell's error.
TEST(KxGridPlaneSliceExtract, ColdIjkSlicesEqualOctreeSlices) {
  const double r = std::sqrt(0.5);
  const std::vector<Plane> planes = {
      {KbVec3d(0, 0, 1), 0.5, 0.0},   {KbVec3d(1, 0, 0), 0.25, 0.0}, {KbVec3d(1, 1, 0), r, 0.0},
      {KbVec3d(1, 2, 3), 1.2, 0.0},   {KbVec3d(-1, 1, 2), 0.4, 0.0}, {KbVec3d(0, 0, 1), 0.0, 0.0},
      {KbVec3d(0, 0, -1), -1.0, 0.0}, {KbVec3d(0, 1, 0), 3.0, 0.0},  {KbVec3d(0, 0, 1), kNaN, 0.0}};
  const auto curvilinearHolders = [](const KiVolumeMeshCurvilinear& m, const auto&) {
    return KxPerMeshCaches::curvilinear().getCount(&m);
  };
  const auto hexahedronHolders = [](const KiVolumeMeshHexahedronIjk& m, const auto&) {
    return KxPerMeshCaches::hexahedronIjk().getCount(&m);
  };
  const auto viewHolders = [](const KiVolumeMeshUnstructuredIjk&,
                              const KxPointProbeVolumeUnstructuredIjk& p) {
    return KxPerMeshCaches::unstructured().getCount(p.getView());
  };
  {
    // The 4^3 lattice of step 0.25, the bent 5 x 4 x 3 grid with dead cells, the lattice
    // reporting a smaller box.
    app::GeometryIjk lattice(latticeNode), small(latticeNode), bent(bentNode);
    small.min = KbVec3d(0.2, 0.25, 0.3);
    small.max = KbVec3d(0.8, 0.7, 0.75);
    bent.min = kBentMin;
    bent.max = kBentMax;
    stubs::TopologyIjk cube(4, 4, 4), odd(5, 4, 3);
    setOddDeadCells(odd);
    struct Case {
      const char* name;
      app::CurvilinearMesh mesh;
      double step;
    };
    const Case cases[] = {{"curvilinear lattice", {lattice, cube}, 0.0625},
                          {"curvilinear small box", {small, cube}, 0.04},
                          {"curvilinear bent", {bent, odd}, 0.03},
                          {"curvilinear fine step", {bent, odd}, 0.015}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const SetIjk<double> field([](std::size_t i, std::size_t j,
                                    std::size_t k) { return std::sin(double(i + 2 * j + 3 * k)); },
                                 KiDataSet::PER_NODE);
      expectColdSlicesEqualOctreeSlices<KxGridPlaneSliceExtractCurvilinear, KxPointProbeIjk,
                                        KxPointProbeVolumeCurvilinear>(c.mesh, c.step, field,
                                                                       planes, curvilinearHolders);
    }
    // On 16^3 cells (boxes of parallel slabs): nodes (12, 10, 11) and (1, 3, 1) throw, and
    // cell (0, 2, 0) is the lowest to read one.
    app::GeometryIjk throwing([](std::size_t i, std::size_t j, std::size_t k) {
      if ((i == 12 && j == 10 && k == 11) || (i == 1 && j == 3 && k == 1))
        throw std::runtime_error("node " + std::to_string(i) + " " + std::to_string(j) + " " +
                                 std::to_string(k));
      return KbVec3d(double(i), double(j), double(k)) / 16.0;
    });
    stubs::TopologyIjk block(16, 16, 16);
    const app::CurvilinearMesh bad{throwing, block};
    for (bool parallel : {false, true}) {
      const std::string built =
          messageOf([&] { KxPointProbeVolumeCurvilinear probe(bad, parallel); });
      EXPECT_EQ(built, "node 1 3 1");
      CurvilinearRowSampler x(bad, parallel, false);
      EXPECT_EQ(messageOf([&] { x.extractGridPlaneSlice(KbVec3d(0, 0, 1), 0.5, 0.05, nullptr); }),
                built);
    }
  }
  {
    app::HalfStepBlock lattice, moved, small;
    for (std::size_t k = 1; k < 5; ++k) {
      for (std::size_t i = 1; i < 3; ++i) {
        const double t = double(i + 3 + 7 * k);
        moved.lattice.coords[app::kLatticeOffset + i + 4 * (1 + 3 * k)] +=
            KbVec3d(0.1 * std::sin(t), 0.1 * std::cos(2 * t), 0.1 * std::sin(3 * t));
      }
    }
    moved.hexahedra.deadFlag = true;
    moved.hexahedra.dead = {{0, 0, 0}, {2, 1, 1}, {1, 0, 3}};
    moved.cells.deadFlag = true;
    moved.cells.dead = moved.hexahedra.dead;
    small.lattice.max = KbVec3d(1.0, 0.6, 1.5);
    struct Case {
      const char* name;
      const app::HalfStepBlock* lattice;
      double step;
    };
    for (const Case& c : {Case{"hexahedron-ijk lattice", &lattice, 0.0625},
                          Case{"hexahedron-ijk moved", &moved, 0.05},
                          Case{"hexahedron-ijk small box", &small, 0.05},
                          Case{"hexahedron-ijk fine step", &moved, 0.025}}) {
      SCOPED_TRACE(c.name);
      const app::LatticeGeometry& g = c.lattice->lattice;
      const SetI<double> field(
          [&g](std::size_t id) { return std::sin(3.0 * g.coords[id].length()); },
          KiDataSet::PER_NODE);
      expectColdSlicesEqualOctreeSlices<KxGridPlaneSliceExtractHexahedronIjk,
                                        KxPointProbeVolumeHexahedronIjk,
                                        KxPointProbeVolumeHexahedronIjk>(
          c.lattice->hexahedronIjk, c.step, field, planes, hexahedronHolders);
      SCOPED_TRACE("unstructured-ijk");
      expectColdSlicesEqualOctreeSlices<KxGridPlaneSliceExtractUnstructuredIjk,
                                        KxPointProbeVolumeUnstructuredIjk,
                                        KxPointProbeVolumeUnstructuredIjk>(
          c.lattice->unstructuredIjk, c.step, field, planes, viewHolders);
    }
    // Cells (2, 1, 3) and (1, 0, 4) name ids out of range: the first is the lowest.
    BadIdHexahedra hexahedra(3, 2, 5, app::kLatticeOffset);
    hexahedra.bad = {{1, 0, 4}, {2, 1, 3}};
    const app::HexahedronIjkMesh bad{lattice.lattice, hexahedra};
    for (bool parallel : {false, true}) {
      const std::string built =
          messageOf([&] { KxPointProbeVolumeHexahedronIjk probe(bad, parallel); });
      EXPECT_NE(built.find("1312"), std::string::npos) << built;
      KxGridPlaneSliceExtractHexahedronIjk x(bad, parallel);
      EXPECT_EQ(messageOf([&] { x.extractGridPlaneSlice(KbVec3d(0, 0, 1), 0.5, 0.05, nullptr); }),
                built);
    }
  }
}

// Rows whose located nodes lie in cells of different node counts keep every weight's end (rows of
// one count keep none): on a lattice of hexahedra and tetrahedra in turn, both row walks keep the
// same rows, and every value is, bit for bit, a per-node look-up's interpolation, serial and
// parallel.
TEST(KxGridPlaneSliceExtract, MixedCellRowsWeighAsLookUps) {
  const auto mesh = probetest::makeLatticeMesh(
      4, 0.0, [](std::size_t i, std::size_t j, std::size_t k) { return (i + j + k) % 2 != 0; });
  const probetest::Geometry& g = mesh->geometry;
  SetI<double> f([&g](std::size_t id) { return std::sin(3.0 * g.getCoord(id).length()); },
                 KiDataSet::PER_NODE);
  for (const KbVec3d& normal : {KbVec3d(0, 0, 1), KbVec3d(1, 2, 3)}) {
    RowSampler perNode(*mesh, false, true);
    const Result& a = full(perNode.extractGridPlaneSlice(normal, 0.55, 0.03, nullptr));
    const std::size_t cells = a.getNumCellsI();
    std::size_t mixedRows = 0;
    for (const auto& row : perNode.rowWeights()) mixedRows += row.ends.empty() ? 0 : 1;
    EXPECT_GT(mixedRows, 0u);
    for (bool parallel : {false, true}) {
      SCOPED_TRACE(testing::Message() << normal << (parallel ? " parallel" : " serial"));
      RowSampler x(*mesh, parallel, false);
      full(x.extractGridPlaneSlice(normal, 0.55, 0.03, nullptr));
      ASSERT_EQ(x.getNodeCells(), perNode.getNodeCells());
      for (std::size_t j = 0; j <= cells; ++j) {
        ASSERT_EQ(x.rowWeights()[j].ends, perNode.rowWeights()[j].ends) << j;
        ASSERT_EQ(x.rowWeights()[j].count, perNode.rowWeights()[j].count) << j;
      }
      const KeXDataSetIj<double>& fs = x.extractScalarSet(f);
      KxPointProbeVolumeUnstructured probe(*mesh);
      for (std::size_t j = 0; j <= cells; ++j)
        for (std::size_t i = 0; i <= cells; ++i) {
          const double got = fs.get(i, j);
          const double want = probe.probe(pointOf(a, i, j)) ? interpolateScalar(probe, f) : 0.0;
          ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << i << "," << j;
        }
    }
  }
}

// A cell naming a node id out of range after a good slice: std::out_of_range naming cell and id,
// no callback, the last grid and its node cells untouched; after one slice (the next reads the
// cells without an octree) and after two (the extractor keeps an octree, which the next rebuilds).
TEST(KxGridPlaneSliceExtract, BadNodeIdThrowsBeforeAnythingChanges) {
  auto mesh = app::makeHexMesh(2);
  for (const bool parallel : {false, true})
    for (const bool keptOctree : {false, true}) {
      SCOPED_TRACE(testing::Message() << parallel << keptOctree);
      std::unique_ptr<KiGridPlaneSliceExtractUnstructured> x(
          KiGridPlaneSliceExtractUnstructured::getNewInstance(*mesh, parallel));
      if (keptOctree) x->extractGridPlaneSlice(KbVec3d(0, 0, 1), 0.4, 0.1);
      const Result& m = full(x->extractGridPlaneSlice(KbVec3d(0, 0, 1), 0.3, 0.1));
      ASSERT_EQ(
          dynamic_cast<const KxGridPlaneSliceExtractUnstructured&>(*x).getProbe().getOctree() !=
              nullptr,
          keptOctree);
      const std::size_t stamp = m.getTopology().getTimeStamp();
      const std::vector<std::size_t> cells =
          dynamic_cast<const KxGridPlaneSliceExtract<KxPointProbeVolumeUnstructured>&>(*x)
              .getNodeCells();
      std::vector<std::size_t> ids;
      for (std::size_t c = 0; c < mesh->topology.getNumCells(); ++c)
        for (std::size_t k = 0; k < 8; ++k)
          ids.push_back(mesh->topology.getCell(c)->getNodeIndex(k));
      const auto good = ids;
      ids[8 * 5 + 3] = 1000;
      mesh->topology.setCells(ids, 8, mesh->geometry.coords.size());
      Recorder rec;
      x->setExtractorCallback(&rec);
      try {
        x->extractGridPlaneSlice(KbVec3d(0, 0, 1), 0.3, 0.1);
        ADD_FAILURE() << "no exception";
      } catch (const std::out_of_range& e) {
        EXPECT_NE(std::string(e.what()).find("1000"), std::string::npos) << e.what();
      }
      EXPECT_TRUE(rec.take().empty());
      EXPECT_EQ(m.getTopology().getTimeStamp(), stamp);
      EXPECT_EQ(dynamic_cast<const KxGridPlaneSliceExtract<KxPointProbeVolumeUnstructured>&>(*x)
                    .getNodeCells(),
                cells);
      mesh->topology.setCells(good, 8, mesh->geometry.coords.size());
    }
}

}  // namespace

}  // namespace test_kx_grid_plane_slice_extract
