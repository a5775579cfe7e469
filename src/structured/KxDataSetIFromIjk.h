// An (i, j, k) data set seen through one linear cell or node id.
#pragma once

#include <cstddef>
#include <string>

#include "framework/KxIdRunReader.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KxIToIjk.h"

// Per-cell values are addressed by i + j ni + k ni nj, any other binding by the node id
// i + j (ni + 1) + k (ni + 1)(nj + 1); binding, strides and size are fixed at construction.
// Name, binding, stamp and bounds are the wrapped set's (borrowed), asked on every call. Ids are
// not checked; the extractors check the binding. A run of ids costs one split and one get (i, j, k)
// per id.
template <typename T>
class KxDataSetIFromIjk : public KiDataSetI<T>, public KxIToIjk, public KxValueRunReader<T> {
 public:
  KxDataSetIFromIjk(const KiDataSetIjk<T>& set, std::size_t ni, std::size_t nj, std::size_t nk)
      : KxIToIjk(ni, nj, set.getBinding() == KiDataSet::PER_CELL), m_set(&set) {
    m_size = (set.getBinding() == KiDataSet::PER_CELL ? nk : nk + 1) * getStrideK();
  }
  ~KxDataSetIFromIjk() override = default;

  T get(std::size_t id) const override {
    std::size_t i, j, k;
    getIjk(id, i, j, k);
    return m_set->get(i, j, k);
  }
  void getRun(std::size_t first, std::size_t count, T* values) const override {
    const KiDataSetIjk<T>& set = *m_set;
    forIjkRun(*this, first, count, [&](std::size_t n, std::size_t i, std::size_t j, std::size_t k) {
      values[n] = set.get(i, j, k);
    });
  }
  /// The number of values the view presents.
  virtual std::size_t getSize() const { return m_size; }

  std::size_t getTimeStamp() const override { return m_set->getTimeStamp(); }
  std::string getName() const override { return m_set->getName(); }
  KiDataSet::DataBinding getBinding() const override { return m_set->getBinding(); }
  T getMin() const override { return m_set->getMin(); }
  T getMax() const override { return m_set->getMax(); }

 private:
  const KiDataSetIjk<T>* m_set;
  std::size_t m_size = 0;
};
