// An (i, j) data set seen through one linear cell or node id.
#pragma once

#include <cstddef>

#include "gridlux/KiDataSet.h"
#include "gridlux/KxIToIj.h"
#include "structured/KxDataSetIForwarder.h"

// Per-cell values are addressed by i + j ni, any other binding by the node id i + j (ni + 1);
// binding, stride and size are fixed at construction. Ids are not checked; the extractors check
// the binding.
template <typename T>
class KxDataSetIFromIj : public KxDataSetIForwarder<T, KiDataSetIj<T>>, public KxIToIj {
 public:
  KxDataSetIFromIj(const KiDataSetIj<T>& set, std::size_t ni, std::size_t nj)
      : KxDataSetIFromIj(set, ni, nj, set.getBinding() == KiDataSet::PER_CELL) {}
  ~KxDataSetIFromIj() override = default;

  T get(std::size_t id) const override {
    std::size_t i, j;
    getIj(id, i, j);
    return this->m_set->get(i, j);
  }

 private:
  KxDataSetIFromIj(const KiDataSetIj<T>& set, std::size_t ni, std::size_t nj, bool perCell)
      : KxDataSetIForwarder<T, KiDataSetIj<T>>(set, perCell ? ni * nj : (ni + 1) * (nj + 1)),
        KxIToIj(ni, perCell) {}
};
