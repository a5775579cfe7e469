// An (i, j, k) cell filter seen through one linear cell id.
#pragma once

#include <cstddef>

#include "gridlux/KiCellFilter.h"
#include "gridlux/KxIToIjk.h"

// Cell id i + j ni + k ni nj is asked of the wrapped filter (borrowed) at (i, j, k); the stride K
// ni nj is computed here from the cell counts. The stamp is the wrapped filter's.
class KxCellFilterIFromIjk : public KiCellFilterI, public KxIToIjk {
 public:
  KxCellFilterIFromIjk(const KiCellFilterIjk& filter, std::size_t ni, std::size_t nj)
      : KxIToIjk(ni, nj, true), m_filter(&filter) {}
  ~KxCellFilterIFromIjk() override = default;

  bool acceptCell(std::size_t cellId) const override {
    std::size_t i, j, k;
    getIjk(cellId, i, j, k);
    return m_filter->acceptCell(i, j, k);
  }
  std::size_t getTimeStamp() const override { return m_filter->getTimeStamp(); }

 private:
  const KiCellFilterIjk* m_filter;
};
