// What the driver prints after the run besides Google Benchmark's own table: the threads every
// case kept busy, and pairs of cases whose time ratio it prints.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "BenchMemory.h"

namespace bench {

/// A Gridlux benchmark and the peer benchmark it is compared with (full benchmark names).
struct Ratio {
  std::string label;
  std::string ours;
  std::string peer;
  // Compare the times per item (the "items" counter of each benchmark) rather than per run.
  bool perItem = false;
};

/// Registers a comparison; printed only when both benchmarks ran.
void addRatio(const std::string& label, const std::string& ours, const std::string& peer);
/// The same comparison on the time per item of each benchmark.
void addRatioPerItem(const std::string& label, const std::string& ours, const std::string& peer);

/// Marks a registered case as parallel (registerCase does it).
void addParallelCase(const std::string& name);

/// Registers a case timed in wall time, with the CPU time of the whole process beside it, so
/// that their quotient is the number of threads the case kept busy. A parallel case is one meant
/// to use every core the process may run on: the driver warns when it kept fewer than half busy.
/// Every run of the case (fn(state, args...)) also reports its peak resident memory above the
/// resident memory before it, "peak RSS MB" (BenchMemory.h), where the system tells it.
template <typename Fn, typename... Args>
void registerCase(const std::string& name, bool parallel, Fn fn, Args... args) {
  benchmark::RegisterBenchmark(name.c_str(),
                               [=](benchmark::State& state) {
                                 const PeakResident resident;
                                 fn(state, args...);
                                 const double mb = resident.megabytes();
                                 if (mb >= 0) state.counters["peak RSS MB"] = mb;
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MeasureProcessCPUTime();
  if (parallel) addParallelCase(name);
}

}  // namespace bench
