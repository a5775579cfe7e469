// Change tracking and the update protocol: classification, records kept only on success, carried
// data sets.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "FrameworkTestMeshes.h"
#include "framework/KxChangeTracker.h"
#include "framework/KxExtractor.h"
#include "gridlux/KeXtractedDataSet.h"

namespace test_kx_change_tracker {

namespace {

// A tracker watching a mesh, a filter and a tessellator, with a level and a factor.
struct Tracked {
  // The tracker is given the addresses of the members above it, so a copied Tracked would still
  // watch the original's mesh, filter and tessellator. Each test case therefore builds its own.
  fwtest::Mesh mesh;
  fwtest::Filter filter{{1}};
  fwtest::CountingTessellator tessellator;
  KxChangeTracker tracker;

  // Sets up one source for each strength of change: topology, filter and level ask for a rebuild,
  // the tessellator for a new tessellation, geometry and factor only for moved nodes. Nothing is
  // recorded here, so a fresh Tracked still classifies as Rebuild.
  Tracked() {
    tracker.watch(KxInput::Topology, &mesh.topology, KxChange::Rebuild);
    tracker.watch(KxInput::Geometry, &mesh.geometry, KxChange::MoveNodes);
    tracker.watch(KxInput::CellFilter, &filter, KxChange::Rebuild);
    tracker.watch(KxInput::Tessellator, &tessellator, KxChange::Retessellate);
    tracker.watchParameter(KxParameter::Level, KxChange::Rebuild);
    tracker.watchParameter(KxParameter::Factor, KxChange::MoveNodes);
    tracker.setParameter(KxParameter::Level, 0.5);
    tracker.setParameter(KxParameter::Factor, 1.0);
  }
};

TEST(KxChangeTracker, RebuildsUntilRecordedAndAfterInvalidate) {
  Tracked t;
  EXPECT_TRUE(t.tracker.isUnrecorded());
  EXPECT_EQ(t.tracker.classify(), KxChange::Rebuild);
  t.tracker.record();
  EXPECT_EQ(t.tracker.classify(), KxChange::None);
  // Nothing has been touched since record(), so the Rebuild that follows comes from the dropped
  // record alone.
  t.tracker.invalidate();
  EXPECT_EQ(t.tracker.classify(), KxChange::Rebuild);
  // Without a record, single inputs and parameters count as changed too, even those that would
  // only move nodes.
  EXPECT_TRUE(t.tracker.isChanged(KxInput::Geometry));
  EXPECT_TRUE(t.tracker.isChanged(KxParameter::Factor));
}

// Each case starts from a recorded state, applies one edit and checks the class. With several
// edits the strongest wins: geometry (MoveNodes) plus tessellator (Retessellate) gives
// Retessellate.
TEST(KxChangeTracker, ClassifiesTheStrongestChange) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing and get their state
    // as the argument.
    void (*change)(Tracked&);
    KxChange expected;
  };
  const Case cases[] = {
      {"nothing", [](Tracked&) {}, KxChange::None},
      {"geometry", [](Tracked& t) { t.mesh.geometry.touch(); }, KxChange::MoveNodes},
      {"factor", [](Tracked& t) { t.tracker.setParameter(KxParameter::Factor, 0.5); },
       KxChange::MoveNodes},
      {"tessellator", [](Tracked& t) { ++t.tessellator.stamp; }, KxChange::Retessellate},
      {"geometry and tessellator",
       [](Tracked& t) {
         t.mesh.geometry.touch();
         ++t.tessellator.stamp;
       },
       KxChange::Retessellate},
      {"topology", [](Tracked& t) { t.mesh.topology.touch(); }, KxChange::Rebuild},
      {"filter touched", [](Tracked& t) { t.filter.touch(); }, KxChange::Rebuild},
      {"filter dropped", [](Tracked& t) { t.tracker.setInput(KxInput::CellFilter, nullptr); },
       KxChange::Rebuild},
      {"level", [](Tracked& t) { t.tracker.setParameter(KxParameter::Level, 0.25); },
       KxChange::Rebuild},
      {"same level again", [](Tracked& t) { t.tracker.setParameter(KxParameter::Level, 0.5); },
       KxChange::None},
      {"level as two values",
       [](Tracked& t) {
         // Both values equal the recorded 0.5, so only the number of values differs, and that
         // alone counts as a change.
         t.tracker.setParameter(KxParameter::Level, {0.5, 0.5});
       },
       KxChange::Rebuild},
      {"geometry unwatched",
       [](Tracked& t) {
         // The geometry really is newer than the record here. Unwatching it afterwards must take
         // it out of the comparison.
         t.mesh.geometry.touch();
         t.tracker.unwatch(KxInput::Geometry);
       },
       KxChange::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new Tracked per case keeps one case's edit from leaking into the next.
    Tracked t;
    t.tracker.record();
    c.change(t);
    EXPECT_EQ(t.tracker.classify(), c.expected);
  }
}

// Records an absent filter together with an id list, then sets equal and different values again.
// Setting a value is not a change in itself; only a difference from the record is.
TEST(KxChangeTracker, AbsentInputsAndIdListsCompareByValue) {
  Tracked t;
  t.tracker.setInput(KxInput::CellFilter, nullptr);
  t.tracker.watchParameter(KxParameter::CellList, KxChange::Rebuild);
  t.tracker.setParameter(KxParameter::CellList, std::vector<std::size_t>{3, 7});
  t.tracker.record();
  // An absent input is recorded with the largest size_t as its stamp, which keeps it apart from an
  // input that is present with a small stamp.
  EXPECT_EQ(t.tracker.recordedStamp(KxInput::CellFilter), SIZE_MAX);
  t.tracker.setInput(KxInput::CellFilter, nullptr);
  // This is a different vector object with the same ids, so a comparison by address would wrongly
  // report a change.
  t.tracker.setParameter(KxParameter::CellList, std::vector<std::size_t>{3, 7});
  EXPECT_EQ(t.tracker.classify(), KxChange::None);
  t.tracker.setParameter(KxParameter::CellList, std::vector<std::size_t>{3});
  EXPECT_EQ(t.tracker.classify(), KxChange::Rebuild);
  // Restoring the recorded list first leaves the filter as the only difference for the last check.
  t.tracker.setParameter(KxParameter::CellList, std::vector<std::size_t>{3, 7});
  // Going from no filter to a filter is a change although this filter was never touched.
  t.tracker.setInput(KxInput::CellFilter, &t.filter);
  EXPECT_EQ(t.tracker.classify(), KxChange::Rebuild);
}

// Id lists compare exactly, whether copied or handed over; they are kept once (a request equal
// to the record shares its copy, record() shares the request's), and a copy handed out by
// sharedIds never changes.
TEST(KxChangeTracker, IdListsAreExactAndKeptOnce) {
  using Ids = std::vector<std::size_t>;
  const Ids recorded{3, 7, 9};
  struct Case {
    const char* name;
    Ids ids;
    KxChange expected;
  };
  const Case cases[] = {{"the same ids in a new vector", {3, 7, 9}, KxChange::None},
                        {"one id changed", {3, 8, 9}, KxChange::Rebuild},
                        {"a prefix", {3, 7}, KxChange::Rebuild},
                        {"one id more", {3, 7, 9, 11}, KxChange::Rebuild},
                        {"no id", {}, KxChange::Rebuild}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tracked t;
    t.tracker.watchParameter(KxParameter::CellList, KxChange::Rebuild);
    t.tracker.setParameter(KxParameter::CellList, recorded);
    t.tracker.record();
    // Holding this pointer keeps the recorded list alive, so it can be compared by address and by
    // content after later calls replace it.
    const auto kept = t.tracker.sharedIds(KxParameter::CellList);
    ASSERT_NE(kept, nullptr);
    // Equal addresses show that record() took over the request's list instead of copying it.
    EXPECT_EQ(&t.tracker.recordedIds(KxParameter::CellList), kept.get());

    // Runs the copying call first and then the one taking a temporary; both must give the same
    // class and the same sharing.
    for (bool handedOver : {false, true}) {
      if (handedOver) {
        t.tracker.setParameter(KxParameter::CellList, Ids(c.ids));
      } else {
        t.tracker.setParameter(KxParameter::CellList, c.ids);
      }
      EXPECT_EQ(t.tracker.classify(), c.expected);
      // The comparison is by address: an equal request must end up with the recorded list itself,
      // and a different one must not.
      EXPECT_EQ(t.tracker.sharedIds(KxParameter::CellList) == kept, c.expected == KxChange::None);
    }
    t.tracker.record();
    EXPECT_EQ(t.tracker.classify(), KxChange::None);
    EXPECT_EQ(t.tracker.recordedIds(KxParameter::CellList), c.ids);
    // The tracker has moved on to c.ids by now, so this fails if the new ids were written into the
    // shared list.
    EXPECT_EQ(*kept, recorded);
  }
}

// Takes the level through NaN, infinity and back to 0.5. A NaN must not stick: once a number is
// set and recorded, the tracker settles again.
TEST(KxChangeTracker, NonFiniteParametersAlwaysRecomputeAndRecover) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  Tracked t;
  t.tracker.setParameter(KxParameter::Level, nan);
  t.tracker.record();
  EXPECT_EQ(t.tracker.classify(), KxChange::Rebuild) << "a NaN equals nothing, itself included";
  t.tracker.setParameter(KxParameter::Level, inf);
  t.tracker.record();
  // Infinity equals itself, so unlike NaN it can be recorded and then found unchanged.
  EXPECT_EQ(t.tracker.classify(), KxChange::None);
  t.tracker.setParameter(KxParameter::Level, 0.5);
  EXPECT_EQ(t.tracker.classify(), KxChange::Rebuild);
  t.tracker.record();
  EXPECT_EQ(t.tracker.classify(), KxChange::None);
  EXPECT_EQ(t.tracker.recordedValue(KxParameter::Level), 0.5);
}

// An extractor exposing the protocol.
class Extractor : public KxExtractor {
 public:
  using KxExtractor::carryDataSet;
  using KxExtractor::runUpdate;
};

// Follows one extractor through a failure, a success and another failure. The callback pair must
// be complete after the first failure as well, and only the success may leave a record behind.
TEST(KxExtractorUpdate, RecordsOnSuccessOnlyAndAlwaysClosesThePair) {
  Tracked t;
  Extractor extractor;
  app::RecordingCallback callback;
  extractor.setExtractorCallback(&callback);
  const auto cellsPair = app::callPair(true, true, false);

  // The exception has to pass through runUpdate to the caller, after the closing callback has been
  // made.
  EXPECT_THROW(extractor.runUpdate(&t.tracker, KxCallbackFlags::cellsChanged(),
                                   [] { throw std::runtime_error("application"); }),
               std::runtime_error);
  EXPECT_EQ(callback.calls, cellsPair);
  EXPECT_EQ(t.tracker.classify(), KxChange::Rebuild);

  // Cleared so that the next comparison sees only the calls of the successful run.
  callback.calls.clear();
  int runs = 0;
  extractor.runUpdate(&t.tracker, KxCallbackFlags::cellsChanged(), [&] { ++runs; });
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(callback.calls, cellsPair);
  EXPECT_EQ(t.tracker.classify(), KxChange::None);

  // A failure after a success forgets the earlier record too.
  t.mesh.geometry.touch();
  // The flags come from the tracker's own answer, which is MoveNodes at this point because only
  // the geometry was touched.
  EXPECT_THROW(extractor.runUpdate(&t.tracker, KxCallbackFlags::of(t.tracker.classify()),
                                   [] { throw std::runtime_error("application"); }),
               std::runtime_error);
  // Rebuild, not MoveNodes: a failed run may have left the result half changed, so the earlier
  // success no longer counts.
  EXPECT_EQ(t.tracker.classify(), KxChange::Rebuild);
}

// Runs the same sequence under both callback policies. The fill count shows when the carried
// values are computed again, and the recorded calls show whether the application is told.
TEST(KxExtractorUpdate, CarriesADataSetOncePerStampsWithTheStatedCallback) {
  fwtest::Mesh mesh;
  struct Input : KiScalardSetI {
    // The stamp is a public field so that the test can make the input look newer without changing
    // its values.
    std::size_t stamp = KxTimeStamp::getTimeStamp();
    std::size_t getTimeStamp() const override { return stamp; }
    std::string getName() const override { return "s"; }
    DataBinding getBinding() const override { return PER_NODE; }
    double getMin() const override { return 0; }
    double getMax() const override { return 0; }
    double get(std::size_t) const override { return 0; }
  } input;
  const auto dataPair = app::callPair(false, false, true);
  for (KxCarryCallback policy : {KxCarryCallback::Announce, KxCarryCallback::Silent}) {
    SCOPED_TRACE(policy == KxCarryCallback::Announce ? "announced" : "silent");
    Extractor extractor;
    app::RecordingCallback callback;
    extractor.setExtractorCallback(&callback);
    KeXtractedScalarSetI<double> result("s", KiDataSet::PER_NODE);
    int fills = 0;
    // Counts its runs and writes a single value; the test looks at how often it runs, not at the
    // content.
    auto fill = [&] {
      ++fills;
      result.resize(1);
      result.set(0, 2.0);
    };
    extractor.carryDataSet(result, input, 10, policy, fill);
    // Same input stamp and same topology stamp 10 as the call before, so fill must not run again.
    extractor.carryDataSet(result, input, 10, policy, fill);
    EXPECT_EQ(fills, 1);
    EXPECT_TRUE(result.matchesInputStamps(10, input.stamp));
    const std::vector<app::RecordingCallback::Call> none;
    // Two calls but a single pair at most: the call that had nothing to do stays silent even under
    // Announce.
    EXPECT_EQ(callback.calls, policy == KxCarryCallback::Announce ? dataPair : none);

    extractor.carryDataSet(result, input, 11, policy, fill);
    EXPECT_EQ(fills, 2) << "a new result topology refills";
    // Makes the stored result stale, so the next call really enters its fill function and fails
    // there.
    input.stamp = KxTimeStamp::getTimeStamp();
    EXPECT_THROW(extractor.carryDataSet(result, input, 11, policy,
                                        [] { throw std::runtime_error("application"); }),
                 std::runtime_error);
    // After the failure the result must match neither topology stamp, or the next call would take
    // the unfinished values for current.
    EXPECT_FALSE(result.matchesInputStamps(11, input.stamp));
    EXPECT_FALSE(result.matchesInputStamps(10, input.stamp));
    extractor.carryDataSet(result, input, 11, policy, fill);
    // The throwing function does not count, so the total goes from 2 to 3 with this retry.
    EXPECT_EQ(fills, 3) << "a failed refill is done again";
  }
}

}  // namespace

}  // namespace test_kx_change_tracker
