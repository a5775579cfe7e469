// Point probes of the unit-cube meshes against the peer's static cell locator.
//
// 10^5 points uniform in [-0.05, 1.05]^3 (SplitMix64, seed 20240611) are located in the hex and
// tet meshes and the field is interpolated at each. Every timed iteration creates a new probe, so
// the octree is built inside the loop as the peer's locator is. Serial: one probe for all points;
// parallel: one probe before the loop (the build), then one probe per chunk of a TBB loop, as an
// application would. The peer builds a vtkStaticCellLocator, then calls FindCell and interpolates
// with its weights, on one thread or on all (vtkSMPTools). A new locator builds its bins from
// scratch, and a build leaves nothing on the grid but its bounds: each run takes a bare copy of the
// grid (made with the timing paused), whose bounds the build computes again. Before timing, both
// must find the same number of points and sums of f within 1e-8 relative. "build" cases time
// creating and deleting a probe (the octree build) alone, against the peer's BuildLocator on one
// thread or on all; "kept" cases probe with the octree (the peer's locator) built before the loop;
// "/bbox" cases cache the cell boxes in the octree. The octree build runs on the module's arena:
// for serial figures of the build, pin the run to one core (taskset -c 2 ...). The peak memory of
// the new probes and builds is that of each side's first run in a process of its own
// (registerColdCase).
#include <benchmark/benchmark.h>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchMeshes.h"
#include "BenchRatios.h"
#include "Peer.h"
#ifdef GRIDLUX_BENCH_HAS_VTK
#include "PeerVtk.h"
#endif
#include "ProbeTotals.h"
#include "gridlux/KiPointProbeUnstructured.h"
#include "gridlux/KiPointProbeValues.h"

#ifdef GRIDLUX_BENCH_HAS_VTK
#include <vtkDataArray.h>
#include <vtkGenericCell.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkSMPThreadLocalObject.h>
#include <vtkSMPTools.h>
#include <vtkSmartPointer.h>
#include <vtkStaticCellLocator.h>
#include <vtkUnstructuredGrid.h>
#endif

namespace {

constexpr std::size_t kNumPoints = 100000;

// One SplitMix64 step.
std::uint64_t splitMix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

const std::vector<KbVec3d>& points() {
  static const std::vector<KbVec3d> cache = [] {
    std::vector<KbVec3d> p;
    std::uint64_t state = 20240611;
    auto next = [&state] {
      const double u = static_cast<double>(splitMix64(state) >> 11) * 0x1.0p-53;
      return -0.05 + 1.1 * u;
    };
    for (std::size_t i = 0; i < kNumPoints; ++i) {
      const double x = next(), y = next(), z = next();
      p.emplace_back(x, y, z);
    }
    return p;
  }();
  return cache;
}

using Totals = bench::ProbeTotals;

// Sets the box cache for one case and clears it afterwards.
struct BoxCache {
  explicit BoxCache(bool on) : m_on(on) {
    if (m_on) setenv("GRIDLUX_OCTREE_CACHE_CELLBBOX", "1", 1);
  }
  ~BoxCache() {
    if (m_on) unsetenv("GRIDLUX_OCTREE_CACHE_CELLBBOX");
  }
  BoxCache(const BoxCache&) = delete;
  BoxCache& operator=(const BoxCache&) = delete;

 private:
  bool m_on;
};

// Every point probed and f interpolated; values of points outside are 0.
Totals probeAll(const bench::Case& c, bool parallel) {
  const std::vector<KbVec3d>& p = points();
  std::unique_ptr<KiPointProbeUnstructured> first(
      KiPointProbeUnstructured::getNewInstance(c.mesh(), parallel));
  std::vector<double> values(p.size());
  if (!parallel) {
    for (std::size_t i = 0; i < p.size(); ++i) {
      first->probe(p[i]);
      values[i] = interpolateScalar(*first, *c.field);
    }
  } else {
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, p.size(), 1024),
                      [&](const tbb::blocked_range<std::size_t>& r) {
                        std::unique_ptr<KiPointProbeUnstructured> probe(
                            KiPointProbeUnstructured::getNewInstance(c.mesh(), true));
                        for (std::size_t i = r.begin(); i != r.end(); ++i) {
                          probe->probe(p[i]);
                          values[i] = interpolateScalar(*probe, *c.field);
                        }
                      });
  }
  Totals t;
  for (double v : values) t.add(v);
  return t;
}

// The found points' count (f is positive inside) and the sum of f over them.
Totals gridluxTotals(const bench::Case& c) {
  static std::map<const bench::Case*, Totals> cache;
  auto it = cache.find(&c);
  if (it == cache.end()) it = cache.emplace(&c, probeAll(c, false)).first;
  return it->second;
}

#ifdef GRIDLUX_BENCH_HAS_VTK
// The case's cells with its field as point scalars, built once per case.
vtkUnstructuredGrid* peerGrid(const bench::Case& c) {
  static std::map<const bench::Case*, vtkSmartPointer<vtkUnstructuredGrid>> cache;
  auto& grid = cache[&c];
  if (grid) return grid;
  grid = vtkSmartPointer<vtkUnstructuredGrid>::New();
  peer::fillCaseFieldGrid(c, grid);
  return grid;
}

// A bare copy of the case's grid, as a new run meets it: no bounds kept from an earlier run.
vtkSmartPointer<vtkUnstructuredGrid> bareGrid(const bench::Case& c) {
  return peer::bareCopy(peerGrid(c));
}

// Every point of grid located with kept (null: a locator built now) and f interpolated.
Totals locate(vtkUnstructuredGrid* grid, bool parallel, vtkStaticCellLocator* kept = nullptr) {
  peer::useThreads(parallel);
  vtkDataArray* field = grid->GetPointData()->GetScalars();
  vtkSmartPointer<vtkStaticCellLocator> locator = kept;
  if (locator == nullptr) {
    locator = vtkSmartPointer<vtkStaticCellLocator>::New();
    locator->SetDataSet(grid);
    locator->BuildLocator();
  }
  const std::vector<KbVec3d>& p = points();
  std::vector<double> values(p.size());
  vtkSMPThreadLocalObject<vtkGenericCell> cells;
  vtkSMPTools::For(0, static_cast<vtkIdType>(p.size()), [&](vtkIdType begin, vtkIdType end) {
    vtkGenericCell* cell = cells.Local();
    double pcoords[3], weights[8];
    for (vtkIdType i = begin; i < end; ++i) {
      double x[3] = {p[i].x, p[i].y, p[i].z};
      double value = 0.0;
      if (locator->FindCell(x, 0.0, cell, pcoords, weights) >= 0) {
        for (vtkIdType n = 0; n < cell->GetNumberOfPoints(); ++n)
          value += weights[n] * field->GetTuple1(cell->GetPointId(n));
      }
      values[static_cast<std::size_t>(i)] = value;
    }
  });
  Totals t;
  for (double v : values) t.add(v);
  return t;
}
#endif

// Both sides must agree before any timing is trusted (hexahedra: the peer's cells are the same).
bool checkAgainstPeer(benchmark::State& state, const bench::Case& c, const Totals& ours) {
#ifdef GRIDLUX_BENCH_HAS_VTK
  static std::map<const bench::Case*, Totals> cache;
  auto it = cache.find(&c);
  if (it == cache.end()) it = cache.emplace(&c, locate(bareGrid(c), false)).first;
  const Totals& theirs = it->second;
  if (!bench::agreeWithPeer(state, ours, theirs)) return false;
#else
  (void)state;
  (void)c;
  (void)ours;
#endif
  return true;
}

void probeGridlux(benchmark::State& state, bench::Kind kind, std::size_t n, bool parallel,
                  bool boxes) {
  const bench::Case& c = bench::getCase(kind, n);
  const BoxCache setting(boxes);
  const Totals reference = gridluxTotals(c);
  for (auto _ : state) {
    const Totals t = probeAll(c, parallel);
    if (t.found != reference.found) state.SkipWithError("serial and parallel runs differ");
    benchmark::DoNotOptimize(t.sum);
  }
  state.counters["items"] = static_cast<double>(kNumPoints);
  state.counters["found"] = static_cast<double>(reference.found);
  if (kind == bench::Kind::Hex) checkAgainstPeer(state, c, reference);
}

// The octree built before the loop and kept by a probe that outlives it: every iteration's probes
// share it. One run before the loop builds the subtrees the points reach.
void probeKeptGridlux(benchmark::State& state, bench::Kind kind, std::size_t n, bool parallel) {
  const bench::Case& c = bench::getCase(kind, n);
  const Totals reference = gridluxTotals(c);
  std::unique_ptr<KiPointProbeUnstructured> keeper(
      KiPointProbeUnstructured::getNewInstance(c.mesh(), parallel));
  benchmark::DoNotOptimize(probeAll(c, parallel).sum);
  for (auto _ : state) {
    const Totals t = probeAll(c, parallel);
    if (t.found != reference.found) state.SkipWithError("serial and parallel runs differ");
    benchmark::DoNotOptimize(t.sum);
  }
  state.counters["items"] = static_cast<double>(kNumPoints);
}

// The first runs of the new probe and of the build; the box setting stays for the process.
std::function<void()> probeGridluxFirst(bench::Kind kind, std::size_t n, bool parallel,
                                        bool boxes) {
  const bench::Case& c = bench::getCase(kind, n);
  points();
  if (boxes) setenv("GRIDLUX_OCTREE_CACHE_CELLBBOX", "1", 1);
  return [&c, parallel] { benchmark::DoNotOptimize(probeAll(c, parallel).sum); };
}

std::function<void()> buildGridluxFirst(bench::Kind kind, std::size_t n, bool boxes,
                                        bool parallel) {
  const bench::Case& c = bench::getCase(kind, n);
  if (boxes) setenv("GRIDLUX_OCTREE_CACHE_CELLBBOX", "1", 1);
  return [&c, parallel] {
    std::unique_ptr<KiPointProbeUnstructured> probe(
        KiPointProbeUnstructured::getNewInstance(c.mesh(), parallel));
    benchmark::DoNotOptimize(probe.get());
  };
}

void buildGridlux(benchmark::State& state, bench::Kind kind, std::size_t n, bool boxes,
                  bool parallel) {
  const bench::Case& c = bench::getCase(kind, n);
  const BoxCache setting(boxes);
  for (auto _ : state) {
    std::unique_ptr<KiPointProbeUnstructured> probe(
        KiPointProbeUnstructured::getNewInstance(c.mesh(), parallel));
    benchmark::DoNotOptimize(probe.get());
  }
}

#ifdef GRIDLUX_BENCH_HAS_VTK
// A new locator per iteration on a bare copy of the grid (made with the timing paused).
void probePeer(benchmark::State& state, bench::Kind kind, std::size_t n, bool parallel) {
  const bench::Case& c = bench::getCase(kind, n);
  for (auto _ : state) {
    state.PauseTiming();
    const vtkSmartPointer<vtkUnstructuredGrid> grid = bareGrid(c);
    state.ResumeTiming();
    benchmark::DoNotOptimize(locate(grid, parallel).sum);
  }
  state.counters["items"] = static_cast<double>(kNumPoints);
}

std::function<void()> probePeerFirst(bench::Kind kind, std::size_t n, bool parallel) {
  const bench::Case& c = bench::getCase(kind, n);
  points();
  peer::useThreads(parallel);
  return [parallel, grid = bareGrid(c)] { benchmark::DoNotOptimize(locate(grid, parallel).sum); };
}

void probeKeptPeer(benchmark::State& state, bench::Kind kind, std::size_t n, bool parallel) {
  const bench::Case& c = bench::getCase(kind, n);
  peer::useThreads(parallel);
  vtkNew<vtkStaticCellLocator> locator;
  locator->SetDataSet(peerGrid(c));
  locator->BuildLocator();
  for (auto _ : state) benchmark::DoNotOptimize(locate(peerGrid(c), parallel, locator).sum);
  state.counters["items"] = static_cast<double>(kNumPoints);
}

void buildPeer(benchmark::State& state, bench::Kind kind, std::size_t n, bool parallel) {
  const bench::Case& c = bench::getCase(kind, n);
  peer::useThreads(parallel);
  for (auto _ : state) {
    state.PauseTiming();
    const vtkSmartPointer<vtkUnstructuredGrid> grid = bareGrid(c);
    state.ResumeTiming();
    vtkNew<vtkStaticCellLocator> locator;
    locator->SetDataSet(grid);
    locator->BuildLocator();
  }
}

std::function<void()> buildPeerFirst(bench::Kind kind, std::size_t n, bool parallel) {
  peer::useThreads(parallel);
  return [grid = bareGrid(bench::getCase(kind, n))] {
    vtkNew<vtkStaticCellLocator> locator;
    locator->SetDataSet(grid);
    locator->BuildLocator();
  };
}
#endif

const int registered = [] {
  for (std::size_t n : {64, 128}) {
    for (bench::Kind kind : {bench::Kind::Hex, bench::Kind::Tet}) {
      const std::string base =
          std::string("probe/") + bench::kindName(kind) + "/" + std::to_string(n);
      const std::string label = std::string(bench::kindName(kind)) + " " + std::to_string(n);
      bench::registerColdCase(base + "/gridlux_serial", false, probeGridlux, probeGridluxFirst,
                              kind, n, false, false);
      bench::registerColdCase(base + "/gridlux_parallel", true, probeGridlux, probeGridluxFirst,
                              kind, n, true, false);
      bench::registerColdCase(base + "/gridlux_serial/bbox", false, probeGridlux, probeGridluxFirst,
                              kind, n, false, true);
      bench::registerColdCase(base + "/gridlux_parallel/bbox", true, probeGridlux,
                              probeGridluxFirst, kind, n, true, true);
      bench::registerColdCase(base + "/gridlux_build", false, buildGridlux, buildGridluxFirst, kind,
                              n, false, false);
      bench::registerColdCase(base + "/gridlux_build/bbox", false, buildGridlux, buildGridluxFirst,
                              kind, n, true, false);
      bench::registerColdCase(base + "/gridlux_build_parallel", true, buildGridlux,
                              buildGridluxFirst, kind, n, false, true);
      bench::registerCase(base + "/gridlux_kept_serial", false, probeKeptGridlux, kind, n, false);
      bench::registerCase(base + "/gridlux_kept_parallel", true, probeKeptGridlux, kind, n, true);
#ifdef GRIDLUX_BENCH_HAS_VTK
      bench::registerColdCase(base + "/vtkStaticCellLocator_1thread", false, probePeer,
                              probePeerFirst, kind, n, false);
      bench::registerColdCase(base + "/vtkStaticCellLocator", true, probePeer, probePeerFirst, kind,
                              n, true);
      bench::registerColdCase(base + "/vtkStaticCellLocator_build", false, buildPeer,
                              buildPeerFirst, kind, n, false);
      bench::registerColdCase(base + "/vtkStaticCellLocator_build_parallel", true, buildPeer,
                              buildPeerFirst, kind, n, true);
      bench::registerCase(base + "/vtkStaticCellLocator_kept_1thread", false, probeKeptPeer, kind,
                          n, false);
      bench::registerCase(base + "/vtkStaticCellLocator_kept", true, probeKeptPeer, kind, n, true);
#endif
      bench::addRatioPerItem("probe " + label + " serial / locator 1 thread",
                             base + "/gridlux_serial", base + "/vtkStaticCellLocator_1thread");
      bench::addRatioPerItem("probe " + label + " parallel / locator", base + "/gridlux_parallel",
                             base + "/vtkStaticCellLocator");
      bench::addRatioPerItem("probe " + label + " serial bbox / locator 1 thread",
                             base + "/gridlux_serial/bbox", base + "/vtkStaticCellLocator_1thread");
      bench::addRatioPerItem("probe " + label + " parallel bbox / locator",
                             base + "/gridlux_parallel/bbox", base + "/vtkStaticCellLocator");
      bench::addRatio("probe build " + label + " / locator build", base + "/gridlux_build",
                      base + "/vtkStaticCellLocator_build");
      bench::addRatio("probe build " + label + " / locator build all threads",
                      base + "/gridlux_build_parallel",
                      base + "/vtkStaticCellLocator_build_parallel");
      bench::addRatioMemory("probe " + label + " serial / locator 1 thread",
                            base + "/gridlux_serial", base + "/vtkStaticCellLocator_1thread");
      bench::addRatioMemory("probe " + label + " parallel / locator", base + "/gridlux_parallel",
                            base + "/vtkStaticCellLocator");
      bench::addRatioMemory("probe build " + label + " / locator build", base + "/gridlux_build",
                            base + "/vtkStaticCellLocator_build");
      bench::addRatioMemory("probe build " + label + " / locator build all threads",
                            base + "/gridlux_build_parallel",
                            base + "/vtkStaticCellLocator_build_parallel");
      bench::addRatioPerItem("probe kept " + label + " serial / locator 1 thread",
                             base + "/gridlux_kept_serial",
                             base + "/vtkStaticCellLocator_kept_1thread");
      bench::addRatioPerItem("probe kept " + label + " parallel / locator",
                             base + "/gridlux_kept_parallel", base + "/vtkStaticCellLocator_kept");
    }
  }
  return 0;
}();

}  // namespace
