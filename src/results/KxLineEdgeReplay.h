// The serial line build's replay of an edge table.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "framework/KxBucketSort.h"
#include "framework/KxEdge.h"
#include "framework/KxLargeArray.h"
#include "results/KeLineTopologyBeforeTessellationI.h"

// The serial table's replay of edge occurrences in a flat form: the entries in insertion order
// and an open-addressed index holding, per edge, its latest entry and whether the table erased
// it. The table's chains list a bucket's entries latest insertion first and an erased edge met
// again comes back as a new insertion, so the entries that stay, ordered by bucket and then by
// decreasing position, are the table's iteration order.
class KxLineEdgeReplay {
 public:
  using Hash = KxEdge::computeHashCode;
  // Large lists of edges take mappings kept for the next build (KxMappedAllocator).
  using Entries = std::vector<KxVCellEdge, KxMappedAllocator<KxVCellEdge>>;

  explicit KxLineEdgeReplay(std::size_t expected) {
    std::size_t numSlots = 64;
    while (numSlots < 2 * expected) numSlots *= 2;
    m_slots.resize(numSlots);
    std::fill(m_slots.begin(), m_slots.end(), kEmpty);
    m_entries.reserve(expected);
    m_erased.reserve(expected);
  }

  // The stored entry equal to e, or null when e was stored as a new entry (the edge was not met
  // yet, or its entry was erased).
  KxVCellEdge* findOrAdd(const KxVCellEdge& e) {
    const std::uint64_t h = probeHash(e);
    const std::uint64_t tag = h & kTag;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t s = static_cast<std::size_t>(h) & mask;; s = (s + 1) & mask) {
      const std::uint64_t v = m_slots[s];
      if (v == kEmpty) {
        if (2 * (m_entries.size() + 1) > m_slots.size()) {
          grow();
          return findOrAdd(e);
        }
        m_slots[s] = tag | append(e);
        return nullptr;
      }
      // The tag spares reading the entries of other edges.
      if ((v & kTag) != tag) continue;
      KxVCellEdge& stored = m_entries[v & kIndex];
      if (stored == e) {
        if ((v & kErased) == 0) {
          m_found = s;
          return &stored;
        }
        m_slots[s] = tag | append(e);
        return nullptr;
      }
    }
  }
  // Erases the entry findOrAdd returned last.
  void eraseFound() {
    m_erased[m_slots[m_found] & kIndex] = 1;
    m_slots[m_found] |= kErased;
  }

  // The entries that stay and keep(entry) accepts, in the order of a table of numBuckets buckets;
  // visit(entry) is called for each of them first, in insertion order. Frees the replay.
  template <typename Keep, typename Visit>
  Entries takeOrder(std::size_t numBuckets, Keep keep, Visit visit) {
    Slots().swap(m_slots);
    // A counting sort by bucket, each bucket's entries latest first.
    const auto buckets = static_cast<std::uint32_t>(numBuckets);
    Entries ordered = kxSortByBucket<Entries>(
        m_entries.begin(), m_entries.end(), numBuckets, KxBucketOrder::Reversed,
        [&](const KxVCellEdge& e, std::size_t i) {
          if (m_erased[i] != 0 || !keep(e)) return kxNoBucket;
          const std::uint32_t bucket = static_cast<std::uint32_t>(Hash()(e)) % buckets;
          visit(e);
          return bucket;
        });
    Entries().swap(m_entries);
    std::vector<unsigned char>().swap(m_erased);
    return ordered;
  }

 private:
  // A slot: the high half of its edge's probe hash, then its latest entry's position and the
  // erased flag.
  static constexpr std::uint64_t kEmpty = UINT64_MAX;
  static constexpr std::uint64_t kTag = 0xFFFFFFFF00000000ull;
  static constexpr std::uint64_t kErased = 0x80000000u;
  static constexpr std::uint64_t kIndex = kErased - 1;

  static std::uint64_t probeHash(const KxEdge& e) {
    std::uint64_t h = static_cast<std::uint64_t>(e.id0) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::uint64_t>(e.id1) + 0x632BE59BD9B4E019ull + (h >> 29);
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 31);
  }

  std::uint64_t append(const KxVCellEdge& e) {
    if (m_entries.size() >= kIndex) throw std::length_error("line topology: too many edges");
    m_entries.push_back(e);
    m_erased.push_back(0);
    return m_entries.size() - 1;
  }

  // Twice the slots, each edge's slot carried over.
  void grow() {
    Slots slots(2 * m_slots.size());
    std::fill(slots.begin(), slots.end(), kEmpty);
    const std::size_t mask = slots.size() - 1;
    for (const std::uint64_t v : m_slots) {
      if (v == kEmpty) continue;
      std::size_t s = static_cast<std::size_t>(probeHash(m_entries[v & kIndex])) & mask;
      while (slots[s] != kEmpty) s = (s + 1) & mask;
      slots[s] = v;
    }
    m_slots.swap(slots);
  }

  using Slots = KxMappedUninitVector<std::uint64_t>;

  Entries m_entries;
  // Per entry: 1 once erased (an edge met again after that has a new entry).
  std::vector<unsigned char> m_erased;
  Slots m_slots;
  std::size_t m_found = 0;
};
