// Flat index of a three-index grid: (i, j, k) at i + j x strideI + k x strideIJ.
#pragma once

#include <cstddef>
#include <limits>
#include <stdexcept>

#include "gridlux/Export.h"

/// Maps (i, j, k) to the flat index i + j x strideI + k x strideIJ, I running fastest, then J.
/// Built from counts ni and nj: the strides are ni and ni x nj when the indexed items are the
/// counted ones (perCell), (ni + 1) and (ni + 1) x (nj + 1) when cell counts index nodes.
class GRIDLUX_API KxIjkToI {
 public:
  /// Both strides 0, perCell set.
  KxIjkToI() = default;
  /// @throw std::length_error when a stride does not fit in size_t.
  KxIjkToI(std::size_t ni, std::size_t nj, bool perCell)
      : m_perCell(perCell),
        m_strideI(perCell ? ni : nodeCount(ni)),
        m_strideIJ(getCount(m_strideI, perCell ? nj : nodeCount(nj), 1)) {}

  /// i + j x strideI + k x strideIJ; no check.
  std::size_t getIndex(std::size_t i, std::size_t j, std::size_t k) const {
    return i + j * m_strideI + k * m_strideIJ;
  }

  /// True and the flat index of (i, j, k) in index when that index, computed without wrapping
  /// around, is below count; false otherwise.
  bool getCheckedIndex(std::size_t i, std::size_t j, std::size_t k, std::size_t count,
                       std::size_t& index) const {
    if (i >= count) return false;
    std::size_t flat = i;
    if (j != 0 && m_strideI != 0) {
      if (j > (count - 1 - flat) / m_strideI) return false;
      flat += j * m_strideI;
    }
    if (k != 0 && m_strideIJ != 0) {
      if (k > (count - 1 - flat) / m_strideIJ) return false;
      flat += k * m_strideIJ;
    }
    index = flat;
    return true;
  }

  /// Distance between (i, j, k) and (i, j + 1, k).
  std::size_t getStrideI() const { return m_strideI; }
  /// Distance between (i, j, k) and (i, j, k + 1).
  std::size_t getStrideIJ() const { return m_strideIJ; }

  /// ni x nj x nk. @throw std::length_error when the product does not fit in size_t.
  static std::size_t getCount(std::size_t ni, std::size_t nj, std::size_t nk) {
    constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
    if (ni != 0 && nj > kMax / ni)
      throw std::length_error("KxIjkToI: grid extents overflow size_t");
    const std::size_t nij = ni * nj;
    if (nij != 0 && nk > kMax / nij)
      throw std::length_error("KxIjkToI: grid extents overflow size_t");
    return nij * nk;
  }

 protected:
  static std::size_t nodeCount(std::size_t n) {
    if (n == std::numeric_limits<std::size_t>::max())
      throw std::length_error("KxIjkToI: node count overflows size_t");
    return n + 1;
  }

  bool m_perCell = true;
  std::size_t m_strideI = 0;
  std::size_t m_strideIJ = 0;
};
