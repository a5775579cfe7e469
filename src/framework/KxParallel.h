// Thin wrapper over TBB for the library's parallel loops: runs them in the module's task arena,
// or serially when forced (GRIDLUX_SERIAL set to a non-zero value, or setForceSerial, for
// debugging and for checking that serial and parallel runs agree).
#pragma once

#include <cstddef>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>
#include <tbb/partitioner.h>

#include "framework/KxTaskArena.h"

class KxParallel {
 public:
  // True when loops run serially: forced by setForceSerial(true), else by GRIDLUX_SERIAL.
  static bool isSerial();
  // Overrides the environment; call from the application's thread between extractions.
  static void setForceSerial(bool serial);
  // Returns to the environment's choice.
  static void clearForceSerial();

  // While a scope made with serial true lives, isSerial answers true on its thread, so that the
  // loops an extractor asked to run serially start there (directly or through shared objects it
  // builds) run on that thread; other threads are not affected. Scopes nest.
  class SerialScope {
   public:
    explicit SerialScope(bool serial);
    ~SerialScope();
    SerialScope(const SerialScope&) = delete;
    SerialScope& operator=(const SerialScope&) = delete;

   private:
    bool m_serial;
  };

  // tbb::parallel_for(range, body, partitioner) in the module's arena. Serially, body runs once
  // on the whole range. The partitioner belongs to the caller (an extractor keeps its own
  // affinity partitioner so that repeated runs reuse the thread placement).
  template <typename Range, typename Body, typename Partitioner>
  static void parallelFor(const Range& range, const Body& body, Partitioner& partitioner) {
    if (isSerial()) {
      body(range);
      return;
    }
    KxTaskArena::execute([&] { tbb::parallel_for(range, body, partitioner); });
  }

  // tbb::parallel_reduce(range, body, partitioner) in the module's arena; body is a splitting
  // body with join. Serially, body runs once on the whole range and nothing is split or joined.
  template <typename Range, typename Body, typename Partitioner>
  static void parallelReduce(const Range& range, Body& body, Partitioner& partitioner) {
    if (isSerial()) {
      body(range);
      return;
    }
    KxTaskArena::execute([&] { tbb::parallel_reduce(range, body, partitioner); });
  }

  // body(first, end) over [0, n): in one call unless parallel and n is above grain, else over
  // chunks of at least grain items on the module's arena.
  template <typename Body>
  static void forRanges(std::size_t n, std::size_t grain, bool parallel, const Body& body) {
    if (!parallel || n <= grain) {
      body(std::size_t{0}, n);
      return;
    }
    tbb::auto_partitioner partitioner;
    parallelFor(
        tbb::blocked_range<std::size_t>(0, n, grain),
        [&body](const tbb::blocked_range<std::size_t>& r) { body(r.begin(), r.end()); },
        partitioner);
  }
};
