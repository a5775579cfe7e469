// Counting sort of items by a bucket number, for hash tables replayed in their iteration order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

// Bucket of an item that the sort leaves out.
constexpr std::uint32_t kxNoBucket = UINT32_MAX;

// Order of the items of one bucket: as in the input, or reversed (a chained table lists a bucket's
// latest insertion first).
enum class KxBucketOrder { Input, Reversed };

// The items of the random-access range [first, last) whose bucketOf(item, position) is below
// numBuckets, bucket by bucket, each bucket's in order. bucketOf is called once per item, in input
// order; kxNoBucket (or any number from numBuckets on) leaves the item out. Fewer than 2^32 - 1
// items. Out is a vector of the items' type.
template <typename Out, typename It, typename BucketOf>
Out kxSortByBucket(It first, It last, std::size_t numBuckets, KxBucketOrder order,
                   BucketOf&& bucketOf) {
  const auto count = static_cast<std::size_t>(std::distance(first, last));
  std::vector<std::uint32_t> bucketOfItem(count);
  std::vector<std::uint32_t> starts(numBuckets + 1, 0);
  It item = first;
  for (std::size_t i = 0; i < count; ++i, ++item) {
    const std::size_t bucket = bucketOf(*item, i);
    const std::uint32_t b = bucket < numBuckets ? static_cast<std::uint32_t>(bucket) : kxNoBucket;
    bucketOfItem[i] = b;
    if (b != kxNoBucket) ++starts[b + 1];
  }
  for (std::size_t b = 0; b < numBuckets; ++b) starts[b + 1] += starts[b];
  Out sorted(starts[numBuckets]);
  auto place = [&](std::size_t i) {
    const std::uint32_t b = bucketOfItem[i];
    if (b != kxNoBucket) sorted[starts[b]++] = first[static_cast<std::ptrdiff_t>(i)];
  };
  if (order == KxBucketOrder::Input) {
    for (std::size_t i = 0; i < count; ++i) place(i);
  } else {
    for (std::size_t i = count; i-- > 0;) place(i);
  }
  return sorted;
}
