// What the driver prints after the run besides Google Benchmark's own table: the threads every
// case kept busy, and pairs of cases whose time ratio (or first runs' peak memory) it prints.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "BenchMemory.h"

namespace bench {

/// A Gridlux benchmark and the peer benchmark it is compared with (full benchmark names): the
/// fastest of peers among those that ran.
struct Ratio {
  std::string label;
  std::string ours;
  std::vector<std::string> peers;
  // Compare the times per item (the "items" counter of each benchmark) rather than per run.
  bool perItem = false;
  // Compare the peaks of the first runs (cold cases) rather than times.
  bool memory = false;
};

/// Registers a comparison; printed only when both benchmarks ran.
void addRatio(const std::string& label, const std::string& ours, const std::string& peer);
/// A comparison with the fastest of several peer benchmarks (the peer's fastest filter for the job
/// on the same number of threads), chosen among those that ran.
void addRatioFastest(const std::string& label, const std::string& ours,
                     const std::vector<std::string>& peers);
/// The same comparison on the time per item of each benchmark.
void addRatioPerItem(const std::string& label, const std::string& ours, const std::string& peer);
/// The same comparison on the peaks of each side's first run (cases of registerColdCase).
void addRatioMemory(const std::string& label, const std::string& ours, const std::string& peer);

/// Marks a registered case as parallel (registerCase does it).
void addParallelCase(const std::string& name);

/// Registers a benchmark of body(state) with the options of every case.
template <typename Body>
void registerBody(const std::string& name, bool parallel, Body body) {
  benchmark::RegisterBenchmark(name.c_str(), body)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MeasureProcessCPUTime();
  if (parallel) addParallelCase(name);
}

/// Registers a case timed in wall time, with the CPU time of the whole process beside it, so
/// that their quotient is the number of threads the case kept busy. A parallel case is one meant
/// to use every core the process may run on: the driver warns when it kept fewer than half busy.
/// Every run of the case (fn(state, args...)) also reports its peak resident memory above the
/// resident memory before it, "peak RSS MB" (BenchMemory.h), where the system tells it.
template <typename Fn, typename... Args>
void registerCase(const std::string& name, bool parallel, Fn fn, Args... args) {
  registerBody(name, parallel, [=](benchmark::State& state) {
    const PeakResident resident;
    fn(state, args...);
    const double mb = resident.megabytes();
    if (mb >= 0) state.counters["peak RSS MB"] = mb;
  });
}

/// A cold case (a new extractor, locator or tracer per run), timed as registerCase does; its
/// "peak RSS MB" and "peak MB" are those of its first run in a process of its own
/// (measureFirstRun), set up by setup(args...) and run once. The process running every case
/// measures neither: its heap, pages and the library's kept arrays carry over from earlier runs.
template <typename Fn, typename Setup, typename... Args>
void registerColdCase(const std::string& name, bool parallel, Fn fn, Setup setup, Args... args) {
  addFirstRun(name, [=] { return setup(args...); });
  registerBody(name, parallel, [=](benchmark::State& state) {
    fn(state, args...);
    if (state.error_occurred()) return;
    const FirstRun first = measureFirstRun(name);
    if (first.residentMb >= 0) state.counters["peak RSS MB"] = first.residentMb;
    if (first.heapMb >= 0) state.counters["peak MB"] = first.heapMb;
  });
}

}  // namespace bench
