// Data-set interfaces: named scalar or vector values bound to nodes or cells.
#pragma once

#include <cstddef>
#include <ostream>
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

/// A data set with bounds.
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
};

using KiScalardSetI = KiDataSetI<double>;
using KiVec3dSetI = KiDataSetI<KbVec3<double>>;
using KiScalardSetIj = KiDataSetIj<double>;
using KiVec3dSetIj = KiDataSetIj<KbVec3<double>>;
using KiScalardSetIjk = KiDataSetIjk<double>;
using KiVec3dSetIjk = KiDataSetIjk<KbVec3<double>>;
