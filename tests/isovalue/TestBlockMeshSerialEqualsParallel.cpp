// The isovalue family's block-mesh extractors with `parallel`: every result equals the serial
// one to the bit, over each mesh kind, and so do the data sets carried onto it. Isolines and clip
// lines of surface meshes likewise.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HexLatticeIjk.h"
#include "IsolineTestSupport.h"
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
