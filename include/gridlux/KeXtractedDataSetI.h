// Result data sets on one index (node id or cell id): the scalar and vector sets of unstructured
// results.
#pragma once

#include <cassert>
#include <cstddef>
#include <string>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KeXtractedDataSet.h"

/// A result data set whose value i belongs to node i (PER_NODE) or cell i (PER_CELL).
///
/// Producers fill a set with resize (or assign, or reserve) followed by set (or append); those
/// single-value writes take no stamp and leave the caches alone, so they belong between the
/// sizing and the first query.
template <typename T, typename S>
class GRIDLUX_API KeXtractedDataSetI : public KeXDataSetI<S>,
                                       public virtual KeXtractedDataSet<T, S> {
 public:
  std::size_t getSize() const override { return this->m_values.size(); }

  /// Value i. @throw std::out_of_range when i is not smaller than getSize().
  S get(std::size_t i) const override {
    assert(i < this->m_values.size());
    return S(this->m_values.at(i));
  }

  /// Resizes the values to n (existing values kept, new ones zero in every component),
  /// invalidates both caches and takes a new time stamp, even when n is the current size.
  void resize(std::size_t n) {
    this->m_values.resize(n, T{});
    this->updateTimeStamp();
  }

  /// Replaces the values by n copies of fill; caches invalid, new time stamp.
  void assign(std::size_t n, const T& fill) {
    this->m_values.assign(n, fill);
    this->updateTimeStamp();
  }

  /// Reserves room for n values without changing them; caches invalid, new time stamp.
  void reserve(std::size_t n) {
    this->m_values.reserve(n);
    this->updateTimeStamp();
  }

  /// Stores value i; no stamp, caches untouched. @throw std::out_of_range when i is not smaller
  /// than getSize().
  void set(std::size_t i, const T& value) {
    assert(i < this->m_values.size());
    this->m_values.at(i) = value;
  }

  /// Appends one value; no stamp, caches untouched.
  void append(const T& value) { this->m_values.push_back(value); }
};

/// The indexed scalar result set, seen by applications as a KiScalardSetI.
template <typename T>
class GRIDLUX_API KeXtractedScalarSetI : public KeXtractedDataSetI<T, double>,
                                         public KeXtractedScalarSet<T> {
 public:
  /// An empty set with a new time stamp; the source stamps match no real stamp.
  KeXtractedScalarSetI(const std::string& name, KiDataSet::DataBinding binding)
      : KeXtractedDataSet<T, double>(name, binding) {}
  /// Deep copy with the same stamps and caches.
  KeXtractedScalarSetI(const KeXtractedScalarSetI&) = default;
};

/// The indexed vector result set, seen by applications as a KiVec3dSetI.
template <typename T>
class GRIDLUX_API KeXtractedVec3SetI : public KeXtractedDataSetI<T, T>,
                                       public KeXtractedVec3Set<T> {
 public:
  /// An empty set with a new time stamp; the source stamps match no real stamp.
  KeXtractedVec3SetI(const std::string& name, KiDataSet::DataBinding binding)
      : KeXtractedDataSet<T, T>(name, binding) {}
  /// Deep copy with the same stamps and caches.
  KeXtractedVec3SetI(const KeXtractedVec3SetI&) = default;
};
