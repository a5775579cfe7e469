// Runs of a new extractor timed one by one: the first run of a case in the process beside the
// median of its runs.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace bench {

/// The first run's time (seconds) of every key timed by timeNewRuns in this process.
inline std::map<std::string, double>& firstRunTimes() {
  static std::map<std::string, double> times;
  return times;
}

/// Every iteration of state calls run() (a new extractor and its extraction, say), which returns
/// what it made; that result is destroyed with the timing paused. Sets the counters "first ms",
/// the first run of key in this process, and "median ms", the median of this call's timed runs.
/// The first run is made once, with the timing paused, before the first timed run of the case's
/// first call (Google Benchmark calls a case several times and may keep a call of one iteration),
/// so the case's time is that of the runs after it. The module is started before any case
/// (BenchMain.cpp) and the case's mesh is built before its first run, so that run times the
/// extractor's first extraction of a mesh the process holds.
template <typename Run>
void timeNewRuns(benchmark::State& state, const std::string& key, Run run) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> times;
  for (auto _ : state) {
    if (firstRunTimes().count(key) == 0) {
      state.PauseTiming();
      const Clock::time_point start = Clock::now();
      auto made = run();
      firstRunTimes().emplace(key, std::chrono::duration<double>(Clock::now() - start).count());
      made.reset();
      state.ResumeTiming();
    }
    const Clock::time_point start = Clock::now();
    auto made = run();
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    state.PauseTiming();
    made.reset();
    state.ResumeTiming();
  }
  if (times.empty()) return;
  std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
  state.counters["first ms"] = firstRunTimes()[key] * 1e3;
  state.counters["median ms"] = times[times.size() / 2] * 1e3;
}

}  // namespace bench
