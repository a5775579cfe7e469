// The nodes of the cut edges met last, found without the edge hash.
#pragma once

#include <cstddef>
#include <cstdint>

// A small direct-mapped table from edge (id0 < id1) to its node. Cells that follow each other
// share many of their cut edges (the sub-tetrahedra of one cell, neighbours along a row), so most
// lookups of a build end here, in a few cache lines, rather than in a hash bucket and its chain.
// A remembered node must stay that edge's node until clear.
class KxRecentEdges {
 public:
  static constexpr std::size_t kNone = SIZE_MAX;

  struct Slot {
    std::size_t id0;
    std::size_t id1;
    std::size_t node;
  };

  KxRecentEdges() { clear(); }

  void clear() {
    for (Slot& slot : m_slots) slot.node = kNone;
  }
  // The slot of edge (id0, id1): it remembers that edge when its node is not kNone and its ids
  // are the edge's.
  Slot& getSlot(std::size_t id0, std::size_t id1) {
    const std::uint64_t mixed = (static_cast<std::uint64_t>(id0) * 0x9E3779B97F4A7C15ull ^
                                 static_cast<std::uint64_t>(id1)) *
                                0xBF58476D1CE4E5B9ull;
    return m_slots[static_cast<std::size_t>(mixed >> (64 - kSlotBits))];
  }
  static bool holds(const Slot& slot, std::size_t id0, std::size_t id1) {
    return slot.node != kNone && slot.id0 == id0 && slot.id1 == id1;
  }

 private:
  static constexpr unsigned kSlotBits = 6;
  Slot m_slots[std::size_t(1) << kSlotBits];
};
