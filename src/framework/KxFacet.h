// Hash-table key of a facet: its node ids as a set, plus a payload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// id0..id3 are the four smallest node ids in ascending order; a triangle keeps id3 = 0 (not
// sorted in). Facets of more than four nodes keep their remaining ids, sorted, so that two cells
// listing a shared face from different starts or in opposite orientation give equal keys.
// The payload takes no part in equality or hashing.
class KxFacet {
 public:
  std::size_t value = 0;
  std::size_t id0 = 0;
  std::size_t id1 = 0;
  std::size_t id2 = 0;
  std::size_t id3 = 0;

  KxFacet() = default;
  // A list of fewer than three ids is keyed with 0 for the missing ids.
  KxFacet(std::size_t value, const std::vector<std::size_t>& ids);
  KxFacet(std::size_t value, const std::size_t* ids, std::size_t count);

  // Sorted ids beyond the four smallest; empty for facets of up to four nodes.
  const std::vector<std::size_t>& getRemainingIds() const { return m_rest; }

  friend bool operator==(const KxFacet& a, const KxFacet& b) {
    return a.id0 == b.id0 && a.id1 == b.id1 && a.id2 == b.id2 && a.id3 == b.id3 &&
           a.m_rest == b.m_rest;
  }
  friend bool operator!=(const KxFacet& a, const KxFacet& b) { return !(a == b); }

  // Hash functor of the hash table: 3 id0 + 7 id1 + 11 id2 + 17 id3 on the low 32 bits, wrapping.
  struct computeHashCode {
    std::uint32_t operator()(const KxFacet& f) const {
      return static_cast<std::uint32_t>(f.id0) * 3u + static_cast<std::uint32_t>(f.id1) * 7u +
             static_cast<std::uint32_t>(f.id2) * 11u + static_cast<std::uint32_t>(f.id3) * 17u;
    }
  };

 private:
  std::vector<std::size_t> m_rest;
};
