// Result data sets on three indices: per-node results of structured volume meshes and the
// integer cell-id sets.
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
#include "gridlux/KxIjkToI.h"

/// A bounded data set on (i, j, k) that also tells its extents.
template <typename S>
class GRIDLUX_API KeXDataSetIjk : public virtual KiDataSetIjk<S>,
                                  public virtual KeXBoundedDataSet<S> {
 public:
  /// Extent along I.
  virtual std::size_t getSizeI() const = 0;
  /// Extent along J.
  virtual std::size_t getSizeJ() const = 0;
  /// Extent along K.
  virtual std::size_t getSizeK() const = 0;
};

/// A result data set whose value (i, j, k) lies at flat index i + j x sizeI + k x sizeI x sizeJ.
///
/// A producer sizes the set with resize, then stores values with set (no stamp, caches
/// untouched) before the first query. Bounds, statistics and the dump are those of the flat
/// values; the dump does not show the extents.
template <typename T, typename S>
class GRIDLUX_API KeXtractedDataSetIjk : public KeXDataSetIjk<S>,
                                         public virtual KeXtractedDataSet<T, S>,
                                         public KxIjkToI {
 public:
  std::size_t getSizeI() const override { return m_strideI; }
  std::size_t getSizeJ() const override { return m_sizeJ; }
  std::size_t getSizeK() const override { return m_sizeK; }

  /// Value (i, j, k). @throw std::out_of_range when its flat index is not below the number of
  /// values (an assertion in debug builds).
  S get(std::size_t i, std::size_t j, std::size_t k) const override {
    return S(this->m_values[index(i, j, k)]);
  }

  /// Sizes the set to ni x nj x nk: values kept up to the new count, new ones equal to fill;
  /// both caches invalid and a new time stamp, even when the extents do not change.
  /// @throw std::length_error when the count overflows size_t; the set is then unchanged.
  void resize(std::size_t ni, std::size_t nj, std::size_t nk, const T& fill = T{}) {
    this->m_values.resize(KxIjkToI::getCount(ni, nj, nk), fill);
    m_strideI = ni;
    m_strideIJ = ni * nj;
    m_sizeJ = nj;
    m_sizeK = nk;
    this->updateTimeStamp();
  }

  /// Stores value (i, j, k); no stamp, caches untouched. @throw std::out_of_range when its flat
  /// index is not below the number of values (an assertion in debug builds); nothing is written.
  void set(std::size_t i, std::size_t j, std::size_t k, const T& value) {
    this->m_values[index(i, j, k)] = value;
  }

  /// Empties the values and forgets the extents (0 x 0 x 0); both caches invalid, new time
  /// stamp. Name, binding and source stamps stay.
  void clear() {
    KeXtractedDataSet<T, S>::clear();
    m_strideI = 0;
    m_strideIJ = 0;
    m_sizeJ = 0;
    m_sizeK = 0;
  }

 protected:
  std::size_t m_sizeJ = 0;
  std::size_t m_sizeK = 0;

 private:
  std::size_t index(std::size_t i, std::size_t j, std::size_t k) const {
    std::size_t flat = 0;
    const bool inside = getCheckedIndex(i, j, k, this->m_values.size(), flat);
    assert(inside && "KeXtractedDataSetIjk: index outside the values");
    if (!inside)
      throw std::out_of_range("KeXtractedDataSetIjk: (" + std::to_string(i) + "," +
                              std::to_string(j) + "," + std::to_string(k) + ") outside the " +
                              std::to_string(this->m_values.size()) + " values");
    return flat;
  }
};

/// The three-index scalar result set, seen by applications as a KiScalardSetIjk. With T = int
/// it stores integers (cell ids) and reads them, their bounds and statistics as doubles.
template <typename T>
class GRIDLUX_API KeXtractedScalarSetIjk : public KeXtractedDataSetIjk<T, double>,
                                           public KeXtractedScalarSet<T> {
 public:
  /// An empty 0 x 0 x 0 set with a new time stamp; the source stamps match no real stamp.
  KeXtractedScalarSetIjk(const std::string& name, KiDataSet::DataBinding binding)
      : KeXtractedDataSet<T, double>(name, binding) {}
  /// Deep copy with the same extents, stamps and caches.
  KeXtractedScalarSetIjk(const KeXtractedScalarSetIjk&) = default;
};

/// The three-index vector result set, seen by applications as a KiVec3dSetIjk.
template <typename T>
class GRIDLUX_API KeXtractedVec3SetIjk : public KeXtractedDataSetIjk<T, T>,
                                         public KeXtractedVec3Set<T> {
 public:
  /// An empty 0 x 0 x 0 set with a new time stamp; the source stamps match no real stamp.
  KeXtractedVec3SetIjk(const std::string& name, KiDataSet::DataBinding binding)
      : KeXtractedDataSet<T, T>(name, binding) {}
  /// Deep copy with the same extents, stamps and caches.
  KeXtractedVec3SetIjk(const KeXtractedVec3SetIjk&) = default;
};
