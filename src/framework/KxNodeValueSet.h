// One value per node id in the library's large-array storage, seen as a scalar set: the per-node
// values an extractor computes for itself (a shape functor's).
#pragma once

#include <cstddef>
#include <string>

#include "framework/KxLargeArray.h"
#include "gridlux/KiDataSet.h"

// Storage of kxMakeLargeArray: from 1 MiB on, whole huge pages that KxMappedCache keeps when the
// set is destroyed, so that the next extractor of a mesh of the same size finds them resident.
// Named "", bound PER_NODE. Not thread-safe: the bounds are cached on the first query.
class KxNodeValueSet : public KiScalardSetI {
 public:
  KxNodeValueSet();
  KxNodeValueSet(const KxNodeValueSet&) = delete;
  KxNodeValueSet& operator=(const KxNodeValueSet&) = delete;

  std::size_t getTimeStamp() const override { return m_timeStamp; }
  std::string getName() const override { return std::string(); }
  DataBinding getBinding() const override { return PER_NODE; }
  // Bounds as a result set gives them: strict comparisons in id order, NaN never a bound.
  double getMin() const override;
  double getMax() const override;
  // @throw std::out_of_range when i is not smaller than getSize().
  double get(std::size_t i) const override;

  std::size_t getSize() const { return m_size; }
  const double* data() const { return m_values.get(); }

  // Makes room for n values and takes a new stamp; the values are unspecified until written (a
  // larger size takes new storage, which may hold another set's former values).
  double* resize(std::size_t n);

 private:
  void computeBounds() const;

  KxLargeArray<double> m_values;
  std::size_t m_size = 0;
  std::size_t m_timeStamp;
  mutable double m_min = 0.0;
  mutable double m_max = 0.0;
  mutable bool m_boundsValid = false;
};

// The values of set as an array: those of a KxNodeValueSet or of the library's result set of
// doubles, with their count; null and 0 for any other set.
const double* kxScalarArray(const KiScalardSetI& set, std::size_t& size);
