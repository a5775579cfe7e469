// Look-ups of the geometric tessellator: input node to output node, and output edge to midpoint.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Open addressing with linear probing in a power-of-two table kept at most half full, growing
// fourfold. A run only inserts, so an entry is found by its probe and written into the slot the
// probe stopped at. Emptying keeps the table's size: the next run of a similar mesh never grows
// it again.
// Iteration order is never used, so it does not matter to any result. One thread at a time.
class KxTessellatorLookupBase {
 protected:
  static constexpr std::size_t kMinSlots = 1024;

  // Slot of a 64-bit hash in a table of 2^bits slots: the top bits of a Fibonacci product.
  static std::size_t slotOf(std::uint64_t hash, unsigned bits) {
    return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> (64 - bits));
  }
  static unsigned bitsFor(std::size_t slots) {
    unsigned bits = 0;
    while ((std::size_t(1) << bits) < slots) ++bits;
    return bits;
  }
};

// Input node id -> output node id; an output id is never SIZE_MAX, which marks a free slot.
class KxTessellatorNodeLookup : private KxTessellatorLookupBase {
 public:
  struct Slot {
    std::size_t key;
    std::size_t value;
  };

  KxTessellatorNodeLookup() { resize(kMinSlots); }

  void clear() {
    for (Slot& s : m_slots) s.value = kFree;
    m_size = 0;
  }
  // The slot holding key, or the free slot where key goes (value kFree).
  Slot* probe(std::size_t key) {
    std::size_t i = slotOf(static_cast<std::uint64_t>(key), m_bits);
    for (;;) {
      Slot& s = m_slots[i];
      if (s.value == kFree || s.key == key) return &s;
      i = (i + 1) & m_mask;
    }
  }
  // Fills the free slot a probe for key returned.
  void fill(Slot* slot, std::size_t key, std::size_t value) {
    slot->key = key;
    slot->value = value;
    if (2 * ++m_size > m_slots.size()) grow();
  }

  static constexpr std::size_t kFree = SIZE_MAX;

 private:
  void resize(std::size_t slots) {
    m_bits = bitsFor(slots);
    m_slots.assign(std::size_t(1) << m_bits, Slot{0, kFree});
    m_mask = m_slots.size() - 1;
  }
  void grow() {
    std::vector<Slot> old;
    old.swap(m_slots);
    resize(4 * old.size());
    for (const Slot& s : old) {
      if (s.value != kFree) *probe(s.key) = s;
    }
  }

  std::vector<Slot> m_slots;
  std::size_t m_mask = 0;
  std::size_t m_size = 0;
  unsigned m_bits = 0;
};

// Edge (a, b) of output nodes, a < b, -> midpoint node or a "linear" mark; a free slot has
// a == SIZE_MAX, never an output id.
class KxTessellatorEdgeLookup : private KxTessellatorLookupBase {
 public:
  struct Slot {
    std::size_t a;
    std::size_t b;
    std::size_t value;
  };

  KxTessellatorEdgeLookup() { resize(kMinSlots); }

  void clear() {
    for (Slot& s : m_slots) s.a = kFree;
    m_size = 0;
  }
  // The slot holding (a, b), or the free slot where it goes (a kFree).
  Slot* probe(std::size_t a, std::size_t b) {
    const std::uint64_t hash =
        static_cast<std::uint64_t>(a) ^ (static_cast<std::uint64_t>(b) * 0xC2B2AE3D27D4EB4Full);
    std::size_t i = slotOf(hash, m_bits);
    for (;;) {
      Slot& s = m_slots[i];
      if (s.a == kFree || (s.a == a && s.b == b)) return &s;
      i = (i + 1) & m_mask;
    }
  }
  // Fills the free slot a probe for (a, b) returned.
  void fill(Slot* slot, std::size_t a, std::size_t b, std::size_t value) {
    slot->a = a;
    slot->b = b;
    slot->value = value;
    if (2 * ++m_size > m_slots.size()) grow();
  }

  static constexpr std::size_t kFree = SIZE_MAX;

 private:
  void resize(std::size_t slots) {
    m_bits = bitsFor(slots);
    m_slots.assign(std::size_t(1) << m_bits, Slot{kFree, 0, 0});
    m_mask = m_slots.size() - 1;
  }
  void grow() {
    std::vector<Slot> old;
    old.swap(m_slots);
    resize(4 * old.size());
    for (const Slot& s : old) {
      if (s.a != kFree) *probe(s.a, s.b) = s;
    }
  }

  std::vector<Slot> m_slots;
  std::size_t m_mask = 0;
  std::size_t m_size = 0;
  unsigned m_bits = 0;
};
