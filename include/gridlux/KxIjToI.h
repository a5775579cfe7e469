// Flat index of a two-index grid: (i, j) at i + j x sizeI.
#pragma once

#include <cstddef>
#include <limits>
#include <stdexcept>

#include "gridlux/Export.h"

/// Maps (i, j) to the flat index i + j x sizeI, I running fastest. The two-index result data
/// sets hold their I extent here, the structured result surfaces their cell count along I.
class GRIDLUX_API KxIjToI {
 public:
  /// sizeI = 0.
  KxIjToI() = default;
  /// sizeI = n when perCell is set, n + 1 otherwise (a cell count turned into a node count).
  /// @throw std::length_error when n + 1 does not fit in size_t.
  KxIjToI(std::size_t n, bool perCell) : m_sizeI(perCell ? n : nodeCount(n)) {}

  /// i + j x sizeI; no check.
  std::size_t getIndex(std::size_t i, std::size_t j) const { return i + j * m_sizeI; }

  /// True and the flat index of (i, j) in index when that index, computed without wrapping
  /// around, is below count; false otherwise.
  bool getCheckedIndex(std::size_t i, std::size_t j, std::size_t count, std::size_t& index) const {
    if (i >= count) return false;
    if (j != 0 && m_sizeI != 0 && j > (count - 1 - i) / m_sizeI) return false;
    index = i + j * m_sizeI;
    return true;
  }

  /// ni x nj. @throw std::length_error when the product does not fit in size_t.
  static std::size_t getCount(std::size_t ni, std::size_t nj) {
    if (ni != 0 && nj > std::numeric_limits<std::size_t>::max() / ni)
      throw std::length_error("KxIjToI: grid extents overflow size_t");
    return ni * nj;
  }

 protected:
  static std::size_t nodeCount(std::size_t n) {
    if (n == std::numeric_limits<std::size_t>::max())
      throw std::length_error("KxIjToI: node count overflows size_t");
    return n + 1;
  }

  std::size_t m_sizeI = 0;
};
