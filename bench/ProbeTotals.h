// The summary the probe benchmarks compare with the peer's: found points and the sum of f.
#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdio>

namespace bench {

// f is positive inside the cube: a non-zero value is a found point.
struct ProbeTotals {
  std::size_t found = 0;
  double sum = 0.0;
  void add(double value) {
    if (value != 0.0) ++found;
    sum += value;
  }
};

// Whether both sides found the same number of points with sums of f within 1e-8 relative; if not,
// skips the case with both summaries.
inline bool agreeWithPeer(benchmark::State& state, const ProbeTotals& ours,
                          const ProbeTotals& theirs) {
  if (ours.found == theirs.found &&
      std::fabs(ours.sum - theirs.sum) <= 1e-8 * std::fabs(theirs.sum))
    return true;
  char text[160];
  std::snprintf(text, sizeof text, "found %zu, sum %.12g; the peer %zu, %.12g", ours.found,
                ours.sum, theirs.found, theirs.sum);
  state.SkipWithError(text);
  return false;
}

}  // namespace bench
