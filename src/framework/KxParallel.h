// Thin wrapper over TBB for the library's parallel loops: runs them in the module's task arena,
// or serially when forced (GRIDLUX_SERIAL set to a non-zero value, or setForceSerial, for
// debugging and for checking that serial and parallel runs agree).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>
#include <tbb/parallel_reduce.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include "framework/KxTaskArena.h"
#include "framework/KxTriplet.h"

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

  // Items (cells of a volume run) below which a run's loops cost more on the arena (waking its
  // threads, splitting, joining, each thread's first touch of its storage) than on the calling
  // thread: a run over fewer stays on it.
  static constexpr std::size_t kMinParallelItems = 32768;
  // The bound in force: kMinParallelItems unless set (tests lower it to run the parallel paths
  // of small meshes); set from the application's thread between extractions.
  static std::size_t getMinParallelItems();
  static void setMinParallelItems(std::size_t numItems);
  // A serial scope (see SerialScope) while a run over numItems items is below the bound.
  class SizeScope {
   public:
    explicit SizeScope(std::size_t numItems) : m_scope(numItems < getMinParallelItems()) {}

   private:
    SerialScope m_scope;
  };

  // tbb::parallel_for(range, body, partitioner) in the module's arena. Serially, and for a range
  // too small to split (one grain), body runs once on the whole range. The partitioner belongs
  // to the caller (an extractor keeps its own affinity partitioner so that repeated runs reuse
  // the thread placement).
  template <typename Range, typename Body, typename Partitioner>
  static void parallelFor(const Range& range, const Body& body, Partitioner& partitioner) {
    if (isSerial() || !range.is_divisible()) {
      body(range);
      return;
    }
    KxTaskArena::execute([&] { tbb::parallel_for(range, body, partitioner); });
  }

  // tbb::parallel_reduce(range, body, partitioner) in the module's arena; body is a splitting
  // body with join. Serially, and for a range too small to split, body runs once on the whole
  // range and nothing is split or joined.
  template <typename Range, typename Body, typename Partitioner>
  static void parallelReduce(const Range& range, Body& body, Partitioner& partitioner) {
    if (isSerial() || !range.is_divisible()) {
      body(range);
      return;
    }
    KxTaskArena::execute([&] { tbb::parallel_reduce(range, body, partitioner); });
  }

  // Positions of forEachIndex: the index itself.
  struct IndexWalk {
    std::size_t start(std::size_t index) const { return index; }
    void next(std::size_t& at) const { ++at; }
    std::size_t id(std::size_t at) const { return at; }
  };

  // Positions of forEachIndex: cell (i, j, k) of an ni x nj grid at index i + ni (j + nj k),
  // i fastest; one division per chunk, then counted on.
  struct IjkWalk {
    struct At {
      std::size_t i, j, k;
    };
    std::size_t ni, nj;
    At start(std::size_t index) const {
      const std::size_t rest = index / ni;
      return At{index % ni, rest % nj, rest / nj};
    }
    void next(At& at) const {
      if (++at.i < ni) return;
      at.i = 0;
      if (++at.j < nj) return;
      at.j = 0;
      ++at.k;
    }
    KxTriplet id(const At& at) const { return KxTriplet(at.i, at.j, at.k); }
  };

  // Runs body(index, at) for every index of [0, n), at the position walk gives the index:
  // walk.start(first) at the first index of each chunk, then walk.next(at) from one index to the
  // next. On the module's arena unless loops are serial (then on the calling thread, in index
  // order). When bodies throw, the exception of the lowest index is rethrown after the loop, as a
  // serial loop would throw it; indices past a known failure may be skipped.
  template <typename Walk, typename Body>
  static void forEachIndex(std::size_t n, const Walk& walk, const Body& body) {
    constexpr std::size_t grain = 512;
    if (n == 0) return;
    if (n <= grain || isSerial()) {
      auto at = walk.start(0);
      for (std::size_t index = 0; index < n; ++index, walk.next(at)) body(index, at);
      return;
    }
    std::atomic<std::size_t> firstFailed{SIZE_MAX};
    std::exception_ptr failure;
    std::mutex failureLock;
    // Isolated: a thread waiting for the loop takes no outer task, which could ask for a lock the
    // caller holds (a cell octree's build runs under the tree's lock).
    KxTaskArena::execute([&] {
      tbb::this_task_arena::isolate([&] {
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n, grain),
                          [&](const tbb::blocked_range<std::size_t>& range) {
                            auto at = walk.start(range.begin());
                            for (std::size_t index = range.begin(); index != range.end();
                                 ++index, walk.next(at)) {
                              if (index > firstFailed.load(std::memory_order_relaxed)) return;
                              try {
                                body(index, at);
                              } catch (...) {
                                std::lock_guard<std::mutex> guard(failureLock);
                                if (index < firstFailed.load(std::memory_order_relaxed)) {
                                  firstFailed.store(index, std::memory_order_relaxed);
                                  failure = std::current_exception();
                                }
                                return;
                              }
                            }
                          });
      });
    });
    if (failure) std::rethrow_exception(failure);
  }

  // f0() and f1(): at once on two threads of the module's arena, or one after the other when
  // loops are serial. When both throw, f0's exception is rethrown, as the serial order throws it.
  template <typename F0, typename F1>
  static void invokeBoth(const F0& f0, const F1& f1) {
    if (isSerial()) {
      f0();
      f1();
      return;
    }
    std::exception_ptr failures[2];
    const auto guarded = [](const auto& f, std::exception_ptr& failure) {
      try {
        f();
      } catch (...) {
        failure = std::current_exception();
      }
    };
    // Isolated, as forEachIndex: the caller may hold a lock.
    KxTaskArena::execute([&] {
      tbb::this_task_arena::isolate([&] {
        tbb::parallel_invoke([&] { guarded(f0, failures[0]); }, [&] { guarded(f1, failures[1]); });
      });
    });
    for (const std::exception_ptr& failure : failures) {
      if (failure) std::rethrow_exception(failure);
    }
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
