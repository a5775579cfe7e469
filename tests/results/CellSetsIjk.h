// Per-cell (i, j, k) and (i, j) data sets whose values the tests set, for the structured
// per-cell-to-per-node conversions.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "gridlux/Gridlux.h"

namespace cellsets {

/// Values at i + ni (j + nj k), I fastest; touch() after an edit.
template <typename T>
struct SetIjk : KiDataSetIjk<T> {
  std::string name;
  KiDataSet::DataBinding binding;
  std::size_t ni, nj;
  std::vector<T> values;
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  SetIjk(std::string n, std::size_t i, std::size_t j, std::vector<T> v,
         KiDataSet::DataBinding b = KiDataSet::PER_CELL)
      : name(std::move(n)), binding(b), ni(i), nj(j), values(std::move(v)) {}
  T get(std::size_t i, std::size_t j, std::size_t k) const override {
    return values.at(i + ni * (j + nj * k));
  }
  void touch() { stamp = KxTimeStamp::getTimeStamp(); }
  std::size_t getTimeStamp() const override { return stamp; }
  std::string getName() const override { return name; }
  KiDataSet::DataBinding getBinding() const override { return binding; }
  T getMin() const override { return T{}; }
  T getMax() const override { return T{}; }
};

/// Values at i + ni j, I fastest; touch() after an edit.
template <typename T>
struct SetIj : KiDataSetIj<T> {
  std::string name;
  KiDataSet::DataBinding binding;
  std::size_t ni;
  std::vector<T> values;
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  SetIj(std::string n, std::size_t i, std::vector<T> v,
        KiDataSet::DataBinding b = KiDataSet::PER_CELL)
      : name(std::move(n)), binding(b), ni(i), values(std::move(v)) {}
  T get(std::size_t i, std::size_t j) const override { return values.at(i + ni * j); }
  void touch() { stamp = KxTimeStamp::getTimeStamp(); }
  std::size_t getTimeStamp() const override { return stamp; }
  std::string getName() const override { return name; }
  KiDataSet::DataBinding getBinding() const override { return binding; }
  T getMin() const override { return T{}; }
  T getMax() const override { return T{}; }
};

/// Equal values, NaN matching NaN.
inline bool sameValues(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t n = 0; n < a.size(); ++n) {
    if (a[n] != a[n] && b[n] != b[n]) continue;
    if (a[n] != b[n]) return false;
  }
  return true;
}

}  // namespace cellsets
