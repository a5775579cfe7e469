// Result data sets on two indices: the scalar and vector sets of structured result surfaces.
#pragma once

#include <cassert>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KeXtractedDataSet.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KxIjToI.h"

/// A bounded data set on (i, j) that also tells its extents.
template <typename S>
class GRIDLUX_API KeXDataSetIj : public virtual KiDataSetIj<S>,
                                 public virtual KeXBoundedDataSet<S> {
 public:
  /// Extent along I.
  virtual std::size_t getSizeI() const = 0;
  /// Extent along J.
  virtual std::size_t getSizeJ() const = 0;
};

/// A result data set whose value (i, j) lies at flat index i + j x getSizeI(), I fastest.
///
/// The extents are node or cell counts according to the binding. A producer sizes the set with
/// resize, then stores values with set (no stamp, caches untouched) before the first query.
/// Bounds, statistics and the dump are those of the flat values; the dump does not show the
/// extents.
template <typename T, typename S>
class GRIDLUX_API KeXtractedDataSetIj : public KeXDataSetIj<S>,
                                        public virtual KeXtractedDataSet<T, S>,
                                        public KxIjToI {
 public:
  std::size_t getSizeI() const override { return m_sizeI; }
  std::size_t getSizeJ() const override { return m_sizeJ; }

  /// Value (i, j). @throw std::out_of_range when its flat index is not below the number of
  /// values (an assertion in debug builds).
  S get(std::size_t i, std::size_t j) const override { return S(this->m_values[index(i, j)]); }

  /// Sizes the set to ni x nj: values kept up to the new count, new ones equal to fill; both
  /// caches invalid and a new time stamp, even when the extents do not change.
  /// @throw std::length_error when ni x nj overflows size_t; the set is then unchanged.
  void resize(std::size_t ni, std::size_t nj, const T& fill = T{}) {
    this->m_values.resize(KxIjToI::getCount(ni, nj), fill);
    m_sizeI = ni;
    m_sizeJ = nj;
    this->updateTimeStamp();
  }

  /// Stores value (i, j); no stamp, caches untouched. @throw std::out_of_range when its flat
  /// index is not below the number of values (an assertion in debug builds); nothing is written.
  void set(std::size_t i, std::size_t j, const T& value) { this->m_values[index(i, j)] = value; }
  /// The values, (i, j) at i + j x getSizeI(), for producers that write them all after resize
  /// (distinct values from several threads at once); as set, no stamp and caches untouched.
  T* getValuesToWrite() { return this->m_values.data(); }

  /// Empties the values and forgets the extents (0 x 0); both caches invalid, new time stamp.
  /// Name, binding and source stamps stay.
  void clear() {
    KeXtractedDataSet<T, S>::clear();
    m_sizeI = 0;
    m_sizeJ = 0;
  }

 protected:
  std::size_t m_sizeJ = 0;

 private:
  std::size_t index(std::size_t i, std::size_t j) const {
    // Inside the extents, i + j x sizeI is below sizeI x sizeJ, which resize checked: no wrap,
    // and no division to find out.
    if (i < this->m_sizeI && j < m_sizeJ) {
      const std::size_t flat = getIndex(i, j);
      if (flat < this->m_values.size()) return flat;
    }
    std::size_t flat = 0;
    const bool inside = getCheckedIndex(i, j, this->m_values.size(), flat);
    assert(inside && "KeXtractedDataSetIj: index outside the values");
    if (!inside) throwOutside(i, j, this->m_values.size());
    return flat;
  }
  // Apart from index, so that its checks stay small enough to inline.
  [[noreturn]] static void throwOutside(std::size_t i, std::size_t j, std::size_t count);
};

template <typename T, typename S>
void KeXtractedDataSetIj<T, S>::throwOutside(std::size_t i, std::size_t j, std::size_t count) {
  throw std::out_of_range("KeXtractedDataSetIj: (" + std::to_string(i) + "," + std::to_string(j) +
                          ") outside the " + std::to_string(count) + " values");
}

/// The two-index scalar result set, seen by applications as a KiScalardSetIj.
template <typename T>
class GRIDLUX_API KeXtractedScalarSetIj : public KeXtractedDataSetIj<T, double>,
                                          public KeXtractedScalarSet<T> {
 public:
  /// An empty 0 x 0 set with a new time stamp; the source stamps match no real stamp.
  KeXtractedScalarSetIj(const std::string& name, KiDataSet::DataBinding binding)
      : KeXtractedDataSet<T, double>(name, binding) {}
  /// Deep copy with the same extents, stamps and caches.
  KeXtractedScalarSetIj(const KeXtractedScalarSetIj&) = default;
};

/// The two-index vector result set, seen by applications as a KiVec3dSetIj.
template <typename T>
class GRIDLUX_API KeXtractedVec3SetIj : public KeXtractedDataSetIj<T, T>,
                                        public KeXtractedVec3Set<T> {
 public:
  /// An empty 0 x 0 set with a new time stamp; the source stamps match no real stamp.
  KeXtractedVec3SetIj(const std::string& name, KiDataSet::DataBinding binding)
      : KeXtractedDataSet<T, T>(name, binding) {}
  /// Deep copy with the same extents, stamps and caches.
  KeXtractedVec3SetIj(const KeXtractedVec3SetIj&) = default;
};
