// Streamline integration, reuse and line sets on a probe over a lattice of unit cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "InterfaceStubs.h"
#include "RecordingCallback.h"
#include "gridlux/KxTimeStamp.h"
#include "probe/KxStreamlineExtractBase.h"

namespace test_kx_streamline_extract_base {

namespace {

using V = KbVec3<double>;
// Used both as bad input and as a parameter value. NaN compares unequal to itself, so code that
// detects changes by comparing values sees a NaN as changed each time.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Cells are the unit cubes of [0, n)^3, cell (i, j, k) has id i + n j + n^2 k; a point on the
// upper face of the box belongs to the last cell.
struct LatticeProbe {
  int n = 10;
  V point;
  std::size_t cell = UNDEFINED_ID;
  int queries = 0;
  bool probe(const V& p, const KiCellFilterI* filter) {
    ++queries;
    // The point is stored and the cell reset before the range test, so a failed lookup leaves
    // UNDEFINED_ID behind instead of the cell of an earlier point. The traits below rely on this
    // to return zero without evaluating the field.
    point = p;
    cell = UNDEFINED_ID;
    std::size_t idx[3];
    for (int a = 0; a < 3; ++a) {
      // Written as a negated range test so that a NaN coordinate, for which both comparisons are
      // false, is refused. It also keeps negative and infinite values away from the integer cast
      // below.
      if (!(p[a] >= 0 && p[a] <= n)) return false;
      // Truncation gives the cell index, and the minimum handles the upper face: with n = 10, a
      // coordinate of 10.0 truncates to 10 and becomes 9.
      idx[a] = std::min<std::size_t>(static_cast<std::size_t>(p[a]), n - 1);
    }
    const std::size_t id = idx[0] + n * (idx[1] + n * idx[2]);
    // A refused cell looks the same to the caller as a point outside the box: false, with the cell
    // left undefined.
    if (filter != nullptr && !filter->acceptCell(id)) return false;
    cell = id;
    return true;
  }
};

// A field given by a function of the point; its value throws once `throwAt` evaluations are
// reached (negative: never).
template <typename T>
struct Field : KiDataSet {
  std::function<T(const V&)> f;
  std::string name = "field";
  // Each field takes its own stamp when it is built, so two fields with the same name can still be
  // told apart. SetsAlongLines depends on that.
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  mutable int evaluations = 0;
  int throwAt = -1;
  explicit Field(std::function<T(const V&)> fn) : f(std::move(fn)) {}
  std::size_t getTimeStamp() const override { return stamp; }
  std::string getName() const override { return name; }
  DataBinding getBinding() const override { return PER_NODE; }
  T at(const V& p) const {
    // The counter advances even when the call throws, and the test is for equality. With
    // evaluations at 0 and throwAt at 5, the sixth evaluation throws and later ones succeed again.
    // A negative throwAt is never reached because counting starts at 0.
    if (evaluations++ == throwAt) throw std::runtime_error("field");
    return f(p);
  }
  // Replacing f does not change the stamp, so a test that wants the field seen as modified has to
  // call this.
  void touch() { stamp = KxTimeStamp::getTimeStamp(); }
};
using VecField = Field<V>;
using ScalarField = Field<double>;

}  // namespace

}  // namespace test_kx_streamline_extract_base

// A specialisation of the library's template, at the template's scope.
template <>
struct KxStreamlineProbeTraits<test_kx_streamline_extract_base::LatticeProbe> {
  using CellFilter = KiCellFilterI;
  using LatticeProbe = test_kx_streamline_extract_base::LatticeProbe;
  using V = test_kx_streamline_extract_base::V;
  using VecField = test_kx_streamline_extract_base::VecField;
  using ScalarField = test_kx_streamline_extract_base::ScalarField;
  static bool locate(LatticeProbe& p, const V& x, const KiCellFilterI* f) { return p.probe(x, f); }
  static std::size_t cellId(const LatticeProbe& p) { return p.cell; }
  // The cell id is ignored and the point is looked up from scratch, without a filter. It therefore
  // also succeeds in a cell that a filter would refuse.
  static bool relocate(LatticeProbe& p, const V& x, std::size_t) { return p.probe(x, nullptr); }
  static V vec3(const LatticeProbe& p, const VecField& s) {
    // The field is evaluated at the point of the last lookup, so locate or relocate has to come
    // first. The zero for an undefined cell bypasses at() and does not count as an evaluation.
    return p.cell == UNDEFINED_ID ? V(0, 0, 0) : s.at(p.point);
  }
  static double scalar(const LatticeProbe& p, const ScalarField& s) {
    return p.cell == UNDEFINED_ID ? 0.0 : s.at(p.point);
  }
};

namespace test_kx_streamline_extract_base {

namespace {

// accept has to be assigned before the first lookup, since calling an empty std::function throws.
// The stamp is fixed at construction, so assigning another accept later leaves it unchanged.
struct Filter : KiCellFilterI {
  std::function<bool(std::size_t)> accept;
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  bool acceptCell(std::size_t id) const override { return accept(id); }
  std::size_t getTimeStamp() const override { return stamp; }
};

// Cell size 1 everywhere unless `size` says otherwise.
class LatticeExtractor : public KxStreamlineExtractBase<LatticeProbe> {
 public:
  stubs::TopologyI topology{1000};
  stubs::GeometryI geometry;
  std::function<double(std::size_t)> size = [](std::size_t) { return 1.0; };
  int stepLengthCalls = 0;
  LatticeExtractor() {
    // Registers the stub meshes whose stamps ReuseAndCallbacks raises to force recomputation.
    m_changes.watchMesh(&topology, &geometry);
    m_probe = std::make_unique<LatticeProbe>();
    setExtractorCallback(&recorder);
  }
  LatticeProbe& probe() { return *m_probe; }
  const Lines& extractStreamline(const VecField& v, const std::vector<V>& seeds,
                                 const KiCellFilterI* filter) {
    return extractLines(v, seeds, filter);
  }
  const ScalarSets& extractScalarSet(const ScalarField& s) { return computeScalarSets(s); }
  const Vec3Sets& extractVec3Set(const VecField& s) { return computeVec3Sets(s); }
  app::RecordingCallback recorder;

 protected:
  // Depends on the cell the probe holds at the time of the call. With the defaults the result is
  // 1.0 * 0.3 = 0.3, a length and not a time: at speed 2 such a step takes 0.15. The counter shows
  // how often the base class asks for a new length.
  double computeStepLength() override {
    ++stepLengthCalls;
    return size(m_probe->cell) * getStepLengthFactor();
  }
};

// Returns copies, so a result can still be compared after a later extraction has rewritten the
// same line object. The casts require each line to be a KeStreamlineMesh.
std::vector<V> pointsOf(const KiLineMeshCurvilinear* line) {
  std::vector<V> out;
  for (std::size_t i = 0; i < static_cast<const KeStreamlineMesh*>(line)->getNumPoints(); ++i) {
    out.push_back(static_cast<const KeStreamlineMesh*>(line)->getPoint(i));
  }
  return out;
}

const VecField kUniformX([](const V&) { return V(1, 0, 0); });

// Length, lifetime and step limits that are zero or negative are stored as the largest value,
// meaning no limit. The step factor, minimum speed and direction are kept as given, even when out
// of range, so integration itself has to cope with them.
TEST(KxStreamlineExtractBase, DefaultsAndSetterNormalisation) {
  LatticeExtractor x;
  EXPECT_EQ(x.getMaxLifeTime(), DBL_MAX);
  EXPECT_EQ(x.getMaxLength(), DBL_MAX);
  EXPECT_EQ(x.getMinSpeed(), 0.0);
  EXPECT_EQ(x.getStepLengthFactor(), 0.3);
  EXPECT_EQ(x.getMaxStepNumber(), INT_MAX);
  EXPECT_EQ(x.getDirection(), 0);
  EXPECT_TRUE(x.isRecomputeAll());
  x.setMaxLength(0);
  x.setMaxLifeTime(-1);
  x.setIntegrationMaxStepNumber(0);
  EXPECT_EQ(x.getMaxLength(), DBL_MAX);
  EXPECT_EQ(x.getMaxLifeTime(), DBL_MAX);
  EXPECT_EQ(x.getMaxStepNumber(), INT_MAX);
  x.setIntegrationMaxStepNumber(-5);
  EXPECT_EQ(x.getMaxStepNumber(), INT_MAX);
  x.setIntegrationStepLengthFactor(-2);
  EXPECT_EQ(x.getStepLengthFactor(), -2) << "stored unchanged";
  x.setMinSpeed(-1);
  EXPECT_EQ(x.getMinSpeed(), -1);
  x.setIntegrationDirection(static_cast<KiStreamlineExtractBase::IntegrationDirection>(7));
  EXPECT_EQ(x.getDirection(), 7);
}

// From x = 0.5, 31 steps of 0.3 reach 9.8, which makes 32 points with the seed. The next step
// would land at 10.1, outside the box.
TEST(KxStreamlineExtractBase, UniformFieldStepsExactly) {
  LatticeExtractor x;
  const auto& lines = x.extractStreamline(kUniformX, {V(0.5, 0.5, 0.5)}, nullptr);
  ASSERT_EQ(lines.size(), 1u);
  const std::vector<V> p = pointsOf(lines[0]);
  // Ends when the next predictor leaves the box at x = 10.
  ASSERT_EQ(p.size(), 32u);
  for (std::size_t i = 1; i < p.size(); ++i) {
    // Exact equality holds because the expected value repeats the same addition from the previous
    // point. Comparing with 0.5 + 0.3 * i would bring in different rounding.
    EXPECT_EQ(p[i].x, p[i - 1].x + 0.3) << i;
    EXPECT_EQ(p[i].y, 0.5);
    EXPECT_EQ(p[i].z, 0.5);
  }
  EXPECT_LE(p.back().x, 10.0);
  EXPECT_GT(p.back().x + 0.3, 10.0);
  const auto& ids = x.getLine(0).getCellIds();
  for (std::size_t i = 0; i < p.size(); ++i) {
    // Truncating x is enough here because y and z stay at 0.5, so j and k are 0 and the id is just
    // i.
    EXPECT_EQ(ids[i], static_cast<std::size_t>(p[i].x)) << i;
  }
  // h is computed only when the line enters another cell: once per unit cell crossed.
  EXPECT_EQ(x.stepLengthCalls, 10);
}

// Each limit is tested after a step, so a line may overshoot it. With length 1.0 the sums are 0.3,
// 0.6, 0.9 and 1.2, giving 4 steps and 5 points; with 0.6 the second step reaches the limit
// exactly and ends the line. Lifetime 0.4 at speed 2 adds 0.15 per step and stops at 0.45, after 3
// steps. Speed has to exceed the minimum, so 2 against 2 leaves just the seed.
TEST(KxStreamlineExtractBase, LimitsEndLines) {
  struct Case {
    const char* name;
    std::function<void(LatticeExtractor&)> set;
    double speed;
    std::size_t points;
  };
  const Case cases[] = {
      {"length 1.0: 4 steps of 0.3", [](LatticeExtractor& x) { x.setMaxLength(1.0); }, 1, 5},
      {"length 0.6 is strict", [](LatticeExtractor& x) { x.setMaxLength(0.6); }, 1, 3},
      {"one step", [](LatticeExtractor& x) { x.setIntegrationMaxStepNumber(1); }, 1, 2},
      {"three steps", [](LatticeExtractor& x) { x.setIntegrationMaxStepNumber(3); }, 1, 4},
      {"time 0.4 at speed 2: 0.15 per step", [](LatticeExtractor& x) { x.setMaxLifeTime(0.4); }, 2,
       4},
      {"speed not above minimum", [](LatticeExtractor& x) { x.setMinSpeed(2); }, 2, 1},
      {"speed above minimum", [](LatticeExtractor& x) { x.setMinSpeed(1.5); }, 2, 32},
  };
  for (const Case& c : cases) {
    LatticeExtractor x;
    c.set(x);
    const double s = c.speed;
    const VecField field([s](const V&) { return V(s, 0, 0); });
    const auto& lines = x.extractStreamline(field, {V(0.5, 0.5, 0.5)}, nullptr);
    EXPECT_EQ(x.getLine(0).getNumPoints(), c.points) << c.name;
    // Cells are the segments between points, so a line that holds only its seed has zero cells.
    EXPECT_EQ(lines[0]->getTopology().getNumCells(), c.points - 1) << c.name;
  }
}

TEST(KxStreamlineExtractBase, BackwardMirrorsForward) {
  // Circles the axis x = y = 5 while rising at 0.3. The seed lies about 1.52 from the axis, so its
  // speed is 1.55 and 40 steps of 0.3 change z by about 2.3. Going backward from 2.5 this ends
  // near 0.2, still inside the box; a noticeably larger step limit would let the line leave it.
  const VecField swirl([](const V& p) { return V(-(p.y - 5), p.x - 5, 0.3); });
  const V seed(6.5, 5.25, 2.5);
  std::vector<std::vector<V>> runs;
  for (int direction : {0, 1, 2}) {
    LatticeExtractor x;
    x.setIntegrationMaxStepNumber(40);
    x.setIntegrationDirection(
        static_cast<KiStreamlineExtractBase::IntegrationDirection>(direction));
    runs.push_back(pointsOf(x.extractStreamline(swirl, {seed}, nullptr)[0]));
  }
  // Calls f directly, bypassing the evaluation counter. Integrating the negated field forward has
  // to give exactly the same points as integrating the original backward.
  const VecField reversed([&](const V& p) { return -swirl.f(p); });
  LatticeExtractor x;
  x.setIntegrationMaxStepNumber(40);
  const std::vector<V> viaReversed = pointsOf(x.extractStreamline(reversed, {seed}, nullptr)[0]);
  ASSERT_EQ(runs[0].size(), 41u);
  EXPECT_EQ(runs[1], runs[2]) << "any non-zero direction is backward";
  EXPECT_EQ(runs[1], viaReversed);
  EXPECT_LT(runs[1][40].z, seed.z);
  EXPECT_GT(runs[0][40].z, seed.z);
}

TEST(KxStreamlineExtractBase, ReuseAndCallbacks) {
  LatticeExtractor x;
  VecField field([](const V& p) { return V(1, 0.1 * p.x, 0); });
  std::vector<V> seeds = {V(0.5, 0.5, 0.5), V(1.5, 2.5, 3.5), V(2.5, 2.5, 2.5)};
  const auto* first = &x.extractStreamline(field, seeds, nullptr);
  // Copies the pointers, because first refers to the extractor's own container and comparing that
  // with itself later would prove nothing.
  const std::vector<const KiLineMeshCurvilinear*> lines = *first;
  std::vector<std::size_t> stamps;
  for (auto* l : lines) stamps.push_back(l->getTopology().getTimeStamp());
  EXPECT_EQ(x.recorder.calls, app::callPair(true, true, false));
  EXPECT_FALSE(x.isRecomputeAll());

  // A line's topology stamp changes when the line is recomputed and stays when it is reused, so
  // comparing stamps before and after a call shows which lines were rebuilt.
  auto stampsNow = [&] {
    std::vector<std::size_t> s;
    for (auto* l : x.getExtractLines()) s.push_back(l->getTopology().getTimeStamp());
    return s;
  };
  struct Step {
    const char* name;
    std::function<void()> change;
    std::vector<bool> recomputed;
  };
  Filter all;
  all.accept = [](std::size_t) { return true; };
  // The steps run in order on one extractor and each builds on the state left by the previous
  // ones: "back to a number" is a change only because the minimum speed was NaN before it.
  // Reordering or removing steps can alter what the others expect.
  const Step steps[] = {
      {"repeat", [] {}, {false, false, false}},
      {"same parameter values",
       [&] {
         x.setIntegrationStepLengthFactor(0.3);
         // A negative length is stored as DBL_MAX, the value already held, so this counts as no
         // change.
         x.setMaxLength(-3);
         x.setIntegrationDirection(KiStreamlineExtractBase::FORWARD);
       },
       {false, false, false}},
      {"one seed moved", [&] { seeds[1].x += 0.25; }, {false, true, false}},
      {"vector stamp", [&] { field.touch(); }, {true, true, true}},
      {"parameter", [&] { x.setMinSpeed(0.01); }, {true, true, true}},
      {"NaN parameter always differs", [&] { x.setMinSpeed(kNaN); }, {true, true, true}},
      {"NaN again", [&] { x.setMinSpeed(kNaN); }, {true, true, true}},
      {"back to a number", [&] { x.setMinSpeed(0); }, {true, true, true}},
      {"topology stamp",
       [&] { x.topology.stamp = KxTimeStamp::getTimeStamp(); },
       {true, true, true}},
      {"geometry stamp",
       [&] { x.geometry.stamp = KxTimeStamp::getTimeStamp(); },
       {true, true, true}},
      {"filter appears", [&] {}, {true, true, true}},
  };
  for (const Step& s : steps) {
    const std::vector<std::size_t> before = stampsNow();
    x.recorder.calls.clear();
    s.change();
    // The filter is an argument of the extraction and not extractor state, so the step's change
    // function cannot supply it. The step is picked by its name, which has to match this text
    // exactly.
    const bool withFilter = std::string(s.name) == "filter appears";
    const auto& out = x.extractStreamline(field, seeds, withFilter ? &all : nullptr);
    EXPECT_EQ(&out, first) << s.name;
    EXPECT_EQ(out, lines) << s.name << ": same line objects";
    const std::vector<std::size_t> after = stampsNow();
    bool any = false;
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(after[i] != before[i], s.recomputed[i]) << s.name << " line " << i;
      any = any || s.recomputed[i];
    }
    // One rebuilt line is enough for a begin and end pair covering the whole call; when all lines
    // are reused no callback is made.
    const std::vector<app::RecordingCallback::Call> expected =
        any ? app::callPair(true, true, false) : std::vector<app::RecordingCallback::Call>();
    EXPECT_EQ(x.recorder.calls, expected) << s.name;
    EXPECT_EQ(pointsOf(out[1])[0], seeds[1]);
  }
  // The filter's stamp is recorded: the same filter again reuses, no filter recomputes.
  x.recorder.calls.clear();
  x.extractStreamline(field, seeds, &all);
  EXPECT_TRUE(x.recorder.calls.empty());
  x.extractStreamline(field, seeds, nullptr);
  EXPECT_EQ(x.recorder.calls.size(), 2u);
  EXPECT_EQ(&x.getExtractLines(), first);
}

TEST(KxStreamlineExtractBase, SeedCountsReplaceLines) {
  LatticeExtractor x;
  const ScalarField temp([](const V& p) { return p.x; });
  EXPECT_TRUE(x.extractScalarSet(temp).empty());
  EXPECT_TRUE(x.recorder.calls.empty()) << "no line, no callback";
  // Held by value, since the returned reference would show the three new lines after the next
  // extraction.
  const std::vector<const KiLineMeshCurvilinear*> two =
      x.extractStreamline(kUniformX, {V(1, 1, 1), V(2, 2, 2)}, nullptr);
  ASSERT_EQ(x.extractScalarSet(temp).size(), 2u);
  const auto& three = x.extractStreamline(kUniformX, {V(1, 1, 1), V(2, 2, 2), V(3, 3, 3)}, nullptr);
  ASSERT_EQ(three.size(), 3u);
  // The first seed is the same in both calls, yet its line is expected to be a new object: a
  // different seed count replaces the lines instead of extending the list.
  EXPECT_NE(three[0], two[0]);
  const auto& sets = x.extractScalarSet(temp);
  ASSERT_EQ(sets.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    // The sets returned are the ones stored in the lines themselves, not separate copies. The cast
    // brings both pointers to a common type for the comparison.
    EXPECT_EQ(static_cast<const KiDataSetI<double>*>(sets[i]),
              static_cast<const KeStreamlineMesh*>(three[i])->getScalarSet(0));
  }
  x.recorder.calls.clear();
  EXPECT_TRUE(x.extractStreamline(kUniformX, {}, nullptr).empty());
  EXPECT_TRUE(x.recorder.calls.empty()) << "an empty seed list deletes lines silently";
  EXPECT_TRUE(x.getExtractLines().empty());
  EXPECT_TRUE(x.extractScalarSet(temp).empty());
}

// The seed lies outside the box, so each line keeps a single point and the capacity shows what was
// reserved up front. A limit of 10 reserves 11, the steps plus the seed; a huge limit is capped at
// 4096; no limit reserves nothing, and storing the seed then gives 1.
TEST(KxStreamlineExtractBase, CapacityOfNewLines) {
  struct Case {
    int maxSteps;
    std::size_t capacity;
  };
  for (const Case& c : {Case{INT_MAX, 0}, Case{10, 11}, Case{1000000000, 4096}}) {
    LatticeExtractor x;
    x.setIntegrationMaxStepNumber(c.maxSteps);
    x.extractStreamline(kUniformX, {V(20, 0, 0)}, nullptr);
    EXPECT_EQ(x.getLine(0).getCellIds().capacity(), std::max<std::size_t>(c.capacity, 1))
        << c.maxSteps;
  }
}

TEST(KxStreamlineExtractBase, SetsAlongLines) {
  LatticeExtractor x;
  const VecField swirl([](const V& p) { return V(-(p.y - 5), p.x - 5, 0.2); });
  const ScalarField linear([](const V& p) { return 2 * p.x - p.y + 3 * p.z + 1; });
  const VecField position([](const V& p) { return p; });
  x.setIntegrationMaxStepNumber(30);
  std::vector<V> seeds = {V(6, 5, 1), V(-1, 0, 0), V(7, 5, 1)};
  x.extractStreamline(swirl, seeds, nullptr);
  x.recorder.calls.clear();
  // Copies the list of set pointers but not the values, so a later refill of the same set objects
  // is visible through it. The check on sets[2] further down uses this.
  const auto sets = x.extractScalarSet(linear);
  const auto vecs = x.extractVec3Set(position);
  // The scalar and the vector call each give their own pair. Their last three flags, false, false,
  // true, are the reverse of those passed to callPair for an extraction of lines.
  EXPECT_EQ(x.recorder.calls,
            (std::vector<app::RecordingCallback::Call>{{true, false, false, true},
                                                       {false, false, false, true},
                                                       {true, false, false, true},
                                                       {false, false, false, true}}));
  ASSERT_EQ(sets.size(), 3u);
  for (std::size_t i : {0u, 2u}) {
    const KeStreamlineMesh& line = x.getLine(i);
    ASSERT_EQ(sets[i]->getSize(), line.getNumPoints());
    EXPECT_EQ(sets[i]->getName(), "field");
    EXPECT_EQ(sets[i]->getBinding(), KiDataSet::PER_NODE);
    for (std::size_t j = 0; j < line.getNumPoints(); ++j) {
      // Exact equality is expected because the value comes from evaluating the same function at
      // the stored point, with no interpolation.
      EXPECT_EQ(sets[i]->get(j), linear.f(line.getPoint(j)));
      EXPECT_EQ(vecs[i]->get(j), line.getPoint(j));
    }
  }
  EXPECT_EQ(sets[1]->getSize(), 0u) << "a one-point line gets a set with no values";

  // Unchanged lines and set: nothing refilled. One moved seed: only its line refilled.
  x.recorder.calls.clear();
  const int evaluations = linear.evaluations;
  x.extractScalarSet(linear);
  EXPECT_TRUE(x.recorder.calls.empty());
  seeds[2].z = 2;
  x.extractStreamline(swirl, seeds, nullptr);
  x.extractScalarSet(linear);
  // The difference spans both extractions since the count was taken, so it also proves that the
  // repeated call evaluated nothing and that the first line kept its values.
  EXPECT_EQ(linear.evaluations - evaluations, static_cast<int>(x.getLine(2).getNumPoints()));
  EXPECT_EQ(sets[2]->get(0), linear.f(seeds[2]));
  // Another set of the same name shares the cached sets and refills them.
  const ScalarField other([](const V&) { return 7.0; });
  const auto& again = x.extractScalarSet(other);
  EXPECT_EQ(again[0], sets[0]);
  EXPECT_EQ(again[0]->get(3), 7.0);
}

TEST(KxStreamlineExtractBase, BadInputEndsLinesWithoutHang) {
  const VecField zero([](const V&) { return V(0, 0, 0); });
  const VecField nanField([](const V&) { return V(kNaN, 0, 0); });
  const VecField infField([](const V&) { return V(kInf, 0, 0); });
  // From x = 1 the first step reaches 1.3. The next one looks ahead to 1.6, gets NaN and is
  // dropped, which leaves 2 points.
  const VecField nanAfterOne([](const V& p) { return p.x > 1.5 ? V(kNaN, 0, 0) : V(1, 0, 0); });
  Filter refuseAll;
  refuseAll.accept = [](std::size_t) { return false; };
  Filter firstColumn;
  // Accepts the cells with i = 0, that is x below 1. From 0.5 the line reaches 0.8, and the lookup
  // at 1.1 is refused.
  firstColumn.accept = [](std::size_t id) { return id % 10 == 0; };
  struct Case {
    const char* name;
    const VecField* field;
    V seed;
    std::function<void(LatticeExtractor&)> set;
    const KiCellFilterI* filter;
    std::size_t points;
    // Separates two outcomes that both leave a single point: a seed in no accepted cell, and a
    // seed that was located but could not move.
    bool seedFound;
  };
  const auto none = [](LatticeExtractor&) {};
  const Case cases[] = {
      {"NaN seed", &kUniformX, V(kNaN, 1, 1), none, nullptr, 1, false},
      {"inf seed", &kUniformX, V(1, kInf, 1), none, nullptr, 1, false},
      {"outside", &kUniformX, V(-1, 1, 1), none, nullptr, 1, false},
      {"zero field", &zero, V(1, 1, 1), none, nullptr, 1, true},
      {"zero field, negative minimum", &zero, V(1, 1, 1),
       [](LatticeExtractor& x) { x.setMinSpeed(-1); }, nullptr, 1, true},
      {"NaN field", &nanField, V(1, 1, 1), none, nullptr, 1, true},
      {"inf field", &infField, V(1, 1, 1), none, nullptr, 1, true},
      {"NaN after one step", &nanAfterOne, V(1, 1, 1), none, nullptr, 2, true},
      {"factor 0", &kUniformX, V(1, 1, 1),
       [](LatticeExtractor& x) { x.setIntegrationStepLengthFactor(0); }, nullptr, 1, true},
      {"factor -1", &kUniformX, V(1, 1, 1),
       [](LatticeExtractor& x) { x.setIntegrationStepLengthFactor(-1); }, nullptr, 1, true},
      {"factor NaN", &kUniformX, V(1, 1, 1),
       [](LatticeExtractor& x) { x.setIntegrationStepLengthFactor(kNaN); }, nullptr, 1, true},
      {"cell of size 0 after two cells", &kUniformX, V(0.45, 1, 1),
       [](LatticeExtractor& x) {
         // Cells with i = 2 get step length 0. From 0.45 six steps lead to 2.25, the first point
         // in such a cell, so the line ends there with 7 points.
         x.size = [](std::size_t id) { return id % 10 == 2 ? 0.0 : 1.0; };
       },
       nullptr, 7, true},
      {"tiny factor that does not move", &kUniformX, V(1e9, 1, 1),
       [](LatticeExtractor& x) {
         // Enlarges the box so that x = 1e9 lies inside. Adding 1e-30 to 1e9 gives 1e9 again in
         // double precision, so the line has to end when a step does not move the point, or it
         // would repeat without limit.
         x.probe().n = 2000000000;
         x.setIntegrationStepLengthFactor(1e-30);
       },
       nullptr, 1, true},
      {"filter refuses all", &kUniformX, V(1, 1, 1), none, &refuseAll, 1, false},
      {"filter keeps one column", &kUniformX, V(0.5, 1, 1), none, &firstColumn, 2, true},
      {"seed on the upper face", &kUniformX, V(10, 5, 5), none, nullptr, 1, true},
      {"seed on the lower face", &kUniformX, V(0, 5, 5), none, nullptr, 34, true},
  };
  for (const Case& c : cases) {
    LatticeExtractor x;
    c.set(x);
    x.extractStreamline(*c.field, {c.seed}, c.filter);
    const KeStreamlineMesh& line = x.getLine(0);
    EXPECT_EQ(x.getLine(0).getNumPoints(), c.points) << c.name;
    EXPECT_EQ(line.getCellIds()[0] != UNDEFINED_ID, c.seedFound) << c.name;
    EXPECT_EQ(line.getCellIds().size(), line.getNumPoints()) << c.name;
    // Starts at 1 because point 0 is the seed as given, which may itself be NaN or infinite.
    for (std::size_t i = 1; i < line.getNumPoints(); ++i) {
      EXPECT_TRUE(std::isfinite(line.getPoint(i).x)) << c.name;
    }
  }
}

TEST(KxStreamlineExtractBase, NaNSeedIsRecomputedEveryCall) {
  LatticeExtractor x;
  const std::vector<V> seeds = {V(1, 1, 1), V(kNaN, 1, 1)};
  x.extractStreamline(kUniformX, seeds, nullptr);
  const std::size_t kept = x.getLine(0).getTopology().getTimeStamp();
  for (int call = 0; call < 2; ++call) {
    x.recorder.calls.clear();
    x.extractStreamline(kUniformX, seeds, nullptr);
    EXPECT_EQ(x.recorder.calls.size(), 2u);
  }
  EXPECT_EQ(x.getLine(0).getTopology().getTimeStamp(), kept);
}

TEST(KxStreamlineExtractBase, ExceptionMidLineRecomputesItNextCall) {
  LatticeExtractor x;
  VecField field([](const V&) { return V(1, 0, 0); });
  const std::vector<V> seeds = {V(1, 1, 1), V(1, 2, 1)};
  const std::vector<V> expected = pointsOf(x.extractStreamline(field, seeds, nullptr)[1]);
  std::vector<V> moved = seeds;
  moved[1].y = 3;
  x.extractStreamline(field, moved, nullptr);
  field.evaluations = 0;
  field.throwAt = 5;
  EXPECT_THROW(x.extractStreamline(field, seeds, nullptr), std::runtime_error);
  EXPECT_EQ(x.getLine(1).getPoint(0), seeds[1]) << "partial line starting at the seed";
  field.throwAt = -1;
  x.recorder.calls.clear();
  // Uses the same seeds as the call that threw. The partial line already starts at the right seed,
  // so comparing seeds alone would wrongly reuse it; the result has to match the complete line
  // from the first extraction.
  const std::vector<V> redone = pointsOf(x.extractStreamline(field, seeds, nullptr)[1]);
  EXPECT_EQ(redone, expected);
  EXPECT_EQ(x.recorder.calls.size(), 2u);
}

}  // namespace

}  // namespace test_kx_streamline_extract_base
