// The block-mesh extractors with `parallel`: every result equals the serial one to the bit, over
// each mesh kind, and so do the data sets carried onto it: the isovalue family's extractors, the
// logical slices, cell extraction and per-cell-to-per-node conversion, isolines and clip lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include <tbb/task_arena.h>

#include "BlockMesh.h"
#include "FunctionSets.h"
#include "IsolineTestSupport.h"
#include "IsosurfBitIdentical.h"
#include "framework/KxTaskArena.h"
#include "gridlux/Gridlux.h"

namespace test_block_mesh_serial_equals_parallel {

namespace {

// Large enough for every parallel pass to split its work.
constexpr std::size_t kN = 36;

double wave(double x, double y, double z) {
  return std::sin(0.3 * x) + std::cos(0.25 * y) * std::sin(0.2 * z) + 0.01 * x * z;
}

double waveAt(std::size_t i, std::size_t j, std::size_t k) {
  return wave(static_cast<double>(i), static_cast<double>(j), static_cast<double>(k));
}

// The wave by (i, j, k), bound to the nodes or the cells.
app::FieldIjk<double> waveIjk(KiDataSet::DataBinding binding, const std::string& name = "wave") {
  app::FieldIjk<double> field(waveAt, binding, name);
  field.min = -3;
  field.max = 3;
  return field;
}

// Block meshes of kN^3 cells over [0, 18]^3 or near it, with the wave per node by (i, j, k) and
// by the lattice's node ids.
struct Meshes : app::BlockMesh {
  app::FieldIjk<double> fieldIjk = waveIjk(KiDataSet::PER_NODE);
  app::FieldI<double> fieldI{[this](std::size_t id) {
                               const app::Ijk at = ids.ijk(id);
                               return waveAt(at[0], at[1], at[2]);
                             },
                             KiDataSet::PER_NODE, "wave"};
  Meshes() : app::BlockMesh(app::BlockMeshOptions::kinds(kN, kN, KbVec3d(18, 18, 18), true)) {
    fieldI.min = -3;
    fieldI.max = 3;
  }
};

// One extraction: runs the extractor made with the given flag and returns its result and the
// field carried onto it.
struct Extraction {
  std::function<const KiSurfaceMeshUnstructured&()> extract;
  std::function<const KiScalardSetI&()> carry;
  std::shared_ptr<void> owner;
};

template <typename Extractor>
std::shared_ptr<Extractor> own(Extractor* e) {
  return std::shared_ptr<Extractor>(e);
}

using MakeRun = std::function<Extraction(const Meshes&, bool parallel)>;

const KbVec3d kCenter(9.2, 8.7, 9.9);
const KbVec3d kNormal(0.3, -0.5, 0.81);
const KbVec3d kAxis(0.1, 1.0, 0.2);

std::vector<std::pair<std::string, MakeRun>> allCases() {
  std::vector<std::pair<std::string, MakeRun>> cases;
  // Structured kinds: isosurface, plane, sphere and cylinder slices.
  const std::vector<std::pair<std::string, int>> structured = {
      {"regular", 0}, {"rectilinear", 1}, {"curvilinear", 2}};
  for (const auto& kind : structured) {
    const int which = kind.second;
    auto pick = [which](auto make) {
      return [which, make](const Meshes& m, bool parallel) {
        switch (which) {
          case 0:
            return make(m.regular, m, parallel);
          case 1:
            return make(m.rectilinear, m, parallel);
          default:
            return make(m.curvilinear, m, parallel);
        }
      };
    };
    cases.emplace_back(
        kind.first + " isosurface", pick([](const auto& mesh, const Meshes& m, bool parallel) {
          auto e = own(KiIsosurfExtractIjk::getNewInstance(mesh, parallel));
          return Extraction{
              [e, &m]() -> const KiSurfaceMeshUnstructured& {
                return e->extractIsosurf(0.2, m.fieldIjk);
              },
              [e, &m]() -> const KiScalardSetI& { return e->extractScalarSet(m.fieldIjk); }, e};
        }));
    cases.emplace_back(
        kind.first + " plane", pick([](const auto& mesh, const Meshes& m, bool parallel) {
          auto e = own(KiPlaneSliceExtractIjk::getNewInstance(mesh, parallel));
          return Extraction{
              [e]() -> const KiSurfaceMeshUnstructured& {
                return e->extractPlaneSlice(kNormal, 4.0);
              },
              [e, &m]() -> const KiScalardSetI& { return e->extractScalarSet(m.fieldIjk); }, e};
        }));
    cases.emplace_back(
        kind.first + " sphere", pick([](const auto& mesh, const Meshes& m, bool parallel) {
          auto e = own(KiSphereSliceExtractIjk::getNewInstance(mesh, parallel));
          return Extraction{
              [e]() -> const KiSurfaceMeshUnstructured& {
                return e->extractSphereSlice(kCenter, 6.3);
              },
              [e, &m]() -> const KiScalardSetI& { return e->extractScalarSet(m.fieldIjk); }, e};
        }));
    cases.emplace_back(
        kind.first + " cylinder", pick([](const auto& mesh, const Meshes& m, bool parallel) {
          auto e = own(KiCylinderSliceExtractIjk::getNewInstance(mesh, parallel));
          return Extraction{
              [e]() -> const KiSurfaceMeshUnstructured& {
                return e->extractCylinderSlice(kCenter, 5.1, kAxis);
              },
              [e, &m]() -> const KiScalardSetI& { return e->extractScalarSet(m.fieldIjk); }, e};
        }));
  }
  // Ijk kinds: isosurface, plane slice and interpolated logical slice of both; sphere and
  // cylinder slices of hexahedron-ijk meshes.
  for (int which : {0, 1}) {
    const std::string kind = which == 0 ? "unstructured-ijk" : "hexahedron-ijk";
    auto pick = [which](auto make) {
      return [which, make](const Meshes& m, bool parallel) {
        return which == 0 ? make(m.unstructuredIjk, m, parallel)
                          : make(m.hexahedronIjk, m, parallel);
      };
    };
    cases.emplace_back(
        kind + " isosurface", pick([](const auto& mesh, const Meshes& m, bool parallel) {
          auto e = own(KiIsosurfExtractUnstructuredIjk::getNewInstance(mesh, parallel));
          return Extraction{
              [e, &m]() -> const KiSurfaceMeshUnstructured& {
                return e->extractIsosurf(0.2, m.fieldI, nullptr);
              },
              [e, &m]() -> const KiScalardSetI& { return e->extractScalarSet(m.fieldI); }, e};
        }));
    cases.emplace_back(
        kind + " plane", pick([](const auto& mesh, const Meshes& m, bool parallel) {
          auto e = own(KiPlaneSliceExtractUnstructuredIjk::getNewInstance(mesh, parallel));
          return Extraction{
              [e]() -> const KiSurfaceMeshUnstructured& {
                return e->extractPlaneSlice(kNormal, 4.0);
              },
              [e, &m]() -> const KiScalardSetI& { return e->extractScalarSet(m.fieldI); }, e};
        }));
    cases.emplace_back(
        kind + " interpolated logical slice",
        pick([](const auto& mesh, const Meshes& m, bool parallel) {
          auto e =
              own(KiInterpolatedLogicalSliceExtractUnstructuredIjk::getNewInstance(mesh, parallel));
          return Extraction{
              [e]() -> const KiSurfaceMeshUnstructured& {
                return e->extractInterpolatedLogicalSlice(J, 17.4);
              },
              [e, &m]() -> const KiScalardSetI& { return e->extractScalarSet(m.fieldI); }, e};
        }));
  }
  cases.emplace_back("hexahedron-ijk sphere", [](const Meshes& m, bool parallel) {
    auto e = own(KiSphereSliceExtractUnstructuredIjk::getNewInstance(m.hexahedronIjk, parallel));
    return Extraction{
        [e]() -> const KiSurfaceMeshUnstructured& { return e->extractSphereSlice(kCenter, 6.3); },
        [e, &m]() -> const KiScalardSetI& { return e->extractScalarSet(m.fieldI); }, e};
  });
  cases.emplace_back("hexahedron-ijk cylinder", [](const Meshes& m, bool parallel) {
    auto e = own(KiCylinderSliceExtractUnstructuredIjk::getNewInstance(m.hexahedronIjk, parallel));
    return Extraction{[e]() -> const KiSurfaceMeshUnstructured& {
                        return e->extractCylinderSlice(kCenter, 5.1, kAxis);
                      },
                      [e, &m]() -> const KiScalardSetI& { return e->extractScalarSet(m.fieldI); },
                      e};
  });
  return cases;
}

TEST(BlockMeshSerialEqualsParallel, EveryExtractorAndMeshKind) {
  const Meshes meshes;
  for (const auto& c : allCases()) {
    SCOPED_TRACE(c.first);
    Extraction serial = c.second(meshes, false);
    Extraction parallel = c.second(meshes, true);
    const auto& a = dynamic_cast<const KeIsosurfMeshBeforeTessellationI&>(serial.extract());
    const auto& b = dynamic_cast<const KeIsosurfMeshBeforeTessellationI&>(parallel.extract());
    // A result that splits across the module's threads, not an empty one.
    EXPECT_GT(a.getTopology().getNumCells(), 1000u);
    isotest::expectBitIdentical(a, b, false);
    const KiScalardSetI& va = serial.carry();
    const KiScalardSetI& vb = parallel.carry();
    isotest::expectBitIdentical(va, vb, a.getGeometry().getSize());
  }
}

// The bits of a double.
std::uint64_t bitsOf(double v) {
  std::uint64_t word = 0;
  std::memcpy(&word, &v, sizeof word);
  return word;
}

// A cell extraction result to the bit: node coordinates, the node ids of every cell in order and
// the source cell of every cell.
std::vector<std::uint64_t> cellResultBits(const KiSurfaceMeshUnstructured& result) {
  const auto& mesh = dynamic_cast<const KeXtractedTessellatedSurfaceMeshI&>(result);
  std::vector<std::uint64_t> bits;
  bits.reserve(3 * mesh.getGeometrySize() + 7 * mesh.getTopology().getNumCells());
  for (std::size_t i = 0; i < mesh.getGeometrySize(); ++i) {
    const KbVec3d p = mesh.getGeometry().getCoord(i);
    for (int c = 0; c < 3; ++c) bits.push_back(bitsOf(p[c]));
  }
  const KiSurfaceTopologyExplicitI& topology = mesh.getTopology();
  for (std::size_t c = 0; c < topology.getNumCells(); ++c) {
    const KiSurfaceCell* cell = topology.getCell(c);
    bits.push_back(cell->getNumNodes());
    for (std::size_t i = 0; i < cell->getNumNodes(); ++i) bits.push_back(cell->getNodeIndex(i));
    bits.push_back(mesh.getCellSourceCells().at(c));
  }
  return bits;
}

// Accepts one cell in five.
struct FifthsFilter : KiCellFilterIjk {
  bool acceptCell(std::size_t i, std::size_t j, std::size_t k) const override {
    return (i + 2 * j + k) % 5 == 0;
  }
  std::size_t getTimeStamp() const override { return 1; }
};

// The block-mesh cell extraction and per-cell-to-per-node conversion with `parallel`: results,
// carried fields and node means equal the serial ones to the bit over each mesh kind.
TEST(BlockMeshSerialEqualsParallel, CellExtractionAndPerCellToPerNode) {
  const Meshes m;
  const FifthsFilter filter;
  // Every third cell, which the filter thins further.
  std::vector<KiCellExtractIjk::CellIjk> list;
  for (std::size_t k = 0; k < kN; ++k)
    for (std::size_t j = 0; j < kN; ++j)
      for (std::size_t i = 0; i < kN; ++i) {
        if ((i + j + k) % 3 == 0) list.push_back({i, j, k});
      }
  auto cellsOf = [&](bool parallel, auto make) {
    std::vector<std::vector<std::uint64_t>> bits;
    std::unique_ptr<KiCellExtractIjk> e(make(parallel));
    bits.push_back(cellResultBits(e->extractCells(0.7, &filter)));
    bits.push_back(cellResultBits(e->extractCells(list, 0.7, &filter)));
    return bits;
  };
  const std::vector<std::pair<std::string, std::function<KiCellExtractIjk*(bool)>>> cellCases = {
      {"regular", [&](bool p) { return KiCellExtractIjk::getNewInstance(m.regular, p); }},
      {"rectilinear", [&](bool p) { return KiCellExtractIjk::getNewInstance(m.rectilinear, p); }},
      {"curvilinear", [&](bool p) { return KiCellExtractIjk::getNewInstance(m.curvilinear, p); }},
      {"unstructured-ijk",
       [&](bool p) { return KiCellExtractUnstructuredIjk::getNewInstance(m.unstructuredIjk, p); }},
      {"hexahedron-ijk",
       [&](bool p) { return KiCellExtractUnstructuredIjk::getNewInstance(m.hexahedronIjk, p); }}};
  for (const auto& c : cellCases) {
    SCOPED_TRACE(c.first + " cells");
    const auto serial = cellsOf(false, c.second);
    const auto parallel = cellsOf(true, c.second);
    // Results that split across the module's threads.
    EXPECT_GT(serial.front().size(), 50000u);
    for (std::size_t r = 0; r < serial.size(); ++r) EXPECT_TRUE(serial[r] == parallel[r]) << r;
  }

  // Per-cell to per-node: the node means of a per-cell field.
  const app::FieldIjk<double> cellField = waveIjk(KiDataSet::PER_CELL, "cellWave");
  const std::size_t n1 = kN + 1;
  auto nodeBitsIjk = [&](const KiScalardSetIjk& set) {
    std::vector<std::uint64_t> bits;
    for (std::size_t k = 0; k < n1; ++k)
      for (std::size_t j = 0; j < n1; ++j)
        for (std::size_t i = 0; i < n1; ++i) bits.push_back(bitsOf(set.get(i, j, k)));
    return bits;
  };
  const std::vector<std::pair<std::string, std::function<KiPerCellToPerNodeExtractIjk*(bool)>>>
      meanCases = {
          {"regular",
           [&](bool p) { return KiPerCellToPerNodeExtractIjk::getNewInstance(m.regular, p); }},
          {"rectilinear",
           [&](bool p) { return KiPerCellToPerNodeExtractIjk::getNewInstance(m.rectilinear, p); }},
          {"curvilinear",
           [&](bool p) { return KiPerCellToPerNodeExtractIjk::getNewInstance(m.curvilinear, p); }}};
  for (const auto& c : meanCases) {
    SCOPED_TRACE(c.first + " means");
    std::unique_ptr<KiPerCellToPerNodeExtractIjk> serial(c.second(false));
    std::unique_ptr<KiPerCellToPerNodeExtractIjk> parallel(c.second(true));
    EXPECT_TRUE(nodeBitsIjk(serial->extractScalarSet(cellField)) ==
                nodeBitsIjk(parallel->extractScalarSet(cellField)));
  }
  {
    SCOPED_TRACE("hexahedron-ijk means");
    std::unique_ptr<KiPerCellToPerNodeExtractUnstructuredIjk> serial(
        KiPerCellToPerNodeExtractUnstructuredIjk::getNewInstance(m.hexahedronIjk, false));
    std::unique_ptr<KiPerCellToPerNodeExtractUnstructuredIjk> parallel(
        KiPerCellToPerNodeExtractUnstructuredIjk::getNewInstance(m.hexahedronIjk, true));
    const KiScalardSetI& a = serial->extractScalarSet(cellField);
    const KiScalardSetI& b = parallel->extractScalarSet(cellField);
    const std::size_t end = m.hexahedra.node(kN, kN, kN) + 1;
    for (std::size_t id = app::kLatticeOffset; id < end; ++id) {
      ASSERT_EQ(bitsOf(a.get(id)), bitsOf(b.get(id))) << id;
    }
  }
}

// Logical slices: layers of more than 4096 cells and nodes, so that every parallel pass splits.
constexpr std::size_t kSliceN = 66;
// The ijk blocks are thinner along K: their I and J layers have 66 x 12 cells.
constexpr std::size_t kSliceNk = 12;

// The per-node field of the thin lattice by node id.
struct ThinFieldI : KiScalardSetI {
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  double get(std::size_t id) const override {
    return std::sin(0.001 * static_cast<double>(id)) + 0.5 * static_cast<double>(id % 7);
  }
  std::size_t getTimeStamp() const override { return stamp; }
  std::string getName() const override { return "thin"; }
  KiDataSet::DataBinding getBinding() const override { return KiDataSet::PER_NODE; }
  double getMin() const override { return -1; }
  double getMax() const override { return 4; }
};

// Refuses about one cell in seven; safe from any thread.
struct SparseFilter : KiCellFilterIjk {
  bool acceptCell(std::size_t i, std::size_t j, std::size_t k) const override {
    return (i + 2 * j + 3 * k) % 7 != 0;
  }
  std::size_t getTimeStamp() const override { return 5; }
};

// The structured cube of kSliceN^3 cells in three forms (two dead cells in every layer of the
// middle), and the thin ijk lattice of kSliceN x kSliceN x kSliceNk cells in two (a dead cell in
// every layer 5).
struct SliceMeshes {
  app::BlockMesh cube{app::BlockMeshOptions::kinds(kSliceN, kSliceN, KbVec3d(33, 33, 33), true)};
  app::BlockMesh thin{app::BlockMeshOptions::kinds(kSliceN, kSliceNk, KbVec3d(33, 33, 33), true)};
  const app::RegularMesh& regular = cube.regular;
  const app::RectilinearMesh& rectilinear = cube.rectilinear;
  const app::CurvilinearMesh& curvilinear = cube.curvilinear;
  const app::UnstructuredIjkMesh& unstructuredIjk = thin.unstructuredIjk;
  const app::HexahedronIjkMesh& hexahedronIjk = thin.hexahedronIjk;
  app::FieldIjk<double> perNode = waveIjk(KiDataSet::PER_NODE);
  app::FieldIjk<double> perCell = waveIjk(KiDataSet::PER_CELL);
  ThinFieldI thinField;
  SliceMeshes() {
    const std::size_t m = kSliceN / 2;
    cube.kill({{m, 3, m}, {m, m, 5}, {5, m, m}});
    thin.kill({{5, 3, 5}, {1, 5, 7}, {m, m, 5}});
  }
};

// A result and its carried sets as words: counts and ids as they are, numbers by their bits.
struct Words {
  std::vector<std::uint64_t> w;
  void put(std::size_t v) { w.push_back(v); }
  void put(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    w.push_back(bits);
  }
  void put(const KbVec3d& v) {
    put(v.x);
    put(v.y);
    put(v.z);
  }
  // Cell counts and dead flags of a structured surface.
  void put(const KiMeshIj& mesh) {
    const KiTopologyIj& t = mesh.getTopology();
    put(t.getNumCellsI());
    put(t.getNumCellsJ());
    put(static_cast<std::size_t>(t.hasDeadCells()));
    for (std::size_t j = 0; j < t.getNumCellsJ(); ++j)
      for (std::size_t i = 0; i < t.getNumCellsI(); ++i)
        put(static_cast<std::size_t>(t.isDead(i, j)));
  }
  void put(const KeXSurfaceMeshRegular& mesh) {
    put(static_cast<const KiMeshIj&>(mesh));
    const auto& box = dynamic_cast<const KeXtractedSurfaceMeshRegular&>(mesh);
    put(box.getMin());
    put(box.getMax());
  }
  void put(const KeXSurfaceMeshRectilinear& mesh) {
    put(static_cast<const KiMeshIj&>(mesh));
    const KiSurfaceGeometryRectilinear& g = mesh.getGeometry();
    for (std::size_t i = 0; i <= mesh.getTopology().getNumCellsI(); ++i) put(g.getX(i));
    for (std::size_t j = 0; j <= mesh.getTopology().getNumCellsJ(); ++j) put(g.getY(j));
    put(g.getNormal());
    put(g.getDistance());
  }
  void put(const KeXSurfaceMeshCurvilinear& mesh) {
    put(static_cast<const KiMeshIj&>(mesh));
    for (std::size_t j = 0; j <= mesh.getTopology().getNumCellsJ(); ++j)
      for (std::size_t i = 0; i <= mesh.getTopology().getNumCellsI(); ++i)
        put(mesh.getGeometry().getCoord(i, j));
  }
  void put(const KeXDataSetIj<double>& set) {
    put(set.getSizeI());
    put(set.getSizeJ());
    for (std::size_t j = 0; j < set.getSizeJ(); ++j)
      for (std::size_t i = 0; i < set.getSizeI(); ++i) put(set.get(i, j));
  }
  // Polygons, node range and coordinates of an unstructured surface.
  void put(const KiSurfaceMeshUnstructured& mesh) {
    const KiSurfaceTopologyExplicitI& t = mesh.getTopology();
    put(t.getNumCells());
    put(t.getEndNodeId());
    for (std::size_t c = 0; c < t.getNumCells(); ++c) {
      const KiCell* cell = t.getCell(c);
      put(cell->getNumNodes());
      for (std::size_t n = 0; n < cell->getNumNodes(); ++n) put(cell->getNodeIndex(n));
    }
    for (std::size_t n = 0; n < t.getEndNodeId(); ++n) put(mesh.getGeometry().getCoord(n));
  }
  void put(const KiScalardSetI& set, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) put(set.get(i));
  }
};

using SliceRun = std::function<Words(const SliceMeshes&, bool parallel, KiSliceAxis axis)>;

// A structured logical slice of the cube at the middle, the filter and the dead cells taking
// part, with both fields carried.
template <typename Extractor, typename Mesh>
Words structuredSlice(const Mesh& mesh, const SliceMeshes& m, bool parallel, KiSliceAxis axis) {
  const SparseFilter filter;
  std::unique_ptr<Extractor> e(Extractor::getNewInstance(mesh, parallel));
  Words w;
  w.put(e->extractLogicalSlice(axis, kSliceN / 2, true, &filter));
  w.put(e->extractScalarSet(m.perNode));
  w.put(e->extractScalarSet(m.perCell));
  return w;
}

// A logical slice of the thin lattice, with the per-node field carried.
template <typename Mesh>
Words ijkSlice(const Mesh& mesh, const SliceMeshes& m, bool parallel, KiSliceAxis axis) {
  const SparseFilter filter;
  std::unique_ptr<KiLogicalSliceExtractUnstructuredIjk> e(
      KiLogicalSliceExtractUnstructuredIjk::getNewInstance(mesh, parallel));
  Words w;
  const KeXSurfaceMeshUnstructured& s = e->extractLogicalSlice(axis, 5, false, &filter);
  w.put(s);
  w.put(e->extractScalarSet(m.thinField), s.getTopology().getEndNodeId());
  return w;
}

// An interpolated slice of the cube, with both fields carried.
template <typename Mesh>
Words interpolatedSlice(const Mesh& mesh, const SliceMeshes& m, bool parallel, KiSliceAxis axis) {
  const SparseFilter filter;
  std::unique_ptr<KiInterpolatedLogicalSliceExtract> e(
      KiInterpolatedLogicalSliceExtract::getNewInstance(mesh, parallel));
  Words w;
  const KiSurfaceMeshUnstructured& s = e->extractInterpolatedLogicalSlice(axis, 33.3, &filter);
  w.put(s);
  w.put(e->extractScalarSet(m.perNode), s.getTopology().getEndNodeId());
  w.put(e->extractScalarSet(m.perCell), s.getTopology().getNumCells());
  // A fraction-only move re-weights the same polygons.
  w.put(e->extractInterpolatedLogicalSlice(axis, 33.8, &filter));
  return w;
}

std::vector<std::pair<std::string, SliceRun>> sliceCases() {
  return {
      {"regular logical slice",
       [](const SliceMeshes& m, bool parallel, KiSliceAxis axis) {
         return structuredSlice<KiLogicalSliceExtractRegular>(m.regular, m, parallel, axis);
       }},
      {"rectilinear logical slice",
       [](const SliceMeshes& m, bool parallel, KiSliceAxis axis) {
         return structuredSlice<KiLogicalSliceExtractRectilinear>(m.rectilinear, m, parallel, axis);
       }},
      {"curvilinear logical slice",
       [](const SliceMeshes& m, bool parallel, KiSliceAxis axis) {
         return structuredSlice<KiLogicalSliceExtractCurvilinear>(m.curvilinear, m, parallel, axis);
       }},
      {"unstructured-ijk logical slice",
       [](const SliceMeshes& m, bool parallel, KiSliceAxis axis) {
         return ijkSlice(m.unstructuredIjk, m, parallel, axis);
       }},
      {"hexahedron-ijk logical slice",
       [](const SliceMeshes& m, bool parallel, KiSliceAxis axis) {
         return ijkSlice(m.hexahedronIjk, m, parallel, axis);
       }},
      {"regular interpolated logical slice",
       [](const SliceMeshes& m, bool parallel, KiSliceAxis axis) {
         return interpolatedSlice(m.regular, m, parallel, axis);
       }},
      {"rectilinear interpolated logical slice",
       [](const SliceMeshes& m, bool parallel, KiSliceAxis axis) {
         return interpolatedSlice(m.rectilinear, m, parallel, axis);
       }},
      {"curvilinear interpolated logical slice",
       [](const SliceMeshes& m, bool parallel, KiSliceAxis axis) {
         return interpolatedSlice(m.curvilinear, m, parallel, axis);
       }},
  };
}

TEST(BlockMeshSerialEqualsParallel, LogicalSlicesOfEveryMeshKindAndAxis) {
  const SliceMeshes meshes;
  for (const auto& c : sliceCases()) {
    for (KiSliceAxis axis : {I, J, K}) {
      SCOPED_TRACE(c.first + " along " + std::to_string(static_cast<int>(axis)));
      const Words serial = c.second(meshes, false, axis);
      const Words parallel = c.second(meshes, true, axis);
      // A layer's worth of words, not an empty result.
      EXPECT_GT(serial.w.size(), 2000u);
      EXPECT_TRUE(serial.w == parallel.w);
    }
  }
}

// The threads that ask a filter: the first thread to ask waits until a second one has asked too
// (or ten seconds passed), so that a parallel pass shows two threads even on a loaded machine.
class ThreadRecordingFilter : public KiCellFilterIjk {
 public:
  bool acceptCell(std::size_t i, std::size_t j, std::size_t k) const override {
    m_gate.pass();
    return (i + j + k) % 5 != 0;
  }
  std::size_t getTimeStamp() const override { return 7; }
  std::size_t threads() const { return m_gate.threads(); }

 private:
  isoline_test::ThreadGate m_gate;
};

// A slice at index 3 (3.5 for an interpolated one) by an extractor made with `parallel`.
template <typename Extractor, typename Mesh>
void parallelSlice(const Mesh& mesh, KiSliceAxis axis, const KiCellFilterIjk& filter) {
  std::unique_ptr<Extractor> e(Extractor::getNewInstance(mesh, true));
  if constexpr (std::is_same<Extractor, KiInterpolatedLogicalSliceExtract>::value) {
    e->extractInterpolatedLogicalSlice(axis, 3.5, &filter);
  } else {
    e->extractLogicalSlice(axis, 3, false, &filter);
  }
}

// Made with `parallel`, every logical slice asks the filter of a large layer from several
// threads.
TEST(BlockMeshSerialEqualsParallel, ParallelLogicalSlicesAskTheFilterFromSeveralThreads) {
  std::size_t arenaThreads = 0;
  KxTaskArena::execute(
      [&] { arenaThreads = static_cast<std::size_t>(tbb::this_task_arena::max_concurrency()); });
  const std::size_t wanted = std::min<std::size_t>(2, arenaThreads);
  const SliceMeshes m;
  using Run = std::function<void(const KiCellFilterIjk&)>;
  const std::vector<std::pair<std::string, Run>> cases = {
      {"regular logical slice",
       [&](const auto& f) { parallelSlice<KiLogicalSliceExtractRegular>(m.regular, K, f); }},
      {"curvilinear logical slice",
       [&](const auto& f) {
         parallelSlice<KiLogicalSliceExtractCurvilinear>(m.curvilinear, I, f);
       }},
      {"hexahedron-ijk logical slice",
       [&](const auto& f) {
         parallelSlice<KiLogicalSliceExtractUnstructuredIjk>(m.hexahedronIjk, K, f);
       }},
      {"unstructured-ijk logical slice",
       [&](const auto& f) {
         parallelSlice<KiLogicalSliceExtractUnstructuredIjk>(m.unstructuredIjk, J, f);
       }},
      {"rectilinear interpolated logical slice",
       [&](const auto& f) {
         parallelSlice<KiInterpolatedLogicalSliceExtract>(m.rectilinear, J, f);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    const ThreadRecordingFilter filter;
    c.second(filter);
    EXPECT_GE(filter.threads(), wanted) << arenaThreads << " threads in the arena";
  }
}

// Surface meshes of 150 x 130 quadrangles; the parallel extractor's filter holds the first thread
// that asks until a second one has asked too, so each case also shows that the flag reaches the
// engine.
TEST(BlockMeshSerialEqualsParallel, IsolinesAndClipLinesOfEverySurfaceKind) {
  stubs::TopologyIj topology{150, 130};
  stubs::GeometryRegular box{KbVec3d(0, 0, 0), KbVec3d(15, 13, 0)};
  stubs::SurfaceGeometryRectilinear axes;
  stubs::GeometryIj curved;
  stubs::SurfaceMeshRegular regular{box, topology};
  stubs::SurfaceMeshRectilinear rectilinear{axes, topology};
  stubs::SurfaceMeshCurvilinear curvilinear{curved, topology};
  const isoline_test::FieldIj<double> field(
      [](std::size_t i, std::size_t j) {
        return wave(static_cast<double>(i), static_cast<double>(j), 3.0);
      },
      KiDataSet::PER_NODE, "wave");
  const KbVec3d normal(0.3, -0.5, 0.1);
  // Runs the extractor of kind `which` made with the flag: isolines (several levels) or a clip
  // line, returned as a list.
  using Lines = std::vector<const KiLineMeshUnstructured*>;
  struct Run {
    std::function<Lines(const KiCellFilterIj*)> extract;
    std::function<std::vector<const KiScalardSetI*>()> carry;
    std::shared_ptr<void> owner;
  };
  auto isolines = [&](auto& mesh, bool parallel) {
    auto e = own(KiIsolineExtractIj::getNewInstance(mesh, parallel));
    return Run{[e, &field](const KiCellFilterIj* filter) {
                 std::vector<double> levels{-0.7, 0.0, 0.35, 1.2};
                 return e->extractIsoline(levels, field, filter);
               },
               [e, &field] { return e->extractScalarSet(field); }, e};
  };
  auto clipLine = [&](auto& mesh, bool parallel) {
    auto e = own(KiClipLineExtractIj::getNewInstance(mesh, parallel));
    return Run{
        [e, normal](const KiCellFilterIj* filter) {
          return Lines{&e->extractClipLine(normal, 1.1, filter)};
        },
        [e, &field] { return std::vector<const KiScalardSetI*>{&e->extractScalarSet(field)}; }, e};
  };
  const std::vector<std::pair<std::string, std::function<Run(bool)>>> cases = {
      {"regular isolines", [&](bool p) { return isolines(regular, p); }},
      {"rectilinear isolines", [&](bool p) { return isolines(rectilinear, p); }},
      {"curvilinear isolines", [&](bool p) { return isolines(curvilinear, p); }},
      {"regular clip line", [&](bool p) { return clipLine(regular, p); }},
      {"rectilinear clip line", [&](bool p) { return clipLine(rectilinear, p); }},
      {"curvilinear clip line", [&](bool p) { return clipLine(curvilinear, p); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    isoline_test::ThreadGate gate;
    const isoline_test::FilterIj filter([&gate](std::size_t, std::size_t) { return gate.pass(); });
    Run serial = c.second(false);
    Run parallel = c.second(true);
    const Lines a = serial.extract(nullptr);
    isoline_test::expectBitIdentical(a, parallel.extract(&filter));
    EXPECT_GT(a.front()->getTopology().getNumCells(), 100u);
    EXPECT_GE(gate.threads(), gate.wanted());
    const auto va = serial.carry();
    const auto vb = parallel.carry();
    ASSERT_EQ(va.size(), a.size());
    for (std::size_t w = 0; w < a.size(); ++w) {
      isotest::expectBitIdentical(*va[w], *vb[w], isoline_test::isoline(a[w]).getGeometrySize());
    }
  }
}

}  // namespace

}  // namespace test_block_mesh_serial_equals_parallel
