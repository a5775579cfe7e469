// An (i, j, k) data set seen through one linear cell or node id.
#pragma once

#include <algorithm>
#include <cstddef>

#include "framework/KxIdRunReader.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KxIToIjk.h"
#include "structured/KxDataSetIForwarder.h"

// Per-cell values are addressed by i + j ni + k ni nj, any other binding by the node id
// i + j (ni + 1) + k (ni + 1)(nj + 1); binding, strides and size are fixed at construction. Ids
// are not checked; the extractors check the binding. A run of ids costs one split and one
// get (i, j, k) per id.
template <typename T>
class KxDataSetIFromIjk : public KxDataSetIForwarder<T, KiDataSetIjk<T>>,
                          public KxIToIjk,
                          public KxValueRunReader<T> {
 public:
  KxDataSetIFromIjk(const KiDataSetIjk<T>& set, std::size_t ni, std::size_t nj, std::size_t nk)
      : KxDataSetIFromIjk(set, ni, nj, nk, set.getBinding() == KiDataSet::PER_CELL) {}
  ~KxDataSetIFromIjk() override = default;

  T get(std::size_t id) const override {
    std::size_t i, j, k;
    getIjk(id, i, j, k);
    return this->m_set->get(i, j, k);
  }
  // The (i, j, k) set seen.
  const KiDataSetIjk<T>& getIjkSet() const { return *this->m_set; }
  void getRun(std::size_t first, std::size_t count, T* values) const override {
    if (count == 0) return;
    const KiDataSetIjk<T>& set = *this->m_set;
    // Row by row: one division for the run, then (i, j, k) counted on.
    std::size_t i, j, k;
    this->getIjk(first, i, j, k);
    const std::size_t numI = this->getStrideJ();
    const std::size_t numJ = this->getStrideK() / numI;
    for (std::size_t n = 0; n < count;) {
      const std::size_t end = n + std::min(numI - i, count - n);
      for (; n < end; ++n, ++i) values[n] = set.get(i, j, k);
      i = 0;
      if (++j == numJ) {
        j = 0;
        ++k;
      }
    }
  }

 private:
  KxDataSetIFromIjk(const KiDataSetIjk<T>& set, std::size_t ni, std::size_t nj, std::size_t nk,
                    bool perCell)
      : KxDataSetIForwarder<T, KiDataSetIjk<T>>(
            set, perCell ? ni * nj * nk : (ni + 1) * (nj + 1) * (nk + 1)),
        KxIToIjk(ni, nj, perCell) {}
};
