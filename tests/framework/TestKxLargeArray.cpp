#include <gtest/gtest.h>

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

TEST(KxLargeArray, SizesWhoseBytesOverflowAreRefused) {
  EXPECT_THROW(kxMakeLargeArray<std::uint64_t>(SIZE_MAX / 4), std::bad_alloc);
  EXPECT_THROW(KxLargeAllocator<std::uint64_t>().allocate(SIZE_MAX / 4), std::bad_alloc);
}

}  // namespace

}  // namespace test_kx_large_array
