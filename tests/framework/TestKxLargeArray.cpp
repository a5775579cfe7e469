#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

#include "framework/KxLargeArray.h"

namespace test_kx_large_array {

namespace {

// Counts the live objects of its type.
struct Counted {
  static int s_live;
  std::size_t value = 7;
  Counted() { ++s_live; }
  Counted(const Counted& other) : value(other.value) { ++s_live; }
  ~Counted() { --s_live; }
};
int Counted::s_live = 0;

// Small and large arrays (below and above the huge-page threshold): every element is constructed
// once and destroyed with the array, large blocks are 2 MiB-aligned, and the whole block is
// writable.
TEST(KxLargeArray, ConstructsAndDestroysEveryElementOfSmallAndLargeArrays) {
  const std::size_t large = kxLargeArrayThreshold / sizeof(Counted) + 3;
  for (std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(1000), large}) {
    SCOPED_TRACE(n);
    {
      KxLargeArray<Counted> array = kxMakeLargeArray<Counted>(n);
      EXPECT_EQ(Counted::s_live, static_cast<int>(n));
      for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(array[i].value, 7u) << i;
      if (n == large) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(array.get()) % (std::size_t(2) << 20), 0u);
      }
      for (std::size_t i = 0; i < n; ++i) array[i].value = i;
      KxLargeArray<Counted> moved = std::move(array);
      EXPECT_EQ(Counted::s_live, static_cast<int>(n));
      if (n > 0) {
        EXPECT_EQ(moved[n - 1].value, n - 1);
      }
    }
    EXPECT_EQ(Counted::s_live, 0);
  }
}

// A vector on the allocator keeps its elements across growth from small into large blocks.
TEST(KxLargeArray, VectorOnTheAllocatorGrowsPastTheThreshold) {
  std::vector<std::uint64_t, KxLargeAllocator<std::uint64_t>> values;
  const std::size_t n = 2 * kxLargeArrayThreshold / sizeof(std::uint64_t);
  for (std::size_t i = 0; i < n; ++i) values.push_back(i * 3);
  for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(values[i], i * 3) << i;
  values.assign(10, 5);
  EXPECT_EQ(values.size(), 10u);
  EXPECT_EQ(values[9], 5u);
}

// The uninitialising allocator still constructs class elements and copies given values; a
// large vector on it, advised or not, keeps every element across growth and shrinking.
TEST(KxLargeArray, UninitVectorConstructsClassesAndKeepsValues) {
  {
    KxLargeUninitVector<Counted> counted;
    counted.resize(1000);
    EXPECT_EQ(Counted::s_live, 1000);
    for (const Counted& c : counted) ASSERT_EQ(c.value, 7u);
  }
  EXPECT_EQ(Counted::s_live, 0);

  KxLargeUninitVector<std::uint64_t> values;
  const std::size_t n = 2 * kxLargeArrayThreshold / sizeof(std::uint64_t) + 5;
  values.resize(n);
  kxAdviseHugePages(values.data(), n * sizeof(std::uint64_t));
  kxAdviseHugePages(values.data() + 1, 100);
  kxAdviseHugePages(nullptr, n);
  for (std::size_t i = 0; i < n; ++i) values[i] = i * 3;
  values.resize(2 * n, 11);
  for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(values[i], i * 3) << i;
  for (std::size_t i = n; i < 2 * n; ++i) ASSERT_EQ(values[i], 11u) << i;
  values.resize(3);
  values.push_back(4);
  EXPECT_EQ(values, (KxLargeUninitVector<std::uint64_t>{0, 3, 6, 4}));
}

#if defined(__linux__) && defined(MADV_HUGEPAGE)
// Released mappings are reused whole or from the front of a larger kept block, joined again when
// released, and never kept beyond the bound, the oldest unmapped first.
TEST(KxLargeArray, ReleasedMappingsAreReusedWithinTheBound) {
  constexpr std::size_t mib = std::size_t(1) << 20;
  KxMappedCache& cache = KxMappedCache::instance();
  if (cache.getBound() < 64 * mib) GTEST_SKIP() << "GRIDLUX_MAPPED_CACHE_MB keeps less than 64 MiB";
  cache.clear();
  ASSERT_EQ(cache.getKeptBytes(), 0u);

  KxLargeArray<unsigned char> a = kxMakeMappedArray<unsigned char>(7 * mib);
  unsigned char* const block = a.get();
  std::fill_n(block, 7 * mib, static_cast<unsigned char>(3));
  a.reset();
  EXPECT_EQ(cache.getKeptBytes(), 8 * mib);
  KxLargeArray<char> big;
  {
    // A 2 MiB array from the front; a vector on the mapped allocator gets the next 4 MiB.
    KxLargeArray<std::uint32_t> front = kxMakeMappedArray<std::uint32_t>(mib / 4);
    EXPECT_EQ(static_cast<void*>(front.get()), static_cast<void*>(block));
    EXPECT_EQ(cache.getKeptBytes(), 6 * mib);
    std::vector<std::uint64_t, KxMappedAllocator<std::uint64_t>> values(3 * mib / 8, 9);
    EXPECT_EQ(static_cast<void*>(values.data()), static_cast<void*>(block + 2 * mib));
    EXPECT_EQ(cache.getKeptBytes(), 2 * mib);
    for (std::size_t i = 0; i < values.size(); ++i) ASSERT_EQ(values[i], 9u) << i;
    // Larger than any kept block: a new mapping.
    big = kxMakeMappedArray<char>(3 * mib);
    EXPECT_TRUE(big.get() < reinterpret_cast<char*>(block) ||
                big.get() >= reinterpret_cast<char*>(block) + 8 * mib);
  }
  // Every piece released: the 8 MiB block whole again.
  EXPECT_EQ(cache.getKeptBytes(), 8 * mib);
  KxLargeArray<char> whole = kxMakeMappedArray<char>(8 * mib);
  EXPECT_EQ(static_cast<void*>(whole.get()), static_cast<void*>(block));
  whole.reset();
  big.reset();
  EXPECT_EQ(cache.getKeptBytes(), 12 * mib);

  // Released beyond the bound: at most the bound kept, and a kept block serves the next
  // array of the same size.
  const std::size_t third = cache.getBound() / 3 + mib;
  const std::size_t rounded = (third + 2 * mib - 1) / (2 * mib) * (2 * mib);
  std::vector<KxLargeArray<char>> arrays;
  for (int k = 0; k < 4; ++k) arrays.push_back(kxMakeMappedArray<char>(third));
  for (KxLargeArray<char>& array : arrays) array.reset();
  const std::size_t kept = cache.getKeptBytes();
  EXPECT_LE(kept, cache.getBound());
  EXPECT_GE(kept, rounded);
  KxLargeArray<char> again = kxMakeMappedArray<char>(third);
  EXPECT_EQ(cache.getKeptBytes(), kept - rounded);
  again.reset();
  EXPECT_EQ(cache.getKeptBytes(), kept);
  // Larger than the bound: never kept.
  KxLargeArray<char> huge = kxMakeMappedArray<char>(cache.getBound() + 1);
  huge.reset();
  EXPECT_EQ(cache.getKeptBytes(), kept);
  cache.clear();
  EXPECT_EQ(cache.getKeptBytes(), 0u);
}

// Kept blocks that no single one holds an array but add up to it are moved into one 2 MiB-aligned
// range with the pages they hold, so the array finds the bytes written before (a new mapping would
// read zero); also when a kept block spans two kernel mappings (half of it advised otherwise),
// which moves 2 MiB at a time. Released, the range is kept whole and serves the next such array.
TEST(KxLargeArray, KeptBlocksAddingUpToAnArrayAreMovedIntoOneRange) {
  constexpr std::size_t mib = std::size_t(1) << 20;
  KxMappedCache& cache = KxMappedCache::instance();
  if (cache.getBound() < 64 * mib) GTEST_SKIP() << "GRIDLUX_MAPPED_CACHE_MB keeps less than 64 MiB";
  for (const bool twoMappings : {false, true}) {
    SCOPED_TRACE(twoMappings);
    cache.clear();
    // Pieces of 8, 4 and 2 MiB filled with 1, 2 and 3, held apart by arrays that stay.
    const std::size_t sizes[] = {8 * mib, 4 * mib, 2 * mib};
    std::vector<KxLargeArray<unsigned char>> pieces, apart;
    for (std::size_t k = 0; k < 3; ++k) {
      pieces.push_back(kxMakeMappedArray<unsigned char>(sizes[k]));
      std::fill_n(pieces[k].get(), sizes[k], static_cast<unsigned char>(k + 1));
      apart.push_back(kxMakeMappedArray<unsigned char>(2 * mib));
    }
    if (twoMappings) madvise(pieces[0].get() + 4 * mib, 4 * mib, MADV_NOHUGEPAGE);
    for (std::size_t k = 0; k < 3; ++k) {
      for (std::size_t l = 0; l < 3; ++l) {
        ASSERT_TRUE(k == l || pieces[k].get() + sizes[k] != pieces[l].get()) << "adjacent pieces";
      }
    }
    for (KxLargeArray<unsigned char>& piece : pieces) piece.reset();
    ASSERT_EQ(cache.getKeptBytes(), 14 * mib);

    KxLargeArray<unsigned char> whole = kxMakeMappedArray<unsigned char>(12 * mib);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(whole.get()) % (2 * mib), 0u);
    EXPECT_EQ(cache.getKeptBytes(), 2 * mib);
    // Largest first: the 8 MiB piece, then the 4 MiB one.
    std::size_t counts[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < 12 * mib; ++i) ++counts[std::min<unsigned>(whole[i], 3)];
    EXPECT_EQ(counts[0], 0u);
    EXPECT_EQ(counts[1], 8 * mib);
    EXPECT_EQ(counts[2], 4 * mib);
    EXPECT_EQ(whole[0], 1);
    EXPECT_EQ(whole[12 * mib - 1], 2);
    std::fill_n(whole.get(), 12 * mib, static_cast<unsigned char>(9));
    unsigned char* const range = whole.get();
    whole.reset();
    EXPECT_EQ(cache.getKeptBytes(), 14 * mib);
    KxLargeArray<unsigned char> again = kxMakeMappedArray<unsigned char>(12 * mib);
    EXPECT_EQ(again.get(), range);
    EXPECT_EQ(again[6 * mib], 9);
    // More than is kept: a new mapping, the kept blocks left alone.
    KxLargeArray<unsigned char> more = kxMakeMappedArray<unsigned char>(4 * mib);
    EXPECT_EQ(cache.getKeptBytes(), 2 * mib);
    EXPECT_EQ(more[0], 0);
  }
  cache.clear();
}

// Arrays from kxPooledThreshold up to kxMappedArrayThreshold bytes take whole kxMediumUnit units
// carved one after another from a 2 MiB block of the huge-page mappings, whose rest the medium
// cache keeps (the large one keeps nothing of it): a released array serves the next one of the same
// size (so a new extractor finds its arrays resident), whether it came from kxMakeLargeArray or a
// vector on KxLargeAllocator; below, the heap serves.
TEST(KxLargeArray, MediumArraysAreReusedFromTheirOwnCache) {
  KxMappedCache& medium = KxMappedCache::medium();
  KxMappedCache& large = KxMappedCache::instance();
  if (medium.getBound() < 4 * kxMappedArrayThreshold) GTEST_SKIP() << "little kept";
  medium.clear();
  large.clear();
  const std::size_t bytes = kxPooledThreshold + 1000;
  const std::size_t unit = kxMediumUnit;
  const std::size_t units = (bytes + unit - 1) / unit * unit;
  const std::size_t chunk = 2 * kxMappedArrayThreshold;
  KxLargeArray<unsigned char> a = kxMakeLargeArray<unsigned char>(bytes);
  unsigned char* const block = a.get();
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % chunk, 0u);
  EXPECT_EQ(medium.getKeptBytes(), chunk - units);
  // The next array is the following units of the same block.
  KxLargeArray<unsigned char> b = kxMakeLargeArray<unsigned char>(bytes);
  EXPECT_EQ(b.get(), block + units);
  std::fill_n(block, bytes, static_cast<unsigned char>(5));
  std::fill_n(b.get(), bytes, static_cast<unsigned char>(6));
  a.reset();
  b.reset();
  EXPECT_EQ(medium.getKeptBytes(), chunk);
  EXPECT_EQ(large.getKeptBytes(), 0u);
  {
    std::vector<unsigned char, KxLargeAllocator<unsigned char>> values(bytes, 7);
    EXPECT_EQ(values.data(), block);
    EXPECT_EQ(medium.getKeptBytes(), chunk - units);
  }
  EXPECT_EQ(kxMakeLargeArray<unsigned char>(bytes).get(), block);
  KxLargeArray<unsigned char> small = kxMakeLargeArray<unsigned char>(kxPooledThreshold - 1);
  EXPECT_EQ(small.get_deleter().mapped, 0u);
  EXPECT_EQ(medium.getKeptBytes(), chunk);
  EXPECT_EQ(large.getKeptBytes(), 0u);
  medium.clear();
}
#endif

// Blocks of a pool asked for from several threads at once, below and past its heap part: each is
// 64-byte aligned, keeps what its thread wrote at both ends while the others wrote theirs, and
// lies apart from every other; release frees them all, and the pool serves again after it. The
// mappings go to the kept cache, a pool within its heap part maps nothing.
TEST(KxLargeArray, PoolBlocksFromSeveralThreadsAreAlignedAndApart) {
  constexpr std::size_t mib = std::size_t(1) << 20;
  KxMappedCache& cache = KxMappedCache::instance();
  cache.clear();
  for (const std::size_t heapBytes : {std::size_t(0), std::size_t(256) << 10, 64 * mib}) {
    SCOPED_TRACE(heapBytes);
    KxBlockPool pool(heapBytes);
    for (int round = 0; round < 2; ++round) {
      // Sizes from a byte to 9,000, and one block of its own (past a quarter of a chunk).
      constexpr int numThreads = 4;
      constexpr std::size_t numBlocks = 150;
      std::vector<std::vector<std::pair<unsigned char*, std::size_t>>> blocks(numThreads);
      std::vector<std::thread> threads;
      for (int t = 0; t < numThreads; ++t) {
        threads.emplace_back([&, t] {
          for (std::size_t b = 0; b < numBlocks; ++b) {
            const std::size_t bytes =
                b == 7 && t == 0 ? 3 * KxBlockPool::s_chunkBytes / 4 : 1 + (b * 997) % 9000;
            auto* p = static_cast<unsigned char*>(pool.allocate(bytes));
            p[0] = p[bytes - 1] = static_cast<unsigned char>(t + 1);
            blocks[static_cast<std::size_t>(t)].emplace_back(p, bytes);
          }
        });
      }
      for (std::thread& thread : threads) thread.join();
      std::vector<std::pair<unsigned char*, std::size_t>> all;
      for (int t = 0; t < numThreads; ++t) {
        for (const auto& [p, bytes] : blocks[static_cast<std::size_t>(t)]) {
          ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % KxBlockPool::s_alignment, 0u);
          ASSERT_EQ(p[0], t + 1);
          ASSERT_EQ(p[bytes - 1], t + 1);
          all.emplace_back(p, bytes);
        }
      }
      std::sort(all.begin(), all.end());
      for (std::size_t b = 1; b < all.size(); ++b) {
        ASSERT_LE(all[b - 1].first + all[b - 1].second, all[b].first) << b;
      }
      EXPECT_GE(pool.getHandedOut(), 3 * KxBlockPool::s_chunkBytes / 4 + numThreads * 500000);
      pool.release();
      EXPECT_EQ(pool.getHandedOut(), 0u);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
      if (heapBytes == 64 * mib) {
        EXPECT_EQ(cache.getKeptBytes(), 0u);
      } else if (cache.getBound() >= 64 * mib) {
        EXPECT_GE(cache.getKeptBytes(), 2 * mib);
      }
#endif
      cache.clear();
    }
  }
}

#if defined(__linux__) && defined(MADV_HUGEPAGE)
// A pool that expects a few small blocks maps no chunk for them: its huge page would stay mostly
// unused. The same blocks unannounced take one.
TEST(KxLargeArray, PoolTakesTheLastSmallBlocksFromTheHeap) {
  KxMappedCache& cache = KxMappedCache::instance();
  if (cache.getBound() < KxBlockPool::s_chunkBytes) GTEST_SKIP() << "no mapping kept";
  for (const std::size_t expected : {std::size_t(8), std::size_t(0)}) {
    SCOPED_TRACE(expected);
    cache.clear();
    {
      KxBlockPool pool(0, expected);
      for (int b = 0; b < 8; ++b) std::fill_n(static_cast<char*>(pool.allocate(1000)), 1000, 'x');
    }
    EXPECT_EQ(cache.getKeptBytes(), expected == 0 ? KxBlockPool::s_chunkBytes : 0u);
  }
  cache.clear();
}
#endif

// The unused end of a mapped array: 64-byte aligned, at least 64 bytes past the last element, up
// to the mapping's end; none for arrays on the heap. A pool given it (and a small range) hands out
// from them the blocks that fit, before the heap part or a chunk, never over the array's elements,
// and leaves them out of the kept mappings when released.
TEST(KxLargeArray, PoolServesSpareRangesFirstAndKeepsTheirOwnersIntact) {
  constexpr std::size_t mib = std::size_t(1) << 20;
  EXPECT_EQ(kxMappedTail(kxMakeMappedArray<std::uint32_t>(1000)).second, 0u);
  EXPECT_EQ(kxMappedTail(KxLargeArray<std::uint32_t>()).second, 0u);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  KxMappedCache& cache = KxMappedCache::instance();
  // Arrays leaving about half their mapping, less than 4 KiB of it and less than 128 bytes (no
  // tail).
  for (const std::size_t n : {3 * mib / 2 + 5, 2 * mib - 4096, 2 * mib - 100}) {
    SCOPED_TRACE(n);
    cache.clear();
    KxLargeArray<unsigned char> array = kxMakeMappedArray<unsigned char>(n);
    std::fill_n(array.get(), n, static_cast<unsigned char>(0xa5));
    const auto [tail, tailBytes] = kxMappedTail(array);
    unsigned char* const end = array.get() + 2 * mib;
    if (n > 2 * mib - 128) {
      EXPECT_EQ(tailBytes, 0u);
      continue;
    }
    auto* const first = static_cast<unsigned char*>(tail);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % KxBlockPool::s_alignment, 0u);
    EXPECT_GE(first, array.get() + n + 64);
    EXPECT_LT(first, array.get() + n + 128);
    EXPECT_EQ(first + tailBytes, end);
    // A small range of a heap block of its own, then the tail; the heap part (1 MiB) serves only
    // once neither holds the next block.
    constexpr std::size_t align = KxBlockPool::s_alignment, maxBytes = 3000;
    std::vector<unsigned char> own(8 * align);
    auto* const ownFirst = reinterpret_cast<unsigned char*>(
        (reinterpret_cast<std::uintptr_t>(own.data()) + align - 1) / align * align);
    {
      KxBlockPool pool(mib);
      pool.addSpare(ownFirst, 4 * align);
      pool.addSpare(tail, tailBytes);
      std::size_t inTail = 0, inOwn = 0;
      bool past = false;
      for (std::size_t b = 0; !past; ++b) {
        ASSERT_LT(b, 5000u);
        const std::size_t bytes = 1 + (b * 389) % maxBytes;
        auto* const p = static_cast<unsigned char*>(pool.allocate(bytes));
        std::fill_n(p, bytes, static_cast<unsigned char>(b));
        ASSERT_TRUE(p + bytes <= array.get() || p >= array.get() + n) << b;
        const std::size_t rounded = (bytes + align - 1) / align * align;
        if (p >= first && p + bytes <= end) {
          inTail += rounded;
        } else if (p >= ownFirst && p + bytes <= ownFirst + 4 * align) {
          ASSERT_EQ(inTail, 0u) << b;
          inOwn += rounded;
        } else {
          // From the heap part: the tail no longer held a block of the largest size.
          ASSERT_LT(tailBytes - inTail, maxBytes + align) << b;
          past = true;
        }
      }
      EXPECT_GT(inOwn, 0u);
      EXPECT_LE(inTail, tailBytes);
    }
    EXPECT_EQ(std::count(array.get(), array.get() + n, 0xa5), static_cast<std::ptrdiff_t>(n));
    // The heap part took the block past the ranges: the pool mapped nothing.
    EXPECT_EQ(cache.getKeptBytes(), 0u);
  }
  cache.clear();
#endif
}

// A zeroed array reads zero everywhere and keeps what is written; a table of pointers among them.
TEST(KxLargeArray, ZeroedArraysReadZeroAndKeepWrites) {
  for (const std::size_t n : {std::size_t(1), std::size_t(4096), std::size_t(70000)}) {
    SCOPED_TRACE(n);
    KxZeroedArray<std::uint64_t> values = kxMakeZeroedArray<std::uint64_t>(n);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(values.get()) % KxBlockPool::s_alignment, 0u);
    EXPECT_EQ(std::count(values.get(), values.get() + n, 0u), static_cast<std::ptrdiff_t>(n));
    values[n / 2] = 5;
    values[n - 1] = 6;
    EXPECT_EQ(values[n / 2] + values[n - 1], n == 1 ? 12u : 11u);
  }
  KxZeroedArray<std::atomic<const int*>> pointers = kxMakeZeroedArray<std::atomic<const int*>>(512);
  for (std::size_t i = 0; i < 512; ++i) ASSERT_EQ(pointers[i].load(), nullptr) << i;
}

TEST(KxLargeArray, SizesWhoseBytesOverflowAreRefused) {
  EXPECT_THROW(kxMakeLargeArray<std::uint64_t>(SIZE_MAX / 4), std::bad_alloc);
  EXPECT_THROW(KxLargeAllocator<std::uint64_t>().allocate(SIZE_MAX / 4), std::bad_alloc);
  KxBlockPool pool(0);
  EXPECT_THROW(pool.allocate(SIZE_MAX - 100), std::bad_alloc);
  EXPECT_THROW(kxMakeZeroedArray<std::uint64_t>(SIZE_MAX / 4), std::bad_alloc);
}

}  // namespace

}  // namespace test_kx_large_array
