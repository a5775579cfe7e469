// Runs the batches of a walk on the module's threads or in order on the calling thread.
#pragma once

#include <tbb/blocked_range.h>
#include <tbb/partitioner.h>

#include <cstddef>
#include <exception>
#include <vector>

#include "framework/KxParallel.h"

// Batches of a parallel walk: enough for the module's threads to balance uneven ones.
constexpr std::size_t kBatchesPerWalk = 64;
// Jobs of fewer cells run serially: splitting them costs more than it gains.
constexpr std::size_t kMinParallelCells = 4096;

// body(b) for b = 0 .. n - 1. Serial (not parallel, one batch, or forced serial): in order on
// the calling thread, the first exception leaving at once. Parallel: every batch runs, each
// stopping at its own first exception; afterwards the exception of the lowest failing batch is
// rethrown, the one a serial run meets first when batches keep the walk's order.
template <typename Body>
void kxRunBatches(std::size_t n, bool parallel, const Body& body) {
  if (!parallel || n < 2 || KxParallel::isSerial()) {
    for (std::size_t b = 0; b < n; ++b) body(b);
    return;
  }
  std::vector<std::exception_ptr> errors(n);
  tbb::simple_partitioner partitioner;
  KxParallel::parallelFor(
      tbb::blocked_range<std::size_t>(0, n, 1),
      [&](const tbb::blocked_range<std::size_t>& range) {
        for (std::size_t b = range.begin(); b != range.end(); ++b) {
          try {
            body(b);
          } catch (...) {
            errors[b] = std::current_exception();
          }
        }
      },
      partitioner);
  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
}

// Splits [0, n) into at most `parts` contiguous ranges of near-equal size, in order; returns
// the ends (the first range starts at 0).
inline std::vector<std::size_t> kxSplitRange(std::size_t n, std::size_t parts) {
  if (parts == 0) parts = 1;
  if (parts > n) parts = n == 0 ? 1 : n;
  std::vector<std::size_t> ends(parts);
  for (std::size_t p = 0; p < parts; ++p)
    ends[p] = n / parts * (p + 1) + n % parts * (p + 1) / parts;
  return ends;
}

// walk(begin, end, out) over slabs of [0, n), kBatchesPerWalk of them when parallel, one
// otherwise, each into an Out of its own; returns the slabs' outputs in order (kxRunBatches'
// exception rule).
template <typename Out, typename Walk>
std::vector<Out> kxWalkSlabs(std::size_t n, bool parallel, const Walk& walk) {
  const std::vector<std::size_t> ends = kxSplitRange(n, parallel ? kBatchesPerWalk : 1);
  std::vector<Out> slabs(ends.size());
  kxRunBatches(ends.size(), parallel,
               [&](std::size_t b) { walk(b == 0 ? 0 : ends[b - 1], ends[b], slabs[b]); });
  return slabs;
}
