// Conversion of a linear id of a structured surface grid into (i, j).
#pragma once

#include <cassert>
#include <cstddef>
#include <stdexcept>

#include "gridlux/Export.h"

/// Splits id = i + j * stride. Built from the cell count ni of a grid: with the cell-count flag
/// the ids count cells (stride ni), without it the grid's nodes (stride ni + 1). Plain value.
class GRIDLUX_API KxIToIj {
 public:
  KxIToIj(std::size_t ni, bool cellCount) : m_cellCount(cellCount) { update(ni); }

  /// Recomputes the stride from a new cell count; the flag stays.
  void update(std::size_t ni) { m_stride = m_cellCount ? ni : ni + 1; }

  /// j = id / stride, i = id mod stride. Ids are not checked against the grid.
  /// @throw std::out_of_range when the stride is 0 (a grid without cells); asserts in debug builds.
  void getIj(std::size_t id, std::size_t& i, std::size_t& j) const {
    assert(m_stride != 0 && "KxIToIj::getIj on a grid without cells");
    if (m_stride == 0) throw std::out_of_range("KxIToIj::getIj: zero stride");
    j = id / m_stride;
    i = id % m_stride;
  }

  bool isCellCount() const { return m_cellCount; }
  std::size_t getStride() const { return m_stride; }

 private:
  bool m_cellCount;
  std::size_t m_stride = 0;
};
