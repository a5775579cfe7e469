// An (i, j) data set seen through one linear cell or node id.
#pragma once

#include <cstddef>
#include <string>

#include "gridlux/KiDataSet.h"
#include "gridlux/KxIToIj.h"

// Per-cell values are addressed by i + j ni, any other binding by the node id i + j (ni + 1);
// binding, stride and size are fixed at construction. Name, binding, stamp and bounds are the
// wrapped set's (borrowed). Ids are not checked; the extractors check the binding.
template <typename T>
class KxDataSetIFromIj : public KiDataSetI<T>, public KxIToIj {
 public:
  KxDataSetIFromIj(const KiDataSetIj<T>& set, std::size_t ni, std::size_t nj)
      : KxIToIj(ni, set.getBinding() == KiDataSet::PER_CELL), m_set(&set) {
    m_size = (set.getBinding() == KiDataSet::PER_CELL ? nj : nj + 1) * getStride();
  }
  ~KxDataSetIFromIj() override = default;

  T get(std::size_t id) const override {
    std::size_t i, j;
    getIj(id, i, j);
    return m_set->get(i, j);
  }
  /// The number of values the view presents.
  virtual std::size_t getSize() const { return m_size; }

  std::size_t getTimeStamp() const override { return m_set->getTimeStamp(); }
  std::string getName() const override { return m_set->getName(); }
  KiDataSet::DataBinding getBinding() const override { return m_set->getBinding(); }
  T getMin() const override { return m_set->getMin(); }
  T getMax() const override { return m_set->getMax(); }

 private:
  const KiDataSetIj<T>* m_set;
  std::size_t m_size = 0;
};
