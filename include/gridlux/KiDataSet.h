// Data-set interfaces: named scalar or vector values bound to nodes or cells.
#pragma once

#include <cstddef>
#include <ostream>
#include <stdexcept>
#include <string>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"

/// Root of the data-set family. Implementations must change the stamp whenever a value, the name
/// or the binding changes.
class GRIDLUX_API KiDataSet {
 public:
  /// Where the values live.
  enum DataBinding { PER_CELL = 0, PER_NODE = 1 };

  KiDataSet() = default;
  KiDataSet(const KiDataSet&) = default;
  KiDataSet& operator=(const KiDataSet&) { return *this; }
  virtual ~KiDataSet() = default;

  virtual std::size_t getTimeStamp() const = 0;
  virtual std::string getName() const = 0;
  virtual DataBinding getBinding() const = 0;

  friend GRIDLUX_API std::ostream& operator<<(std::ostream& os, const KiDataSet& d);

 protected:
  /// "# dataset name" and the name.
  virtual std::ostream& toStream(std::ostream& os) const;
};

/// A data set with bounds: getMin and getMax give the smallest and the largest value of the set.
/// For a vector set they are the shortest and the longest vector of the set (compared by length;
/// not componentwise bounds), as the library's own result sets give them. The library reads a
/// scalar set's getMax where an extractor's header lists it (a contour level equal to node
/// values); a vector set's bounds only when the set is printed (operator<<).
template <typename T>
class KiBoundedDataSet : public virtual KiDataSet {
 public:
  virtual T getMin() const = 0;
  virtual T getMax() const = 0;

 protected:
  std::ostream& toStream(std::ostream& os) const override {
    KiDataSet::toStream(os);
    os << "# min " << std::endl << getMin() << std::endl;
    os << "# max " << std::endl << getMax() << std::endl;
    return os;
  }
};

/// Values addressed by one id (a node id or a cell id).
template <typename T>
class KiDataSetI : public virtual KiBoundedDataSet<T> {
 public:
  virtual T get(std::size_t i) const = 0;
};

/// Values addressed by (i, j).
template <typename T>
class KiDataSetIj : public virtual KiBoundedDataSet<T> {
 public:
  virtual T get(std::size_t i, std::size_t j) const = 0;
};

/// Values addressed by (i, j, k).
template <typename T>
class KiDataSetIjk : public virtual KiBoundedDataSet<T> {
 public:
  virtual T get(std::size_t i, std::size_t j, std::size_t k) const = 0;

  /// Reads a row of count values: out[n] is the value at (i, j, k) moved n steps along axis
  /// (0: i, 1: j, 2: k), for n from 0 to count - 1. Extractors read runs of values through it
  /// (the logical slices of structured meshes do); an application storing its values in arrays
  /// may override it with a copy, which must equal get value for value. The caller keeps every
  /// index of the row inside the set. The default calls get once per value, in row order. Like
  /// get, it may be called from several threads at once (distinct rows) during parallel
  /// extractions.
  /// @throw std::invalid_argument for an axis other than 0, 1 and 2 (the default; nothing is
  /// written).
  virtual void getValueRow(std::size_t i, std::size_t j, std::size_t k, int axis, std::size_t count,
                           T* out) const {
    switch (axis) {
      case 0:
        for (std::size_t n = 0; n < count; ++n) out[n] = get(i + n, j, k);
        break;
      case 1:
        for (std::size_t n = 0; n < count; ++n) out[n] = get(i, j + n, k);
        break;
      case 2:
        for (std::size_t n = 0; n < count; ++n) out[n] = get(i, j, k + n);
        break;
      default:
        throw std::invalid_argument("KiDataSetIjk::getValueRow: axis " + std::to_string(axis) +
                                    " is not 0, 1 or 2");
    }
  }
};

using KiScalardSetI = KiDataSetI<double>;
using KiVec3dSetI = KiDataSetI<KbVec3<double>>;
using KiScalardSetIj = KiDataSetIj<double>;
using KiVec3dSetIj = KiDataSetIj<KbVec3<double>>;
using KiScalardSetIjk = KiDataSetIjk<double>;
using KiVec3dSetIjk = KiDataSetIjk<KbVec3<double>>;
