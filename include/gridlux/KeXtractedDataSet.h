// Result data sets: values, name, binding, stamps and lazily cached bounds and statistics.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KxTimeStamp.h"

/// A bounded data set that also publishes its mean and standard deviation.
/// @tparam S type of the bounds and statistics (double or KbVec3<double>).
template <typename S>
class GRIDLUX_API KeXBoundedDataSet : public virtual KiBoundedDataSet<S> {
 public:
  /// Mean of the values (per component for vectors); 0 for an empty set.
  virtual S getMean() const = 0;
  /// Population standard deviation (per component for vectors); 0 for an empty set.
  virtual S getStandardDeviation() const = 0;
};

/// A bounded data set on one index that also tells its number of values.
template <typename S>
class GRIDLUX_API KeXDataSetI : public virtual KiDataSetI<S>, public virtual KeXBoundedDataSet<S> {
 public:
  /// Number of values.
  virtual std::size_t getSize() const = 0;
};

/// Type of the cached mean and variance of a set that stores T: T itself, except for integer
/// values, whose variance can reach the square of their range.
template <typename T>
struct KeStatisticsType {
  using Type = T;
};
template <>
struct KeStatisticsType<int> {
  using Type = std::int64_t;
};

/// Common state of every result data set.
///
/// The bounds and the statistics are two independent caches, each computed on its first query
/// after a change of the values. Whatever changes the values as a whole (clear, resize, refill)
/// invalidates both caches and takes a new time stamp. Besides its own stamp the set records the
/// stamps of the result topology and of the input set it was last filled from, so that its
/// producer can tell whether a refill is needed. Not thread-safe: queries write the caches.
/// @tparam T stored value type, S type of the bounds and statistics seen through the interfaces.
template <typename T, typename S>
class GRIDLUX_API KeXtractedDataSet : public virtual KeXBoundedDataSet<S> {
 public:
  /// An empty set with a new time stamp and no recorded source stamps.
  KeXtractedDataSet(const std::string& name, KiDataSet::DataBinding binding)
      : m_timeStamp(KxTimeStamp::getTimeStamp()), m_binding(binding), m_name(name) {}
  /// An empty set named "" bound PER_NODE.
  KeXtractedDataSet() : KeXtractedDataSet(std::string(), KiDataSet::PER_NODE) {}
  /// Deep copy: values, stamps and caches; no new stamp.
  KeXtractedDataSet(const KeXtractedDataSet&) = default;
  ~KeXtractedDataSet() override = default;

  std::size_t getTimeStamp() const override { return m_timeStamp; }
  std::string getName() const override { return m_name; }
  KiDataSet::DataBinding getBinding() const override { return m_binding; }

  /// Smallest value (vector sets: the shortest vector); computes the bounds when needed.
  S getMin() const override {
    computeMinMax();
    return S(m_min);
  }
  /// Largest value (vector sets: the longest vector); computes the bounds when needed.
  S getMax() const override {
    computeMinMax();
    return S(m_max);
  }
  /// Brings the cached bounds up to date.
  virtual void computeMinMax() const = 0;

  /// Empties the values, invalidates both caches and takes a new time stamp. Name, binding and
  /// the recorded source stamps stay.
  void clear() {
    m_values.clear();
    updateTimeStamp();
  }

  /// Marks the end of a batch of writes: new time stamp, both caches invalid.
  void updateTimeStamp() {
    m_minMaxValid = false;
    m_statisticsValid = false;
    m_timeStamp = KxTimeStamp::getTimeStamp();
  }

  /// True when both stamps equal the recorded source stamps, that is when the values were last
  /// computed for this topology and this input set.
  bool matchesInputStamps(std::size_t topologyStamp, std::size_t dataSetStamp) const {
    return topologyStamp == m_topologyStamp && dataSetStamp == m_inputStamp;
  }
  /// Records the source stamps of a refill and takes a new time stamp.
  void setInputStamps(std::size_t topologyStamp, std::size_t dataSetStamp) {
    m_topologyStamp = topologyStamp;
    m_inputStamp = dataSetStamp;
    m_timeStamp = KxTimeStamp::getTimeStamp();
  }
  /// Recorded stamp of the result topology; KX_NO_TIME_STAMP until recorded.
  std::size_t getTopologyStamp() const { return m_topologyStamp; }
  /// Recorded stamp of the input data set; KX_NO_TIME_STAMP until recorded.
  std::size_t getInputStamp() const { return m_inputStamp; }

  /// The stored values, in index order.
  const std::vector<T>& getValues() const { return m_values; }

 protected:
  /// "# dataset name", the name, the bounds when there are values ("# min ", "# max "),
  /// "# dataset size", the count, then one value per line.
  std::ostream& toStream(std::ostream& os) const override {
    if (m_values.empty()) {
      KiDataSet::toStream(os);
    } else {
      KiBoundedDataSet<S>::toStream(os);
    }
    os << "# dataset size" << std::endl << m_values.size() << std::endl;
    for (const T& v : m_values) os << v << std::endl;
    return os;
  }

  std::vector<T> m_values;
  std::size_t m_timeStamp;
  std::size_t m_topologyStamp = KX_NO_TIME_STAMP;
  std::size_t m_inputStamp = KX_NO_TIME_STAMP;
  mutable T m_min{};
  mutable T m_max{};
  mutable bool m_minMaxValid = false;
  mutable typename KeStatisticsType<T>::Type m_mean{};
  mutable typename KeStatisticsType<T>::Type m_variance{};
  mutable bool m_statisticsValid = false;
  KiDataSet::DataBinding m_binding;
  std::string m_name;
};

/// Bounds and statistics of scalar values.
template <typename T>
class GRIDLUX_API KeXtractedScalarSet : public virtual KeXtractedDataSet<T, double> {
 public:
  /// Smallest and largest value by strict comparisons in index order; an empty set reports the
  /// largest finite value as minimum and its negation as maximum. NaN never becomes a bound.
  void computeMinMax() const override {
    if (this->m_minMaxValid) return;
    T lo = std::numeric_limits<T>::max();
    T hi = std::numeric_limits<T>::lowest();
    for (const T& v : this->m_values) {
      if (lo > v) lo = v;
      if (v > hi) hi = v;
    }
    this->m_min = lo;
    this->m_max = hi;
    this->m_minMaxValid = true;
  }
  double getMean() const override {
    computeStatistics();
    return static_cast<double>(this->m_mean);
  }
  double getStandardDeviation() const override {
    computeStatistics();
    return std::sqrt(static_cast<double>(this->m_variance));
  }

 protected:
  /// One-pass population mean and variance. Rounding can leave sum of squares minus mean times
  /// sum slightly below zero; the variance is clamped to 0 so the deviation is never NaN.
  /// Integer values go through integerStatistics.
  void computeStatistics() const {
    if (this->m_statisticsValid) return;
    if constexpr (std::is_integral<T>::value) {
      integerStatistics(this->m_values, this->m_mean, this->m_variance);
      this->m_statisticsValid = true;
    } else {
      this->m_mean = T(0);
      this->m_variance = T(0);
      const std::size_t n = this->m_values.size();
      if (n > 0) {
        T sum = T(0);
        T sumSq = T(0);
        for (const T& v : this->m_values) {
          sum += v;
          sumSq += v * v;
        }
        const T dn = static_cast<T>(n);
        this->m_mean = sum / dn;
        this->m_variance = (sumSq - this->m_mean * sum) / dn;
        if (this->m_variance < T(0)) this->m_variance = T(0);
      }
      this->m_statisticsValid = true;
    }
  }

  /// Mean and variance of integer values as truncating integer divisions, mean = sum / n and
  /// variance = (sum of squares - mean * sum) / n. The sums are exact in 64 bits while they fit
  /// (the sum signed, the sum of squares unsigned) and go on in double beyond, so no set
  /// overflows; the variance keeps 64 bits.
  template <typename I>
  static void integerStatistics(const std::vector<I>& values, std::int64_t& mean,
                                std::int64_t& variance) {
    mean = 0;
    variance = 0;
    const std::size_t n = values.size();
    if (n > 0) {
      constexpr std::int64_t kMaxSum = std::numeric_limits<std::int64_t>::max();
      constexpr std::int64_t kMinSum = std::numeric_limits<std::int64_t>::min();
      constexpr std::uint64_t kMaxSumSq = std::numeric_limits<std::uint64_t>::max();
      std::int64_t sum = 0;
      std::uint64_t sumSq = 0;
      double wideSum = 0.0;
      double wideSumSq = 0.0;
      bool exactSum = true;
      bool exactSumSq = true;
      for (const I& value : values) {
        const std::int64_t v = value;
        if (exactSum && (v > 0 ? sum > kMaxSum - v : sum < kMinSum - v)) {
          exactSum = false;
          wideSum = static_cast<double>(sum);
        }
        if (exactSum) {
          sum += v;
        } else {
          wideSum += static_cast<double>(v);
        }
        const std::uint64_t sq = static_cast<std::uint64_t>(v * v);
        if (exactSumSq && sumSq > kMaxSumSq - sq) {
          exactSumSq = false;
          wideSumSq = static_cast<double>(sumSq);
        }
        if (exactSumSq) {
          sumSq += sq;
        } else {
          wideSumSq += static_cast<double>(sq);
        }
      }
      if (exactSum && exactSumSq) {
        const std::int64_t count = static_cast<std::int64_t>(n);
        mean = sum / count;
        // mean and sum share their sign and |mean * sum| <= sum^2 / n <= sumSq, so the product
        // fits and the difference is not negative.
        const std::uint64_t absMean = static_cast<std::uint64_t>(mean < 0 ? -mean : mean);
        const std::uint64_t absSum =
            sum < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(sum) : std::uint64_t(sum);
        variance = static_cast<std::int64_t>((sumSq - absMean * absSum) / std::uint64_t(n));
      } else {
        const double dn = static_cast<double>(n);
        const double s = exactSum ? static_cast<double>(sum) : wideSum;
        const double sq = exactSumSq ? static_cast<double>(sumSq) : wideSumSq;
        const double m = std::trunc(s / dn);
        // No variance of int values exceeds 2^62 (half their range, squared); the clamp keeps
        // rounding from leaving [0, 2^62].
        const double var = std::trunc((sq - m * s) / dn);
        mean = static_cast<std::int64_t>(m);
        variance = static_cast<std::int64_t>(std::min(std::max(var, 0.0), 4611686018427387904.0));
      }
    }
  }
};

/// Bounds (by length) and per-component statistics of vector values.
template <typename T>
class GRIDLUX_API KeXtractedVec3Set : public virtual KeXtractedDataSet<T, T> {
 public:
  /// The shortest and the longest vector of the set (members of the set, not componentwise
  /// bounds); among vectors of equal length the first in index order wins. (0,0,0) for both when
  /// the set is empty or holds only zero vectors.
  void computeMinMax() const override {
    if (this->m_minMaxValid) return;
    T lo(0, 0, 0);
    T hi(0, 0, 0);
    double shortest = std::numeric_limits<double>::max();
    double longest = 0.0;
    for (const T& v : this->m_values) {
      const double len = v.length();
      if (shortest > len) {
        lo = v;
        shortest = len;
      }
      if (len > longest) {
        hi = v;
        longest = len;
      }
    }
    this->m_min = lo;
    this->m_max = hi;
    this->m_minMaxValid = true;
  }
  T getMean() const override {
    computeStatistics();
    return this->m_mean;
  }
  T getStandardDeviation() const override {
    computeStatistics();
    const T& var = this->m_variance;
    return T(std::sqrt(var.x), std::sqrt(var.y), std::sqrt(var.z));
  }

 protected:
  /// "# dataset name", the name, the lengths of the shortest ("# min length ") and longest
  /// ("# max length") vectors when there are values, "# dataset size", the count, then one
  /// "(x,y,z)" per line.
  std::ostream& toStream(std::ostream& os) const override {
    KiDataSet::toStream(os);
    if (!this->m_values.empty()) {
      os << "# min length " << std::endl << this->getMin().length() << std::endl;
      os << "# max length" << std::endl << this->getMax().length() << std::endl;
    }
    os << "# dataset size" << std::endl << this->m_values.size() << std::endl;
    for (const T& v : this->m_values) os << v << std::endl;
    return os;
  }

  /// Per-component one-pass population mean and variance, each variance component clamped to 0
  /// against rounding.
  void computeStatistics() const {
    if (this->m_statisticsValid) return;
    T mean(0, 0, 0);
    T var(0, 0, 0);
    const std::size_t n = this->m_values.size();
    if (n > 0) {
      T sum(0, 0, 0);
      T sumSq(0, 0, 0);
      for (const T& v : this->m_values) {
        sum += v;
        sumSq += T(v.x * v.x, v.y * v.y, v.z * v.z);
      }
      const double dn = static_cast<double>(n);
      mean = sum / dn;
      var = T((sumSq.x - mean.x * sum.x) / dn, (sumSq.y - mean.y * sum.y) / dn,
              (sumSq.z - mean.z * sum.z) / dn);
      for (std::size_t c = 0; c < 3; ++c)
        if (var[c] < 0.0) var[c] = 0.0;
    }
    this->m_mean = mean;
    this->m_variance = var;
    this->m_statisticsValid = true;
  }
};

/// Order of the sets of a result mesh: by name (byte-wise, unsigned), then by binding (signed),
/// so PER_CELL precedes PER_NODE. A collection so ordered holds at most one set per
/// (name, binding).
struct GRIDLUX_API KeDataSetLess {
  bool operator()(const KiDataSet* a, const KiDataSet* b) const {
    const int c = a->getName().compare(b->getName());
    if (c != 0) return c < 0;
    return static_cast<int>(a->getBinding()) < static_cast<int>(b->getBinding());
  }
};
