// The part of the one-id views of (i, j) and (i, j, k) data sets that is the wrapped set's.
#pragma once

#include <cstddef>
#include <string>

#include "gridlux/KiDataSet.h"

// Name, binding, stamp and bounds are the wrapped set's (borrowed), asked on every call; the
// size is fixed at construction. The views add get(id).
template <typename T, typename Set>
class KxDataSetIForwarder : public KiDataSetI<T> {
 public:
  ~KxDataSetIForwarder() override = default;

  /// The number of values the view presents.
  virtual std::size_t getSize() const { return m_size; }

  std::size_t getTimeStamp() const override { return m_set->getTimeStamp(); }
  std::string getName() const override { return m_set->getName(); }
  KiDataSet::DataBinding getBinding() const override { return m_set->getBinding(); }
  T getMin() const override { return m_set->getMin(); }
  T getMax() const override { return m_set->getMax(); }

 protected:
  KxDataSetIForwarder(const Set& set, std::size_t size) : m_set(&set), m_size(size) {}

  const Set* m_set;

 private:
  std::size_t m_size;
};
