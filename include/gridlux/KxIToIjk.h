// Conversion of a linear id of a structured volume grid into (i, j, k).
#pragma once

#include <cassert>
#include <cstddef>
#include <stdexcept>

#include "gridlux/Export.h"

/// Splits id = i + j * strideJ + k * strideK. Built from the cell counts ni and nj of a grid: with
/// the cell-count flag the ids count cells (strides ni and ni * nj), without it they count the
/// grid's nodes (strides ni + 1 and (ni + 1) * (nj + 1)). Plain value, cheap to copy.
class GRIDLUX_API KxIToIjk {
 public:
  KxIToIjk(std::size_t ni, std::size_t nj, bool cellCount) : m_cellCount(cellCount) {
    update(ni, nj);
  }

  /// Recomputes the strides from new cell counts; the flag stays.
  void update(std::size_t ni, std::size_t nj) {
    if (m_cellCount) {
      m_strideJ = ni;
      m_strideK = ni * nj;
    } else {
      m_strideJ = ni + 1;
      m_strideK = (ni + 1) * (nj + 1);
    }
  }

  /// k = id / strideK, then j and i from the remainder. Ids are not checked against the grid.
  /// @throw std::out_of_range when a stride is 0 (a grid without cells); asserts in debug builds.
  void getIjk(std::size_t id, std::size_t& i, std::size_t& j, std::size_t& k) const {
    assert(m_strideK != 0 && "KxIToIjk::getIjk on a grid without cells");
    if (m_strideK == 0) throw std::out_of_range("KxIToIjk::getIjk: zero stride");
    k = id / m_strideK;
    const std::size_t r = id % m_strideK;
    j = r / m_strideJ;
    i = r % m_strideJ;
  }

  bool isCellCount() const { return m_cellCount; }
  std::size_t getStrideJ() const { return m_strideJ; }
  std::size_t getStrideK() const { return m_strideK; }

 private:
  bool m_cellCount;
  std::size_t m_strideJ = 0;
  std::size_t m_strideK = 0;
};
