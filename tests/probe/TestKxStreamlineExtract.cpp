// Streamlines on every mesh kind: agreement between kinds on one field, step rules, bindings,
// factories and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "BlockMesh.h"
#include "InterfaceStubs.h"
#include "UnitCubeMesh.h"
#include "gridlux/KiStreamlineExtractIjk.h"
#include "gridlux/KiStreamlineExtractUnstructured.h"
#include "gridlux/KiStreamlineExtractUnstructuredIjk.h"
#include "gridlux/KxExtractError.h"
#include "gridlux/KxQuadrangleCellImplicit.h"
#include "probe/KxStreamlineExtractIjk.h"
#include "structured/KxSurfaceMeshUnstructuredFromMeshIj.h"
#include "structured/KxVolumeMeshHexahedronIjk.h"

namespace test_kx_streamline_extract {

namespace {

using V = KbVec3<double>;
using Lines = std::vector<const KiLineMeshCurvilinear*>;
using Fn = std::function<V(const V&)>;
using ScalarFn = std::function<double(const V&)>;
// Traces streamlines through one unit cube offered as six mesh kinds, and through a few small
// special meshes, and compares the points, cell ids and sampled values with expected ones. Fields
// are plain functions of position, turned into data sets by id or by (i, j, k) as the extractor
// needs. A wrapper holds one extractor of any kind, so a test can loop over the kinds with the
// same calls. Lines are extracted first, and scalar or vector sets are then taken along them.
// Later tests check that a rejected call leaves the earlier lines as they were.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The cast to a reference throws std::bad_cast for any other line type, so a wrong type fails the
// test at once. The pointer must not be null.
const KeStreamlineMesh& streamline(const KiLineMeshCurvilinear* line) {
  return dynamic_cast<const KeStreamlineMesh&>(*line);
}

// Returns copies, so the points can still be compared after a later extraction on the same
// extractor.
std::vector<V> pointsOf(const KiLineMeshCurvilinear* line) {
  const KeStreamlineMesh& s = streamline(line);
  std::vector<V> out;
  for (std::size_t i = 0; i < s.getNumPoints(); ++i) out.push_back(s.getPoint(i));
  return out;
}

// Values by (i, j, k) from a function of the position: nodes at (i, j, k) / n, cells at their
// centres.
template <typename T>
struct SetIjk : KiDataSetIjk<T> {
  std::function<T(const V&)> f;
  double h;
  KiDataSet::DataBinding binding;
  std::string name;
  // Taken when the set is built, so a set made later carries a stamp of its own.
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  SetIjk(std::function<T(const V&)> fn, std::size_t n, KiDataSet::DataBinding b,
         std::string nm = "field")
      : f(std::move(fn)), h(1.0 / static_cast<double>(n)), binding(b), name(std::move(nm)) {}
  T get(std::size_t i, std::size_t j, std::size_t k) const override {
    // Cells are sampled half a spacing further along: with n = 3, cell 0 lies at 1/6 on each axis,
    // while node 1 lies at 1/3.
    const double o = binding == KiDataSet::PER_NODE ? 0.0 : 0.5;
    return f(V((static_cast<double>(i) + o) * h, (static_cast<double>(j) + o) * h,
               (static_cast<double>(k) + o) * h));
  }
  // The range is not computed: both limits are a default value whatever the function gives, so
  // nothing here may depend on them.
  T getMin() const override { return T(); }
  T getMax() const override { return T(); }
  std::size_t getTimeStamp() const override { return stamp; }
  std::string getName() const override { return name; }
  KiDataSet::DataBinding getBinding() const override { return binding; }
};

template <typename T>
std::unique_ptr<app::DataSet<T>> sampleI(const app::Geometry& g,
                                         const std::function<T(const V&)>& f,
                                         KiDataSet::DataBinding binding = KiDataSet::PER_NODE) {
  // Values are sampled at the nodes whatever the binding. A set marked PER_CELL therefore still
  // has one value per node and serves only to test the refusal of its binding.
  auto set = std::make_unique<app::DataSet<T>>("field", binding);
  for (const V& p : g.coords) set->values.push_back(f(p));
  // Called after the last value is in, so that the stamp belongs to the filled set.
  set->touch();
  return set;
}

// The unit cube of n^3 cells as every volume mesh kind.
struct Cube {
  // Members are built in the order they are declared. The geometries and topologies must stay
  // above the meshes constructed from them, and hex above all that use its geometry.
  std::size_t n;
  std::unique_ptr<app::HexMesh> hex;
  stubs::TopologyIjk topology;
  stubs::GeometryRegular regularGeometry;
  app::AxesRectilinear rectilinearGeometry;
  app::CurvilinearGeometry curvilinearGeometry;
  app::RegularMesh regular;
  app::RectilinearMesh rectilinear;
  app::CurvilinearMesh curvilinear;
  app::HexaTopologyIjk hexTopology;
  app::HexahedronIjkMesh hexIjk;
  KxVolumeMeshHexahedronIjk unstructuredIjk;
  explicit Cube(std::size_t size)
      : n(size),
        hex(app::makeHexMesh(size)),
        topology(size, size, size),
        rectilinearGeometry(app::unitCubeAxes(size)),
        curvilinearGeometry(hex->geometry, size),
        regular(regularGeometry, topology),
        rectilinear(rectilinearGeometry, topology),
        curvilinear(curvilinearGeometry, topology),
        hexTopology(size, size, size, 0),
        hexIjk(hex->geometry, hexTopology),
        unstructuredIjk(hexIjk) {}
};

enum class Kind { Volume, Regular, Rectilinear, Curvilinear, UnstructuredIjk, HexahedronIjk };
// Volume has to stay first: the test comparing all kinds takes its reference lines from that
// entry.
const Kind kKinds[] = {Kind::Volume,      Kind::Regular,         Kind::Rectilinear,
                       Kind::Curvilinear, Kind::UnstructuredIjk, Kind::HexahedronIjk};
const char* nameOf(Kind k) {
  // Indexed by the value of the enumerator, so the names must keep the order of Kind.
  static const char* names[] = {"volume",      "regular",          "rectilinear",
                                "curvilinear", "unstructured-ijk", "hexahedron-ijk"};
  return names[static_cast<int>(k)];
}

// One extractor of any kind behind one set of calls; fields are sampled per node from functions.
struct Any {
  Kind kind;
  const Cube& cube;
  // The constructor fills exactly one of these three pointers, chosen by kind, and the other two
  // stay null. The methods below test u, then s, and otherwise use x.
  std::unique_ptr<KiStreamlineExtractUnstructured> u;
  std::unique_ptr<KiStreamlineExtractIjk> s;
  std::unique_ptr<KiStreamlineExtractUnstructuredIjk> x;
  // Owns each set passed to the extractor, so that a set outlives the call it was made for.
  std::vector<std::unique_ptr<KiDataSet>> keep;

  Any(Kind k, const Cube& c, bool flag = false) : kind(k), cube(c) {
    switch (k) {
      case Kind::Volume:
        u.reset(KiStreamlineExtractUnstructured::getNewInstance(*c.hex, flag));
        break;
      case Kind::Regular:
        s.reset(KiStreamlineExtractIjk::getNewInstance(c.regular, flag));
        break;
      case Kind::Rectilinear:
        s.reset(KiStreamlineExtractIjk::getNewInstance(c.rectilinear, flag));
        break;
      case Kind::Curvilinear:
        s.reset(KiStreamlineExtractIjk::getNewInstance(c.curvilinear, flag));
        break;
      case Kind::UnstructuredIjk:
        x.reset(KiStreamlineExtractUnstructuredIjk::getNewInstance(c.unstructuredIjk, flag));
        break;
      case Kind::HexahedronIjk:
        x.reset(KiStreamlineExtractUnstructuredIjk::getNewInstance(c.hexIjk, flag));
        break;
    }
  }
  // The casts give all branches the common base type, which the conditional operator needs.
  KiStreamlineExtractBase& params() {
    return u   ? static_cast<KiStreamlineExtractBase&>(*u)
           : s ? static_cast<KiStreamlineExtractBase&>(*s)
               : *x;
  }
  template <typename Set>
  const Set& kept(std::unique_ptr<Set> set) {
    // The reference is taken before the move. Moving the pointer, or growing the vector later,
    // does not move the set itself, so the reference stays valid.
    const Set& ref = *set;
    keep.push_back(std::move(set));
    return ref;
  }
  // Returns the reference handed out by the extractor. A test that needs the list after another
  // extraction has to copy it.
  const Lines& lines(const Fn& f, const std::vector<V>& seeds) {
    if (u) return u->extractStreamline(kept(sampleI<V>(cube.hex->geometry, f)), seeds);
    if (s) {
      return s->extractStreamline(kept(std::make_unique<SetIjk<V>>(f, cube.n, KiDataSet::PER_NODE)),
                                  seeds);
    }
    // Binding to the interface type first selects the overload for sets addressed by id, since
    // this extractor also accepts sets addressed by (i, j, k).
    const KiVec3dSetI& set = kept(sampleI<V>(cube.hex->geometry, f));
    return x->extractStreamline(set, seeds);
  }
  // Samples along the lines of the last extraction, so lines() has to be called first. The result
  // has one set per line.
  std::vector<const KeXtractedScalarSetI<double>*> scalars(const ScalarFn& f) {
    if (u) return u->extractScalarSet(kept(sampleI<double>(cube.hex->geometry, f)));
    if (s) {
      return s->extractScalarSet(
          kept(std::make_unique<SetIjk<double>>(f, cube.n, KiDataSet::PER_NODE)));
    }
    const KiScalardSetI& set = kept(sampleI<double>(cube.hex->geometry, f));
    return x->extractScalarSet(set);
  }
};

// Turns about the vertical axis through (0.5, 0.5) and rises at 0.2. Each component is linear in
// position, so interpolation from the nodes reproduces it in every mesh kind, up to rounding.
V swirl(const V& p) { return V(-(p.y - 0.5), p.x - 0.5, 0.2); }
double linear(const V& p) { return 2 * p.x - p.y + 3 * p.z + 1; }

TEST(KxStreamlineExtract, EveryKindTracesTheSameLinesOnTheSameCube) {
  const Cube cube(4);
  // The first three seeds lie inside the cube and the last one outside.
  const std::vector<V> seeds = {V(0.6, 0.5, 0.05), V(0.8, 0.5, 0.3), V(0.3, 0.2, 0.1), V(2, 2, 2)};
  std::vector<std::vector<V>> reference;
  for (Kind kind : kKinds) {
    Any any(kind, cube);
    // Long enough for the lines to leave through the top first. The seed at (0.8, 0.5, 0.3)
    // circles at radius 0.3 with speed about 0.36 and needs 3.5 time units to reach z = 1, a
    // length of about 1.26.
    any.params().setMaxLength(3.0);
    const Lines& lines = any.lines(swirl, seeds);
    ASSERT_EQ(lines.size(), seeds.size());
    const auto values = any.scalars(linear);
    for (std::size_t l = 0; l < lines.size(); ++l) {
      const std::vector<V> p = pointsOf(lines[l]);
      // The first kind in the loop fills the reference, and each later kind is compared with it
      // line by line.
      if (kind == Kind::Volume) {
        reference.push_back(p);
      } else {
        // Has to stop the test on a mismatch, because the loop below indexes the reference with
        // the positions of this line.
        ASSERT_EQ(p.size(), reference[l].size()) << nameOf(kind) << " line " << l;
        for (std::size_t i = 0; i < p.size(); ++i)
          EXPECT_LT((p[i] - reference[l][i]).length(), 1e-9) << nameOf(kind) << " " << l;
      }
      // A linear field is exact along the line; the outside seed has one point and no value.
      if (l == 3) {
        EXPECT_EQ(p.size(), 1u);
        EXPECT_EQ(streamline(lines[l]).getCellIds()[0], UNDEFINED_ID);
        EXPECT_EQ(values[l]->getSize(), 0u);
        continue;
      }
      EXPECT_GT(p.size(), 10u) << nameOf(kind);
      ASSERT_EQ(values[l]->getSize(), p.size());
      for (std::size_t i = 0; i < p.size(); ++i) {
        EXPECT_NEAR(values[l]->get(i), linear(p[i]), 1e-12) << nameOf(kind);
        for (int a = 0; a < 3; ++a) {
          // The small margin allows for rounding where a line ends at a face of the cube.
          EXPECT_GE(p[i][a], -1e-12);
          EXPECT_LE(p[i][a], 1 + 1e-12);
        }
      }
    }
  }
}

TEST(KxStreamlineExtract, UniformFieldStepsAreTheFactorTimesTheCellSize) {
  const Cube cube(4);
  for (Kind kind : kKinds) {
    Any any(kind, cube);
    any.params().setIntegrationStepLengthFactor(0.2);
    const std::vector<V> p =
        pointsOf(any.lines([](const V&) { return V(1, 0, 0); }, {V(0.01, 0.4, 0.7)})[0]);
    // 0.2 of the cell edge 0.25 per step, until the next predictor leaves at x = 1.
    ASSERT_EQ(p.size(), 20u) << nameOf(kind);
    for (std::size_t i = 1; i < p.size(); ++i) {
      EXPECT_NEAR(p[i].x - p[i - 1].x, 0.05, 1e-12) << nameOf(kind);
      EXPECT_NEAR(p[i].y, 0.4, 1e-12);
    }
  }
}

TEST(KxStreamlineExtract, RegularCellSizeIsTheLargestAxisExtent) {
  // On the unit box the cell extents are 0.1, 0.05 and 0.025, so the size used for steps is 0.1.
  stubs::TopologyIjk topology(10, 20, 40);
  stubs::GeometryRegular box;
  const app::RegularMesh mesh(box, topology);
  KxStreamlineExtractRegular extractor(mesh);
  EXPECT_EQ(extractor.getCellSize(), 0.1);
  // The spacing given here does not match the topology, which has no effect because the field is
  // the same everywhere.
  const SetIjk<V> uniform([](const V&) { return V(0, 0, 1); }, 10, KiDataSet::PER_NODE);
  const std::vector<V> p =
      pointsOf(extractor.extractStreamline(uniform, {V(0.5, 0.5, 0)}, nullptr)[0]);
  // Steps are 0.3 * 0.1 = 0.03 although the line runs along z, where cells are only 0.025 long.
  // From z = 0, 33 steps reach 0.99 and the next would leave.
  ASSERT_EQ(p.size(), 34u);
  for (std::size_t i = 1; i < p.size(); ++i) EXPECT_NEAR(p[i].z - p[i - 1].z, 0.03, 1e-12);
}

// x runs over uneven intervals, y and z over intervals of 0.05.
struct UnevenGeometry : KiGeometryRectilinear {
  // Intervals of 0.4, 0.1, 0.05 and 0.45, so neighbouring cells call for clearly different steps.
  std::vector<double> x = {0, 0.4, 0.5, 0.55, 1.0};
  double getX(std::size_t i) const override { return x.at(i); }
  double getY(std::size_t j) const override { return 0.05 * static_cast<double>(j); }
  double getZ(std::size_t k) const override { return 0.05 * static_cast<double>(k); }
  KbVec3d getMin() const override { return KbVec3d(0, 0, 0); }
  KbVec3d getMax() const override { return KbVec3d(1, 0.1, 0.1); }
  // The geometry does not change, so a constant stamp is enough.
  std::size_t getTimeStamp() const override { return 1; }
};

TEST(KxStreamlineExtract, RectilinearStepsFollowTheLongestEdgeOfEachCell) {
  stubs::TopologyIjk topology(4, 2, 2);
  const UnevenGeometry geometry;
  const app::RectilinearMesh mesh(geometry, topology);
  std::unique_ptr<KiStreamlineExtractIjk> extractor(KiStreamlineExtractIjk::getNewInstance(mesh));
  struct Uniform : SetIjk<V> {
    Uniform() : SetIjk<V>([](const V&) { return V(1, 0, 0); }, 1, KiDataSet::PER_NODE) {}
  } uniform;
  const KiLineMeshCurvilinear* line =
      extractor->extractStreamline(uniform, {V(0.01, 0.07, 0.03)})[0];
  const std::vector<V> p = pointsOf(line);
  const std::vector<std::size_t>& cells = streamline(line).getCellIds();
  ASSERT_GT(p.size(), 10u);
  std::set<std::size_t> seen;
  // Stops before the last point, which has no step after it.
  for (std::size_t i = 0; i + 1 < p.size(); ++i) {
    // The mesh has four cells along x and i runs fastest, so the remainder by 4 gives the x index
    // for any j and k.
    const std::size_t ci = cells[i] % 4;
    seen.insert(ci);
    // Cell 0 gives 0.3 * 0.4 = 0.12 and cell 2 gives 0.3 * 0.05 = 0.015. The step comes from the
    // cell holding its start: from 0.37 it still covers 0.12 and ends at 0.49, in the next cell.
    const double edge = std::max(geometry.x[ci + 1] - geometry.x[ci], 0.05);
    EXPECT_NEAR(p[i + 1].x - p[i].x, 0.3 * edge, 1e-12) << i;
  }
  // All four widths must have been met, or the check in the loop would prove less than it seems
  // to.
  EXPECT_EQ(seen.size(), 4u);
}

TEST(KxStreamlineExtract, SurfaceCellsWithoutSizeStepByTheFactor) {
  stubs::GeometryRegular plane(V(0, 0, 0), V(1, 1, 0));
  stubs::TopologyIj topology(4, 4);
  const stubs::SurfaceMeshRegular regular(plane, topology);
  const KxSurfaceMeshUnstructuredFromRegular mesh(regular);
  std::unique_ptr<KiStreamlineExtractUnstructured> extractor(
      KiStreamlineExtractUnstructured::getNewInstance(mesh, true));
  // On this mesh the factor is the step itself. The cells have edges of 0.25, and a step scaled by
  // them would be only 0.0125.
  extractor->setIntegrationStepLengthFactor(0.05);
  const stubs::DataSetI<V> uniform("field", KiDataSet::PER_NODE, V(0, 1, 0), V(0, 1, 0));
  const std::vector<V> p = pointsOf(extractor->extractStreamline(uniform, {V(0.3, 0, 0)})[0]);
  // From y = 0 to y = 1 there are 20 steps of 0.05, so both ends of the square are among the 21
  // points.
  ASSERT_EQ(p.size(), 21u);
  for (std::size_t i = 1; i < p.size(); ++i) EXPECT_NEAR(p[i].y - p[i - 1].y, 0.05, 1e-12);
}

TEST(KxStreamlineExtract, FactoriesIgnoreTheirFlag) {
  const Cube cube(3);
  for (Kind kind : kKinds) {
    Any a(kind, cube, false), b(kind, cube, true);
    const std::vector<V> seeds = {V(0.7, 0.5, 0.1)};
    // The comparison is exact, with no tolerance: both flags must lead to the same arithmetic.
    EXPECT_EQ(pointsOf(a.lines(swirl, seeds)[0]), pointsOf(b.lines(swirl, seeds)[0]))
        << nameOf(kind);
  }
}

TEST(KxStreamlineExtract, WrongBindingsOnUnstructuredIjkKinds) {
  const Cube cube(3);
  const auto nodeVectors = sampleI<V>(cube.hex->geometry, swirl);
  const auto cellVectorsI = sampleI<V>(cube.hex->geometry, swirl, KiDataSet::PER_CELL);
  const SetIjk<V> cellVectors(swirl, 3, KiDataSet::PER_CELL);
  const SetIjk<V> nodeVectorsIjk(swirl, 3, KiDataSet::PER_NODE);
  const auto cellScalarsI = sampleI<double>(cube.hex->geometry, linear, KiDataSet::PER_CELL);
  const SetIjk<double> nodeScalarsIjk(linear, 3, KiDataSet::PER_NODE);
  const std::vector<V> seeds = {V(0.7, 0.5, 0.1)};
  for (Kind kind : {Kind::UnstructuredIjk, Kind::HexahedronIjk}) {
    Any any(kind, cube);
    KiStreamlineExtractUnstructuredIjk& x = *any.x;
    // The list is copied because the checks below compare it with the list after each refused
    // call. The cast picks the overload for sets addressed by id.
    const Lines before = x.extractStreamline(static_cast<const KiVec3dSetI&>(*nodeVectors), seeds);
    const std::size_t stamp = before[0]->getTopology().getTimeStamp();
    struct Case {
      std::function<void()> call;
      const char* message;
    };
    // Sets addressed by id must be PER_NODE and sets addressed by (i, j, k) must be PER_CELL. The
    // cases break this rule once for each form of lines, scalars and vectors.
    const Case cases[] = {
        {[&] { x.extractStreamline(static_cast<const KiVec3dSetI&>(*cellVectorsI), seeds); },
         "Extraction of streamlines with vectorset of type KiVec3dSetI must have a binding "
         "PER_NODE"},
        {[&] { x.extractStreamline(nodeVectorsIjk, seeds); },
         "Extraction of streamlines with vectorset of type KiVec3dSetIjk must have a binding "
         "PER_CELL"},
        {[&] { x.extractScalarSet(static_cast<const KiScalardSetI&>(*cellScalarsI)); },
         "Extraction of dataset of type KiScalardSetI must have a binding PER_NODE"},
        {[&] { x.extractScalarSet(nodeScalarsIjk); },
         "Extraction of dataset of type KiScalardSetIjk must have a binding PER_CELL"},
        {[&] { x.extractVec3Set(static_cast<const KiVec3dSetI&>(*cellVectorsI)); },
         "Extraction of dataset of type KiVec3dSetI must have a binding PER_NODE"},
        {[&] { x.extractVec3Set(nodeVectorsIjk); },
         "Extraction of dataset of type KiVec3dSetIjk must have a binding PER_CELL"},
    };
    for (const Case& c : cases) {
      // The error text is also printed to standard output. Capturing has to start anew for each
      // case, since reading the captured text ends it.
      testing::internal::CaptureStdout();
      EXPECT_THROW(c.call(), KxExtractError) << c.message;
      EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(c.message) + "\n");
      // A refused call must change nothing: the same line objects, the same topology stamp and no
      // scalar set added to the line.
      EXPECT_EQ(x.getExtract(), before);
      EXPECT_EQ(before[0]->getTopology().getTimeStamp(), stamp) << c.message;
      EXPECT_EQ(static_cast<const KeStreamlineMesh*>(before[0])->getNumScalarSets(), 0u);
    }
    // Valid calls work afterwards; the PER_CELL vectors are constant in each cell.
    const Lines& lines = x.extractStreamline(cellVectors, seeds);
    const KeStreamlineMesh& line = streamline(lines[0]);
    ASSERT_GT(line.getNumPoints(), 3u) << nameOf(kind);
    const auto& along = x.extractVec3Set(cellVectors);
    for (std::size_t i = 0; i < line.getNumPoints(); ++i) {
      const std::size_t id = line.getCellIds()[i];
      // Splits the cell id for three cells per axis: id 14 gives i = 14 % 3 = 2, j = 14 / 3 % 3 =
      // 1 and k = 14 / 9 = 1. The comparison can be exact because nothing is interpolated inside a
      // cell.
      EXPECT_EQ(along[0]->get(i), cellVectors.get(id % 3, id / 3 % 3, id / 9)) << i;
    }
  }
}

TEST(KxStreamlineExtract, BadInputGivesShortLines) {
  const Cube cube(3);
  struct Case {
    const char* name;
    Fn field;
    V seed;
    std::size_t points;
  };
  // The first three seeds lie in no cell. The other three lie in the cube, but the field gives no
  // usable step from them. Either way the line keeps its seed as the only point.
  const Case cases[] = {
      {"NaN seed", swirl, V(kNaN, 0.5, 0.5), 1},
      {"inf seed", swirl, V(0.5, std::numeric_limits<double>::infinity(), 0.5), 1},
      {"seed outside", swirl, V(1.5, 0.5, 0.5), 1},
      {"zero field", [](const V&) { return V(0, 0, 0); }, V(0.5, 0.5, 0.5), 1},
      {"NaN field", [](const V&) { return V(kNaN, 0, 0); }, V(0.5, 0.5, 0.5), 1},
      {"seed on the boundary, field outwards", [](const V&) { return V(1, 0, 0); }, V(1, 0.5, 0.5),
       1},
  };
  for (Kind kind : kKinds) {
    for (const Case& c : cases) {
      Any any(kind, cube);
      // No speed is below -1, so the speed limit cannot be what ends the line in the zero field.
      any.params().setMinSpeed(-1);
      const Lines& lines = any.lines(c.field, {c.seed});
      EXPECT_EQ(streamline(lines[0]).getNumPoints(), c.points) << nameOf(kind) << ": " << c.name;
    }
    // A step factor that is zero, negative or NaN allows no step forward, so only the seed remains
    // even in a good field.
    for (double factor : {0.0, -1.0, kNaN}) {
      Any any(kind, cube);
      any.params().setIntegrationStepLengthFactor(factor);
      EXPECT_EQ(streamline(any.lines(swirl, {V(0.7, 0.5, 0.1)})[0]).getNumPoints(), 1u)
          << nameOf(kind) << " factor " << factor;
    }
  }
}

TEST(KxStreamlineExtract, FiltersDeadCellsAndEmptyMeshes) {
  const Cube cube(3);
  const auto vectors = sampleI<V>(cube.hex->geometry, swirl);
  const std::vector<V> seeds = {V(0.7, 0.5, 0.1), V(0.2, 0.2, 0.2)};
  {
    std::unique_ptr<KiStreamlineExtractUnstructured> x(
        KiStreamlineExtractUnstructured::getNewInstance(*cube.hex));
    // No cell passes, so the seeds are treated as if they were outside: one point each and no cell
    // id.
    const app::CellFilter none([](std::size_t) { return false; });
    const Lines& lines = x->extractStreamline(*vectors, seeds, &none);
    for (const auto* line : lines) {
      EXPECT_EQ(streamline(line).getNumPoints(), 1u);
      EXPECT_EQ(streamline(line).getCellIds()[0], UNDEFINED_ID);
    }
    // Lower layer only: lines rise out of it and end.
    const app::CellFilter lower([](std::size_t id) { return id < 9; });
    const Lines& low = x->extractStreamline(*vectors, seeds, &lower);
    for (const V& p : pointsOf(low[0])) EXPECT_LE(p.z, 1.0 / 3 + 1e-12);
    // Without this, a line consisting of the seed alone would satisfy the height check above.
    EXPECT_GT(streamline(low[0]).getNumPoints(), 1u);
  }
  {
    // A separate mesh is used so that the shared cube keeps its living cells. It is built with the
    // same size, so the vectors sampled on the cube match its nodes.
    auto dead = app::makeHexMesh(3);
    dead->topology.setDead(std::vector<bool>(27, true));
    std::unique_ptr<KiStreamlineExtractUnstructured> x(
        KiStreamlineExtractUnstructured::getNewInstance(*dead));
    for (const auto* line : x->extractStreamline(*vectors, seeds))
      EXPECT_EQ(streamline(line).getNumPoints(), 1u);
  }
  {
    // Size 0 gives meshes without cells. Every kind must still be constructed and return one point
    // per seed.
    const Cube empty(0);
    for (Kind kind : kKinds) {
      Any any(kind, empty);
      for (const auto* line : any.lines(swirl, seeds))
        EXPECT_EQ(streamline(line).getNumPoints(), 1u) << nameOf(kind);
    }
  }
}

TEST(KxStreamlineExtract, NodeIdOutOfRangeThrowsBeforeAnythingChanges) {
  auto mesh = app::makeHexMesh(2);
  const auto vectors = sampleI<V>(mesh->geometry, swirl);
  std::unique_ptr<KiStreamlineExtractUnstructured> x(
      KiStreamlineExtractUnstructured::getNewInstance(*mesh));
  const std::vector<V> seeds = {V(0.7, 0.5, 0.1)};
  // Copies of both the list and the points are needed: the list shows that the line objects stay,
  // the points that their content does.
  const Lines lines = x->extractStreamline(*vectors, seeds);
  const std::vector<V> points = pointsOf(lines[0]);
  std::vector<std::size_t> ids;
  std::size_t h[8];
  for (std::size_t c = 0; c < 8; ++c) {
    // Cell c sits at (c % 2, c / 2 % 2, c / 4), so cell 5 is (1, 0, 1). The loop lists the node
    // ids of all eight cells again, eight per cell.
    app::hexNodes(2, c % 2, c / 2 % 2, c / 4, h);
    ids.insert(ids.end(), h, h + 8);
  }
  // Replaces the fourth node of cell 5. The mesh has 3 * 3 * 3 = 27 nodes, so 1000 is far beyond
  // the valid ids.
  ids[8 * 5 + 3] = 1000;
  mesh->topology.setCells(ids, 8, mesh->geometry.coords.size());
  // The ids have to be checked before any line is rewritten, or the two comparisons below would
  // fail.
  EXPECT_THROW(x->extractStreamline(*vectors, seeds), std::out_of_range);
  EXPECT_EQ(x->getExtract(), lines);
  EXPECT_EQ(pointsOf(lines[0]), points);
}

}  // namespace

namespace {

// A strip of unit quadrangles along x over nodes (i, 0, 0) and (i, 1, 0).
struct Strip : KiSurfaceMeshUnstructured {
  struct Topology : KiSurfaceTopologyExplicitI {
    std::vector<KxQuadrangleCellImplicit> cells;
    // Does not follow edits to the cells. Whoever changes them has to assign a new stamp as well.
    std::size_t stamp = KxTimeStamp::getTimeStamp();
    // One past the largest node id: six cells have 14 nodes, with ids 0 to 13.
    std::size_t end;
    explicit Topology(std::size_t n) : end(2 * (n + 1)) {
      // Nodes 2i and 2i + 1 are the lower and upper node at x = i, so the four ids run around the
      // quadrangle. Cell 5 gets 10, 12, 13, 11.
      for (std::size_t i = 0; i < n; ++i)
        cells.emplace_back(2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1);
    }
    std::size_t getNumCells() const override { return cells.size(); }
    const KiSurfaceCell* getCell(std::size_t id) const override { return &cells.at(id); }
    std::size_t getEndNodeId() const override { return end; }
    std::size_t getTimeStamp() const override { return stamp; }
  };
  stubs::GeometryI geometry;
  Topology topology;
  explicit Strip(std::size_t n) : topology(n) {
    // The lower node is added before the upper one, which gives them the ids 2i and 2i + 1 that
    // the topology uses.
    for (std::size_t i = 0; i <= n; ++i) {
      geometry.coords.emplace_back(static_cast<double>(i), 0, 0);
      geometry.coords.emplace_back(static_cast<double>(i), 1, 0);
    }
  }
  const KiGeometryI& getGeometry() const override { return geometry; }
  const KiSurfaceTopologyExplicitI& getTopology() const override { return topology; }
};

TEST(KxStreamlineExtract, SurfaceNodeIdOutOfRangeThrowsBeforeAnythingChanges) {
  Strip strip(6);
  std::unique_ptr<KiStreamlineExtractUnstructured> x(
      KiStreamlineExtractUnstructured::getNewInstance(strip));
  const stubs::DataSetI<V> uniform("field", KiDataSet::PER_NODE, V(1, 0, 0), V(1, 0, 0));
  const std::vector<V> seeds = {V(0.5, 0.5, 0)};
  const Lines lines = x->extractStreamline(uniform, seeds);
  const std::vector<V> points = pointsOf(lines[0]);
  // From x = 0.5, 18 steps of 0.3 reach 5.9 and the next would pass the end of the strip at 6.
  ASSERT_EQ(points.size(), 19u) << "0.3 per step over six cells of size 1";
  // The last cell, far from the seed, names a node beyond the range.
  strip.topology.cells.back().setNodeIds(10, 12, 99, 11);
  // The new stamp announces the changed cell, so that the same extractor looks at the ids again.
  strip.topology.stamp = KxTimeStamp::getTimeStamp();
  EXPECT_THROW(x->extractStreamline(uniform, seeds), std::out_of_range);
  EXPECT_EQ(pointsOf(lines[0]), points);
  EXPECT_EQ(x->getExtract(), lines);
  // With the original ids and another new stamp the extractor must work again and give the same
  // points, so the failed call has left nothing behind that blocks it.
  strip.topology.cells.back().setNodeIds(10, 12, 13, 11);
  strip.topology.stamp = KxTimeStamp::getTimeStamp();
  EXPECT_EQ(pointsOf(x->extractStreamline(uniform, seeds)[0]), points);
}

}  // namespace

}  // namespace test_kx_streamline_extract
