// An (i, j) cell filter seen through one linear cell id.
#pragma once

#include <cstddef>

#include "gridlux/KiCellFilter.h"
#include "gridlux/KxIToIj.h"

// Cell id i + j ni is asked of the wrapped filter (borrowed) at (i, j); the stamp is the wrapped
// filter's.
class KxCellFilterIFromIj : public KiCellFilterI, public KxIToIj {
 public:
  KxCellFilterIFromIj(const KiCellFilterIj& filter, std::size_t ni)
      : KxIToIj(ni, true), m_filter(&filter) {}
  ~KxCellFilterIFromIj() override = default;

  bool acceptCell(std::size_t cellId) const override {
    std::size_t i, j;
    getIj(cellId, i, j);
    return m_filter->acceptCell(i, j);
  }
  std::size_t getTimeStamp() const override { return m_filter->getTimeStamp(); }

 private:
  const KiCellFilterIj* m_filter;
};
