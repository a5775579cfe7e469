// Counting sort by bucket: against a stable sort of the kept items by bucket, in both orders
// within a bucket.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "framework/KxBucketSort.h"

namespace test_kx_bucket_sort {

namespace {

// An item and its bucket (kxNoBucket or any number from the bucket count on: left out).
using Item = std::pair<int, std::size_t>;

struct Case {
  std::string name;
  std::size_t numBuckets;
  std::vector<std::size_t> buckets;  // bucket of item i; the item's value is i
};

std::vector<Case> cases() {
  std::vector<Case> all = {
      {"empty", 4, {}},
      {"one bucket", 1, {0, 0, 0}},
      {"all left out", 3, {kxNoBucket, 3, 7}},
      {"no bucket count", 0, {0, 1}},
      {"every bucket, some left out", 5, {4, 0, kxNoBucket, 4, 2, 0, 9, 4, 1, 2}},
  };
  std::mt19937 random(7);
  Case large{"random", 97, {}};
  for (int i = 0; i < 5000; ++i) large.buckets.push_back(random() % 110);
  all.push_back(large);
  return all;
}

// The oracle: the kept items stably sorted by bucket, each bucket reversed for Reversed.
std::vector<int> expected(const Case& c, KxBucketOrder order) {
  std::vector<Item> kept;
  for (std::size_t i = 0; i < c.buckets.size(); ++i) {
    if (c.buckets[i] < c.numBuckets) kept.emplace_back(static_cast<int>(i), c.buckets[i]);
  }
  if (order == KxBucketOrder::Reversed) std::reverse(kept.begin(), kept.end());
  std::stable_sort(kept.begin(), kept.end(),
                   [](const Item& a, const Item& b) { return a.second < b.second; });
  std::vector<int> values;
  for (const Item& item : kept) values.push_back(item.first);
  return values;
}

TEST(KxBucketSort, MatchesAStableSortByBucket) {
  for (const Case& c : cases()) {
    std::vector<int> items(c.buckets.size());
    for (std::size_t i = 0; i < items.size(); ++i) items[i] = static_cast<int>(i);
    for (KxBucketOrder order : {KxBucketOrder::Input, KxBucketOrder::Reversed}) {
      std::vector<std::size_t> calls;
      const std::vector<int> sorted = kxSortByBucket<std::vector<int>>(
          items.begin(), items.end(), c.numBuckets, order, [&](int item, std::size_t position) {
            EXPECT_EQ(static_cast<std::size_t>(item), position) << c.name;
            calls.push_back(position);
            return c.buckets[position];
          });
      EXPECT_EQ(sorted, expected(c, order)) << c.name;
      // Once per item, in input order.
      std::vector<std::size_t> inOrder(items.size());
      for (std::size_t i = 0; i < inOrder.size(); ++i) inOrder[i] = i;
      EXPECT_EQ(calls, inOrder) << c.name;
    }
  }
}

}  // namespace

}  // namespace test_kx_bucket_sort
