// Per-node values in large-array storage.
#include "framework/KxNodeValueSet.h"

#include <limits>
#include <stdexcept>

#include "gridlux/KeXtractedDataSetI.h"
#include "gridlux/KxTimeStamp.h"

// Holds one double per node in a reusable block and finds its bounds on demand. Values must be
// written after resize and before the first getMin or getMax: that query scans them and caches
// both bounds, which later writes through the pointer do not refresh.
KxNodeValueSet::KxNodeValueSet() : m_timeStamp(KxTimeStamp::getTimeStamp()) {}

double KxNodeValueSet::getMin() const {
  computeBounds();
  return m_min;
}

double KxNodeValueSet::getMax() const {
  computeBounds();
  return m_max;
}

double KxNodeValueSet::get(std::size_t i) const {
  if (i >= m_size) throw std::out_of_range("KxNodeValueSet::get: id past the values");
  return m_values[i];
}

double* KxNodeValueSet::resize(std::size_t n) {
  // The deleter's count serves as the capacity: going from 1000 values to 10 keeps the block, and
  // m_size alone shrinks.
  if (!m_values || n > m_values.get_deleter().count) {
    // Released first, so that the cache may hand the same block back.
    m_values.reset();
    m_values = kxMakeLargeArray<double>(n);
  }
  m_size = n;
  m_boundsValid = false;
  m_timeStamp = KxTimeStamp::getTimeStamp();
  return m_values.get();
}

void KxNodeValueSet::computeBounds() const {
  if (m_boundsValid) return;
  // With no values, or only NaN, these limits remain as the result, so the minimum is then above
  // the maximum.
  double lo = std::numeric_limits<double>::max();
  double hi = std::numeric_limits<double>::lowest();
  for (std::size_t i = 0; i < m_size; ++i) {
    const double v = m_values[i];
    if (lo > v) lo = v;
    if (v > hi) hi = v;
  }
  m_min = lo;
  m_max = hi;
  m_boundsValid = true;
}

const double* kxScalarArray(const KiScalardSetI& set, std::size_t& size) {
  if (const auto* own = dynamic_cast<const KxNodeValueSet*>(&set)) {
    size = own->getSize();
    return own->data();
  }
  if (const auto* result = dynamic_cast<const KeXtractedScalarSetI<double>*>(&set)) {
    size = result->getValues().size();
    return result->getValues().data();
  }
  size = 0;
  return nullptr;
}
