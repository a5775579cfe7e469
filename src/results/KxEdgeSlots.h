// Open-addressing table from a cut edge to a number, the edge's ids held in its slot.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Edges (id0, id1) with a number each, in a power-of-two array of slots probed linearly: a lookup
// reads one or two adjacent slots and no node of a chain. A reset clears only the slots of the
// size asked for, so a small table in large storage empties cheaply. Finds are safe from several
// threads while no thread adds. The slots' storage comes from Allocator (rebound to the slot).
template <typename Allocator = std::allocator<char>>
class KxEdgeSlotsOn {
 public:
  static constexpr std::size_t kNone = SIZE_MAX;

  explicit KxEdgeSlotsOn(const Allocator& allocator = Allocator()) : m_slots(allocator) {
    reset(0);
  }

  // Empties the table and sizes it for about expected edges; the storage is kept.
  void reset(std::size_t expected) { useSlots(bitsFor(expected)); }
  // Storage for a table of about expected edges, taken now and not written.
  void reserve(std::size_t expected) { m_slots.reserve(std::size_t(1) << bitsFor(expected)); }
  // The number of edge (id0, id1), else kNone.
  std::size_t find(std::size_t id0, std::size_t id1) const {
    for (std::size_t i = indexOf(id0, id1);; i = (i + 1) & m_mask) {
      const Slot& slot = m_slots[i];
      if (slot.value == kNone) return kNone;
      if (slot.id0 == id0 && slot.id1 == id1) return slot.value;
    }
  }
  // The number of edge (id0, id1) when held; else gives it value and returns kNone.
  std::size_t findOrAdd(std::size_t id0, std::size_t id1, std::size_t value) {
    if (2 * (m_size + 1) > m_mask + 1) grow();
    for (std::size_t i = indexOf(id0, id1);; i = (i + 1) & m_mask) {
      Slot& slot = m_slots[i];
      if (slot.value == kNone) {
        slot = Slot{id0, id1, value};
        ++m_size;
        return kNone;
      }
      if (slot.id0 == id0 && slot.id1 == id1) return slot.value;
    }
  }
  std::size_t size() const { return m_size; }
  // Bytes of storage held.
  std::size_t getFootprint() const { return m_slots.capacity() * sizeof(Slot); }

 private:
  struct Slot {
    std::size_t id0;
    std::size_t id1;
    std::size_t value;
  };
  using SlotAllocator = typename std::allocator_traits<Allocator>::template rebind_alloc<Slot>;
  static constexpr unsigned kMinBits = 6;

  static unsigned bitsFor(std::size_t expected) {
    unsigned bits = kMinBits;
    while ((std::size_t(1) << bits) < 2 * expected) ++bits;
    return bits;
  }

  std::size_t indexOf(std::size_t id0, std::size_t id1) const {
    const std::uint64_t mixed = (static_cast<std::uint64_t>(id0) * 0xD6E8FEB86659FD93ull ^
                                 static_cast<std::uint64_t>(id1)) *
                                0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(mixed >> m_shift);
  }
  void useSlots(std::size_t bits) {
    const std::size_t count = std::size_t(1) << bits;
    const Slot empty{0, 0, kNone};
    if (m_slots.size() < count) {
      // Written once, not zeroed first.
      m_slots.assign(count, empty);
    } else {
      std::fill(m_slots.begin(), m_slots.begin() + static_cast<std::ptrdiff_t>(count), empty);
    }
    m_mask = count - 1;
    m_shift = 64 - bits;
    m_size = 0;
  }
  void grow() {
    std::vector<Slot> held;
    held.reserve(m_size);
    for (std::size_t i = 0; i <= m_mask; ++i) {
      if (m_slots[i].value != kNone) held.push_back(m_slots[i]);
    }
    useSlots(65 - m_shift);
    for (const Slot& slot : held) findOrAdd(slot.id0, slot.id1, slot.value);
  }

  std::vector<Slot, SlotAllocator> m_slots;
  std::size_t m_mask = 0;
  unsigned m_shift = 64;
  std::size_t m_size = 0;
};

using KxEdgeSlots = KxEdgeSlotsOn<>;
