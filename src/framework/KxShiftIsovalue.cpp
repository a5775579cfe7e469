// Isovalue nudge: a 1% step towards the nearest different data value, repeated until it moves.
#include "framework/KxShiftIsovalue.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/partitioner.h>

#include "framework/KxParallel.h"

namespace {

// Values per task of the parallel scans.
constexpr std::size_t kGrain = 1 << 15;

// Steps of 1%, 2%, ... 10% of nearest from base in direction s, added up; true with the first
// sum that differs from base in candidate, false when rounding swallows them all.
bool stepOff(double base, double nearest, double s, double& candidate) {
  double f = 0.01;
  candidate = base + nearest * 0.01 * s;
  if (candidate != base) return true;
  while (f < 0.1) {
    f = f + 0.01;
    candidate = candidate + f * nearest * s;
    if (candidate != base) return true;
  }
  return false;
}

// The nudge over values get(0) ... get(count - 1). countEqual(level) counts the values equal to
// level and nearestBeyond(base, below) gives the smallest |value - base| above below (DBL_MAX:
// none); both scan every value, so they are where the time goes.
// maximum() is asked for only when the isovalue has to move.
template <typename Maximum, typename CountEqual, typename NearestBeyond>
double shift(double isovalue, std::size_t count, const Maximum& maximum,
             const CountEqual& countEqual, const NearestBeyond& nearestBeyond) {
  if (count == 0) return isovalue;
  const std::size_t equal = countEqual(isovalue);
  if (equal == 0 || equal == count) return isovalue;

  const bool downwards = isovalue == maximum();
  return shiftIsovalueRounds(isovalue, nearestBeyond(isovalue, 0.0), downwards, nearestBeyond);
}

std::size_t countEqualIn(const double* values, std::size_t first, std::size_t end, double level) {
  std::size_t equal = 0;
  for (std::size_t i = first; i < end; ++i) equal += values[i] == level ? 1 : 0;
  return equal;
}

double nearestIn(const double* values, std::size_t first, std::size_t end, double base,
                 double below) {
  double nearest = DBL_MAX;
  for (std::size_t i = first; i < end; ++i) {
    const double d = std::fabs(values[i] - base);
    if (d > below && d < nearest) nearest = d;
  }
  return nearest;
}

// reduce(first, end) over [0, count), combined by join; in parallel on the module's arena.
template <typename T, typename Reduce, typename Join>
T reduceRanges(std::size_t count, bool parallel, T identity, const Reduce& reduce,
               const Join& join) {
  if (!parallel || count <= kGrain) return reduce(std::size_t{0}, count);
  const std::size_t numBlocks = (count + kGrain - 1) / kGrain;
  std::vector<T> partial(numBlocks, identity);
  tbb::static_partitioner partitioner;
  KxParallel::parallelFor(
      tbb::blocked_range<std::size_t>(0, numBlocks, 1),
      [&](const tbb::blocked_range<std::size_t>& r) {
        for (std::size_t b = r.begin(); b < r.end(); ++b) {
          partial[b] = reduce(b * kGrain, std::min(count, (b + 1) * kGrain));
        }
      },
      partitioner);
  T total = identity;
  for (const T& p : partial) total = join(total, p);
  return total;
}

}  // namespace

double shiftIsovalue(double isovalue, const KiScalardSetI& values, std::size_t begin,
                     std::size_t end) {
  if (begin >= end) return isovalue;
  auto countEqual = [&](double level) {
    std::size_t equal = 0;
    for (std::size_t i = begin; i < end; ++i) {
      if (values.get(i) == level) ++equal;
    }
    return equal;
  };
  auto nearestBeyond = [&](double base, double below) {
    double nearest = DBL_MAX;
    for (std::size_t i = begin; i < end; ++i) {
      const double d = std::fabs(values.get(i) - base);
      if (d > below && d < nearest) nearest = d;
    }
    return nearest;
  };
  return shift(
      isovalue, end - begin, [&] { return values.getMax(); }, countEqual, nearestBeyond);
}

double shiftIsovalue(double isovalue, const double* values, std::size_t count, double maximum,
                     bool parallel) {
  auto countEqual = [&](double level) {
    return reduceRanges<std::size_t>(
        count, parallel, 0,
        [&](std::size_t first, std::size_t end) { return countEqualIn(values, first, end, level); },
        [](std::size_t a, std::size_t b) { return a + b; });
  };
  auto nearestBeyond = [&](double base, double below) {
    return reduceRanges<double>(
        count, parallel, DBL_MAX,
        [&](std::size_t first, std::size_t end) {
          return nearestIn(values, first, end, base, below);
        },
        [](double a, double b) { return std::min(a, b); });
  };
  return shift(
      isovalue, count, [maximum] { return maximum; }, countEqual, nearestBeyond);
}

double shiftIsovalueFirstRound(double isovalue, double nearest, bool downwards) {
  const double s = downwards ? -1.0 : 1.0;
  if (nearest == DBL_MAX) {
    return std::nextafter(isovalue, downwards ? -std::numeric_limits<double>::infinity()
                                              : std::numeric_limits<double>::infinity());
  }
  double candidate;
  if (stepOff(isovalue, nearest, s, candidate)) return candidate;
  return std::numeric_limits<double>::quiet_NaN();
}

double shiftIsovalueRounds(double isovalue, double nearest, bool downwards,
                           const std::function<double(double base, double below)>& nearestBeyond) {
  double base = isovalue;
  for (;;) {
    const double moved = shiftIsovalueFirstRound(base, nearest, downwards);
    if (!std::isnan(moved)) return moved;
    const double below = nearest;
    base = base + nearest;
    nearest = nearestBeyond(base, below);
  }
}
