// Hash-table key of an edge: two node ids stored smaller first, plus a payload.
#pragma once

#include <cstddef>
#include <cstdint>

// The payload takes no part in equality, ordering or hashing.
class KxEdge {
 public:
  std::size_t value = 0;
  std::size_t id0 = 0;
  std::size_t id1 = 0;

  KxEdge() = default;
  KxEdge(std::size_t a, std::size_t b) : id0(a < b ? a : b), id1(a < b ? b : a) {}

  friend bool operator==(const KxEdge& a, const KxEdge& b) {
    return a.id0 == b.id0 && a.id1 == b.id1;
  }
  friend bool operator!=(const KxEdge& a, const KxEdge& b) { return !(a == b); }
  friend bool operator<(const KxEdge& a, const KxEdge& b) {
    return a.id0 < b.id0 || (a.id0 == b.id0 && a.id1 < b.id1);
  }

  // Hash functor of the hash table: 3 id0 + 7 id1 on the low 32 bits, wrapping.
  struct computeHashCode {
    std::uint32_t operator()(const KxEdge& e) const {
      return static_cast<std::uint32_t>(e.id0) * 3u + static_cast<std::uint32_t>(e.id1) * 7u;
    }
  };
};
