// Look-ups of the geometric tessellator: input node to output node, and output edge to midpoint.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Open addressing with linear probing in a power-of-two table kept at most 5/8 full, growing
// twofold. A run only inserts, so an entry is found by its probe and written into the slot the
// probe stopped at. Between runs the owner releases the table and reserves it again at the size
// the last run reached, so the next run of a similar mesh never grows it.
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

// Open-addressing table of Slot: Slot::Key, Slot::hash(key), holds(key), isFree(), key(),
// set(key, value) and Slot::freeSlot().
template <typename Slot>
class KxTessellatorLookup : private KxTessellatorLookupBase {
 public:
  using Key = typename Slot::Key;

  KxTessellatorLookup() { resize(kMinSlots); }

  void clear() {
    for (Slot& s : m_slots) s = Slot::freeSlot();
    m_size = 0;
  }
  std::size_t size() const { return m_size; }
  // Empties the table and gives back its memory but the smallest table.
  void release() {
    std::vector<Slot>().swap(m_slots);
    resize(kMinSlots);
    m_size = 0;
  }
  // Makes room for n entries without growing; an empty table only.
  void reserve(std::size_t n) {
    std::size_t slots = kMinSlots;
    while (8 * n > 5 * slots) slots *= 2;
    if (m_size == 0 && slots > m_slots.size()) {
      std::vector<Slot>().swap(m_slots);
      resize(slots);
    }
  }
  // The slot holding key, or the free slot where key goes.
  Slot* probe(const Key& key) {
    std::size_t i = slotOf(Slot::hash(key), m_bits);
    for (;;) {
      Slot& s = m_slots[i];
      if (s.isFree() || s.holds(key)) return &s;
      i = (i + 1) & m_mask;
    }
  }
  // Fills the free slot a probe for key returned.
  void fill(Slot* slot, const Key& key, std::size_t value) {
    slot->set(key, value);
    if (8 * ++m_size > 5 * m_slots.size()) grow();
  }

 private:
  void resize(std::size_t slots) {
    m_bits = bitsFor(slots);
    m_slots.assign(std::size_t(1) << m_bits, Slot::freeSlot());
    m_mask = m_slots.size() - 1;
  }
  void grow() {
    std::vector<Slot> old;
    old.swap(m_slots);
    resize(2 * old.size());
    for (const Slot& s : old) {
      if (!s.isFree()) *probe(s.key()) = s;
    }
  }

  std::vector<Slot> m_slots;
  std::size_t m_mask = 0;
  std::size_t m_size = 0;
  unsigned m_bits = 0;
};

// Input node id -> output node id; an output id is never SIZE_MAX, which marks a free slot.
struct KxTessellatorNodeSlot {
  using Key = std::size_t;
  std::size_t id;
  std::size_t value;

  static std::uint64_t hash(Key key) { return static_cast<std::uint64_t>(key); }
  static KxTessellatorNodeSlot freeSlot() { return {0, SIZE_MAX}; }
  bool isFree() const { return value == SIZE_MAX; }
  bool holds(Key key) const { return id == key; }
  Key key() const { return id; }
  void set(Key key, std::size_t v) {
    id = key;
    value = v;
  }
};

// Edge (a, b) of output nodes, a < b, -> midpoint node or a "linear" mark; a free slot has
// a == SIZE_MAX, never an output id.
struct KxTessellatorEdgeSlot {
  struct Key {
    std::size_t a;
    std::size_t b;
  };
  std::size_t a;
  std::size_t b;
  std::size_t value;

  static std::uint64_t hash(const Key& key) {
    return static_cast<std::uint64_t>(key.a) ^
           (static_cast<std::uint64_t>(key.b) * 0xC2B2AE3D27D4EB4Full);
  }
  static KxTessellatorEdgeSlot freeSlot() { return {SIZE_MAX, 0, 0}; }
  bool isFree() const { return a == SIZE_MAX; }
  bool holds(const Key& key) const { return a == key.a && b == key.b; }
  Key key() const { return {a, b}; }
  void set(const Key& key, std::size_t v) {
    a = key.a;
    b = key.b;
    value = v;
  }
};

using KxTessellatorNodeLookup = KxTessellatorLookup<KxTessellatorNodeSlot>;
using KxTessellatorEdgeLookup = KxTessellatorLookup<KxTessellatorEdgeSlot>;

// Edge (a, b) -> midpoint or "linear" mark, for nodes numbered 0, 1, 2... in order of creation:
// each node heads a chain of the edges it is the lower end of, in one pool of entries appended in
// creation order, so neighbouring edges sit close in memory and emptying is free. The pool grows
// by blocks, so that it never copies its entries (a doubled vector would hold the old and the new
// entries at once at the peak of a run). Numbers are 32-bit: the owner switches to
// KxTessellatorEdgeLookup before they would overflow (isFull).
class KxTessellatorEdgeChains {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  void clear() {
    m_heads.clear();
    m_numEntries = 0;
  }
  // Empties the chains and gives back their memory.
  void release() {
    std::vector<std::uint32_t>().swap(m_heads);
    std::vector<std::unique_ptr<Entry[]>>().swap(m_blocks);
    m_numEntries = 0;
  }
  void reserve(std::size_t nodes, std::size_t edges) {
    m_heads.reserve(nodes);
    while (m_blocks.size() * kBlockEntries < edges) addBlock();
  }
  std::size_t getNumEdges() const { return m_numEntries; }
  std::size_t getNumNodes() const { return m_heads.size(); }
  // True when one more node or edge might not fit the 32-bit numbers.
  bool isFull() const { return m_heads.size() >= kNone - 1 || m_numEntries >= kNone - 1; }
  void addNode() { m_heads.push_back(kNone); }
  // Where edge (lo, hi), lo < hi < getNumNodes(), is: its value, or null when not yet judged.
  const std::uint32_t* find(std::uint32_t lo, std::uint32_t hi) const {
    for (std::uint32_t e = m_heads[lo]; e != kNone;) {
      const Entry& entry = at(e);
      if (entry.hi == hi) return &entry.value;
      e = entry.next;
    }
    return nullptr;
  }
  // Records edge (lo, hi), not yet judged, with value (a node number or kNone).
  void add(std::uint32_t lo, std::uint32_t hi, std::uint32_t value) {
    if (m_numEntries == m_blocks.size() * kBlockEntries) addBlock();
    const auto e = static_cast<std::uint32_t>(m_numEntries++);
    at(e) = {hi, value, m_heads[lo]};
    m_heads[lo] = e;
  }
  // Calls f(lo, hi, value) for every edge.
  template <typename F>
  void forEach(F f) const {
    for (std::size_t lo = 0; lo < m_heads.size(); ++lo) {
      for (std::uint32_t e = m_heads[lo]; e != kNone; e = at(e).next) {
        f(static_cast<std::uint32_t>(lo), at(e).hi, at(e).value);
      }
    }
  }

 private:
  struct Entry {
    std::uint32_t hi;
    std::uint32_t value;
    std::uint32_t next;
  };
  static constexpr unsigned kBlockBits = 10;
  static constexpr std::size_t kBlockEntries = std::size_t(1) << kBlockBits;

  void addBlock() { m_blocks.emplace_back(new Entry[kBlockEntries]); }
  Entry& at(std::uint32_t e) { return m_blocks[e >> kBlockBits][e & (kBlockEntries - 1)]; }
  const Entry& at(std::uint32_t e) const {
    return m_blocks[e >> kBlockBits][e & (kBlockEntries - 1)];
  }

  std::vector<std::uint32_t> m_heads;
  std::vector<std::unique_ptr<Entry[]>> m_blocks;
  std::size_t m_numEntries = 0;
};
