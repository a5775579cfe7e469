// Data sets and cell filters given by functions of the cell or node address: by id, by (i, j) or
// by (i, j, k).
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "gridlux/Gridlux.h"

namespace app {

/// Values from a function of the address (Index... : an id, (i, j) or (i, j, k)); Base is the
/// matching data set interface. min and max are what getMin and getMax answer.
template <typename Base, typename T, typename... Index>
class FunctionSet : public Base {
 public:
  using Function = std::function<T(Index...)>;
  FunctionSet(Function fn, KiDataSet::DataBinding b, std::string n = "f")
      : f(std::move(fn)), binding(b), name(std::move(n)) {}

  Function f;
  KiDataSet::DataBinding binding;
  std::string name;
  T min{}, max{};
  std::size_t stamp = KxTimeStamp::getTimeStamp();

  T get(Index... at) const override { return f(at...); }
  T getMin() const override { return min; }
  T getMax() const override { return max; }
  std::size_t getTimeStamp() const override { return stamp; }
  std::string getName() const override { return name; }
  KiDataSet::DataBinding getBinding() const override { return binding; }
  void touch() { stamp = KxTimeStamp::getTimeStamp(); }
};

template <typename T>
using FieldI = FunctionSet<KiDataSetI<T>, T, std::size_t>;
template <typename T>
using FieldIj = FunctionSet<KiDataSetIj<T>, T, std::size_t, std::size_t>;
template <typename T>
using FieldIjk = FunctionSet<KiDataSetIjk<T>, T, std::size_t, std::size_t, std::size_t>;

/// Accepts the cells the predicate accepts and counts the questions (atomically: parallel
/// extractions ask from several threads); Base is the cell filter interface of the address.
template <typename Base, typename... Index>
class PredicateFilter : public Base {
 public:
  using Predicate = std::function<bool(Index...)>;
  explicit PredicateFilter(Predicate p) : accept(std::move(p)) {}

  Predicate accept;
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  mutable std::atomic<std::size_t> calls{0};

  bool acceptCell(Index... at) const override {
    ++calls;
    return accept(at...);
  }
  std::size_t getTimeStamp() const override { return stamp; }
  void touch() { stamp = KxTimeStamp::getTimeStamp(); }
};

using CellFilterIj = PredicateFilter<KiCellFilterIj, std::size_t, std::size_t>;
using CellFilterIjk = PredicateFilter<KiCellFilterIjk, std::size_t, std::size_t, std::size_t>;

}  // namespace app
