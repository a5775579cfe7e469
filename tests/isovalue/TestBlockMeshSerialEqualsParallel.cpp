// The isovalue family's block-mesh extractors with `parallel`: every result equals the serial
// one to the bit, over each mesh kind, and so do the data sets carried onto it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HexLatticeIjk.h"
#include "IsosurfBitIdentical.h"
#include "StructuredStubs.h"
#include "gridlux/Gridlux.h"

namespace test_block_mesh_serial_equals_parallel {

namespace {

// Large enough for every parallel pass to split its work.
constexpr std::size_t kN = 36;

double wave(double x, double y, double z) {
  return std::sin(0.3 * x) + std::cos(0.25 * y) * std::sin(0.2 * z) + 0.01 * x * z;
}

// A per-node field of (i, j, k).
struct FieldIjk : KiScalardSetIjk {
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  double get(std::size_t i, std::size_t j, std::size_t k) const override {
    return wave(static_cast<double>(i), static_cast<double>(j), static_cast<double>(k));
  }
  std::size_t getTimeStamp() const override { return stamp; }
  std::string getName() const override { return "wave"; }
  KiDataSet::DataBinding getBinding() const override { return KiDataSet::PER_NODE; }
  double getMin() const override { return -3; }
  double getMax() const override { return 3; }
};

// The same field by the lattice's node ids.
struct FieldI : KiScalardSetI {
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  double get(std::size_t id) const override {
    const std::size_t n = id - app::kLatticeOffset;
    return wave(static_cast<double>(n % (kN + 1)), static_cast<double>(n / (kN + 1) % (kN + 1)),
                static_cast<double>(n / ((kN + 1) * (kN + 1))));
  }
  std::size_t getTimeStamp() const override { return stamp; }
  std::string getName() const override { return "wave"; }
  KiDataSet::DataBinding getBinding() const override { return KiDataSet::PER_NODE; }
  double getMin() const override { return -3; }
  double getMax() const override { return 3; }
};

KbVec3d bent(std::size_t i, std::size_t j, std::size_t k) {
  const double x = static_cast<double>(i), y = static_cast<double>(j), z = static_cast<double>(k);
  return KbVec3d(0.5 * x + 0.02 * y * z, 0.5 * y + 0.1 * std::sin(x), 0.5 * z);
}

// Uneven steps of about 0.5.
struct Axes : KiGeometryRectilinear {
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  static double at(std::size_t n, double shift) {
    return 0.5 * static_cast<double>(n) + 0.1 * std::sin(static_cast<double>(n) + shift);
  }
  double getX(std::size_t i) const override { return at(i, 0.0); }
  double getY(std::size_t j) const override { return at(j, 1.0); }
  double getZ(std::size_t k) const override { return at(k, 2.0); }
  KbVec3d getMin() const override { return KbVec3d(-1, -1, -1); }
  KbVec3d getMax() const override { return KbVec3d(19, 19, 19); }
  std::size_t getTimeStamp() const override { return stamp; }
};

// Block meshes of kN^3 cells over [0, 18]^3 or near it.
struct Meshes {
  stubs::TopologyIjk topology{kN, kN, kN};
  stubs::GeometryRegular box{KbVec3d(0, 0, 0), KbVec3d(18, 18, 18)};
  Axes axes;
  sstubs::GeometryIjk curved{bent};
  sstubs::VolumeMeshRegular regular{box, topology};
  sstubs::VolumeMeshRectilinear rectilinear{axes, topology};
  sstubs::VolumeMeshCurvilinear curvilinear{curved, topology};
  app::LatticeGeometry lattice;
  app::HexCellsIjk cells{kN, kN, kN};
  sstubs::HexaTopologyIjk hexahedra{kN, kN, kN, app::kLatticeOffset};
  sstubs::VolumeMeshUnstructuredIjk unstructuredIjk{lattice, cells};
  sstubs::VolumeMeshHexahedronIjk hexahedronIjk{lattice, hexahedra};
  FieldIjk fieldIjk;
  FieldI fieldI;
  Meshes() { lattice.fill(kN, kN, kN); }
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

// A per-cell field of (i, j, k).
struct CellFieldIjk : FieldIjk {
  KiDataSet::DataBinding getBinding() const override { return KiDataSet::PER_CELL; }
  std::string getName() const override { return "cellWave"; }
};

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
  const CellFieldIjk cellField;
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

}  // namespace

}  // namespace test_block_mesh_serial_equals_parallel
