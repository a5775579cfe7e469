// Parallel-loop wrapper: every index once, serial and parallel results equal, serial switch.
#include <gtest/gtest.h>
#include <tbb/blocked_range.h>
#include <tbb/partitioner.h>

#include <atomic>
#include <numeric>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/KxParallel.h"

namespace test_kx_parallel {

namespace {

struct SumBody {
  const std::vector<long>* values;
  long sum = 0;
  int calls = 0;
  SumBody(const std::vector<long>& v) : values(&v) {}
  SumBody(SumBody& other, tbb::split) : values(other.values) {}
  void operator()(const tbb::blocked_range<std::size_t>& r) {
    ++calls;
    for (std::size_t i = r.begin(); i != r.end(); ++i) sum += (*values)[i];
  }
  void join(const SumBody& other) { sum += other.sum; }
};

TEST(KxParallel, ForVisitsEveryIndexOnceAndReduceMatchesSerial) {
  std::vector<long> values(10000);
  std::iota(values.begin(), values.end(), -300);
  const long expected = std::accumulate(values.begin(), values.end(), 0L);

  for (bool serial : {false, true}) {
    SCOPED_TRACE(serial);
    KxParallel::setForceSerial(serial);
    EXPECT_EQ(KxParallel::isSerial(), serial);

    std::vector<std::atomic<int>> hits(values.size());
    tbb::affinity_partitioner partitioner;
    std::atomic<int> chunks{0};
    for (int run = 0; run < 2; ++run) {  // the partitioner is reused across runs
      KxParallel::parallelFor(
          tbb::blocked_range<std::size_t>(0, values.size(), 1),
          [&](const tbb::blocked_range<std::size_t>& r) {
            ++chunks;
            for (std::size_t i = r.begin(); i != r.end(); ++i) ++hits[i];
          },
          partitioner);
    }
    for (const auto& h : hits) ASSERT_EQ(h.load(), 2);
    if (serial) {
      EXPECT_EQ(chunks.load(), 2);
    }

    SumBody body(values);
    tbb::affinity_partitioner reducePartitioner;
    KxParallel::parallelReduce(tbb::blocked_range<std::size_t>(0, values.size(), 16), body,
                               reducePartitioner);
    EXPECT_EQ(body.sum, expected);
    if (serial) {
      EXPECT_EQ(body.calls, 1);
    }
  }
  KxParallel::clearForceSerial();
}

TEST(KxParallel, ExceptionsReachTheCaller) {
  tbb::affinity_partitioner partitioner;
  EXPECT_THROW(KxParallel::parallelFor(
                   tbb::blocked_range<std::size_t>(0, 100, 1),
                   [](const tbb::blocked_range<std::size_t>& r) {
                     if (r.begin() <= 50 && 50 < r.end()) throw std::runtime_error("cell 50");
                   },
                   partitioner),
               std::runtime_error);
}

// forEachIndex visits every index once with the walk's position, (i, j, k) counted on also from
// chunks that start inside a row, and rethrows the exception of the lowest failing index.
TEST(KxParallel, ForEachIndexWalksEveryIndexAndRethrowsTheLowestFailure) {
  const std::size_t ni = 7, nj = 5, nk = 40, n = ni * nj * nk;
  for (bool serial : {true, false}) {
    SCOPED_TRACE(serial ? "serial" : "parallel");
    KxParallel::setForceSerial(serial);
    std::vector<std::atomic<int>> hits(n);
    std::atomic<int> misplaced{0};
    KxParallel::forEachIndex(n, KxParallel::IjkWalk{ni, nj},
                             [&](std::size_t index, const KxParallel::IjkWalk::At& at) {
                               ++hits[index];
                               if (at.i + ni * (at.j + nj * at.k) != index) ++misplaced;
                             });
    for (const auto& h : hits) ASSERT_EQ(h.load(), 1);
    EXPECT_EQ(misplaced.load(), 0);
    try {
      KxParallel::forEachIndex(n, KxParallel::IndexWalk(), [](std::size_t index, std::size_t at) {
        if (index != at) throw std::logic_error("walk");
        if (index == 700 || index == n - 3) throw std::out_of_range(std::to_string(index));
      });
      ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "700");
    }
  }
  KxParallel::clearForceSerial();
}

}  // namespace

}  // namespace test_kx_parallel

namespace test_kx_parallel {

// A run below the bound of parallel runs keeps its loops on the calling thread while its scope
// lives (scopes nest; a run at the bound follows the switch as before), and a range of a single
// grain is never handed to the arena: the body runs once on the calling thread, for a loop and
// for a reduction.
TEST(KxParallel, SmallRunsAndSingleGrainRangesStayOnTheCallingThread) {
  const bool outside = KxParallel::isSerial();
  const std::size_t bound = KxParallel::getMinParallelItems();
  KxParallel::setMinParallelItems(KxParallel::kMinParallelItems);
  {
    const KxParallel::SizeScope large(KxParallel::kMinParallelItems);
    EXPECT_EQ(KxParallel::isSerial(), outside);
    {
      const KxParallel::SizeScope small(KxParallel::kMinParallelItems - 1);
      EXPECT_TRUE(KxParallel::isSerial());
    }
    EXPECT_EQ(KxParallel::isSerial(), outside);
  }
  KxParallel::setMinParallelItems(10);
  {
    const KxParallel::SizeScope small(9);
    EXPECT_TRUE(KxParallel::isSerial());
  }
  KxParallel::setMinParallelItems(bound);
  EXPECT_EQ(KxParallel::isSerial(), outside);

  const std::thread::id caller = std::this_thread::get_id();
  std::vector<long> values(100);
  std::iota(values.begin(), values.end(), 1L);
  const tbb::blocked_range<std::size_t> oneGrain(0, values.size(), values.size());
  int calls = 0;
  tbb::auto_partitioner partitioner;
  KxParallel::parallelFor(
      oneGrain,
      [&](const tbb::blocked_range<std::size_t>& r) {
        ++calls;
        EXPECT_EQ(std::this_thread::get_id(), caller);
        EXPECT_EQ(r.size(), values.size());
      },
      partitioner);
  EXPECT_EQ(calls, 1);
  SumBody body(values);
  KxParallel::parallelReduce(oneGrain, body, partitioner);
  EXPECT_EQ(body.calls, 1);
  EXPECT_EQ(body.sum, 5050);
}

}  // namespace test_kx_parallel
