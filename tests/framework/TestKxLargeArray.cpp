#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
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
#endif

TEST(KxLargeArray, SizesWhoseBytesOverflowAreRefused) {
  EXPECT_THROW(kxMakeLargeArray<std::uint64_t>(SIZE_MAX / 4), std::bad_alloc);
  EXPECT_THROW(KxLargeAllocator<std::uint64_t>().allocate(SIZE_MAX / 4), std::bad_alloc);
}

}  // namespace

}  // namespace test_kx_large_array
