// The search of the regular plane cut: the plane's node values, the rows' transitions, the nudge
// and the runs of crossed cells.
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <limits>

#include <tbb/blocked_range.h>
#include <tbb/partitioner.h>

#include "framework/KxParallel.h"
#include "framework/KxShiftIsovalue.h"
#include "isovalue/KxPlaneCutRegular.h"
#include "isovalue/KxPlaneCutRegularTables.h"

namespace {

// First i of [0, n] at which pred is false, pred being true on a prefix of [0, n); the search
// gallops from guess.
template <typename Pred>
std::size_t firstFalse(const Pred& pred, std::size_t n, std::size_t guess) {
  // Throughout, pred holds before lo and fails from hi on, with n itself counting as false and
  // never passed to pred. Steps double away from the guess until they bracket the answer, then
  // bisection closes in, so a poor guess costs time but not correctness. From guess 10 the probes
  // upwards are 11, 13 and 17, and downwards 9, 7, 3 and 0.
  std::size_t lo = 0;
  std::size_t hi = n;
  const std::size_t g = std::min(guess, n);
  if (g < n && pred(g)) {
    lo = g + 1;
    for (std::size_t step = 1;; step *= 2) {
      const std::size_t probe = lo + step - 1;
      if (probe >= n) break;
      if (!pred(probe)) {
        hi = probe;
        break;
      }
      lo = probe + 1;
    }
  } else {
    hi = g;
    for (std::size_t step = 1; hi > 0; step *= 2) {
      const std::size_t probe = hi > step ? hi - step : 0;
      if (pred(probe)) {
        lo = probe + 1;
        break;
      }
      hi = probe;
    }
    lo = std::min(lo, hi);
  }
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (pred(mid)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

constexpr std::size_t kNodeRowGrain = 256;
constexpr std::size_t kCellRowGrain = 64;

bool finite(const KbVec3<double>& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

// Values.

double KxPlaneCutRegular::Values::get(std::size_t nodeId) const {
  // These count nodes, not cells, and come from coords because extractSlice leaves the cell counts
  // of this Grid at 0. With 5 by 4 nodes per layer, id 47 gives i = 47 % 5 = 2, j = 9 % 4 = 1 and
  // k = 9 / 4 = 2.
  const std::size_t ni = m_grid.coords.getNumNodesI();
  const std::size_t nj = m_grid.coords.getNumNodesJ();
  if (ni == 0 || nj == 0) return 0.0;
  return m_grid.value(nodeId % ni, nodeId / ni % nj, nodeId / ni / nj);
}

// Walks all nodes on each call and keeps nothing; a grid without nodes gives infinity.
double KxPlaneCutRegular::Values::getMin() const {
  const KeGeometryIjkRegular& g = m_grid.coords;
  double low = std::numeric_limits<double>::infinity();
  const std::size_t n = g.getNumNodesI() * g.getNumNodesJ() * g.getNumNodesK();
  for (std::size_t id = 0; id < n; ++id) low = std::min(low, get(id));
  return low;
}

double KxPlaneCutRegular::Values::getMax() const {
  const KeGeometryIjkRegular& g = m_grid.coords;
  double high = -std::numeric_limits<double>::infinity();
  const std::size_t n = g.getNumNodesI() * g.getNumNodesJ() * g.getNumNodesK();
  for (std::size_t id = 0; id < n; ++id) high = std::max(high, get(id));
  return high;
}

// Search.

bool KxPlaneCutRegular::loadGrid() {
  if (m_gridGeometry == nullptr || m_functor == nullptr || !kx_plane_cut::cutTables().valid)
    return false;
  Grid& g = m_grid;
  g.coords = m_gridGeometry->getGrid();
  g.normal = m_functor->getNormal();
  g.distance = m_functor->getDistance();
  const std::size_t nodesI = g.coords.getNumNodesI();
  const std::size_t nodesJ = g.coords.getNumNodesJ();
  const std::size_t nodesK = g.coords.getNumNodesK();
  // Some direction has no cells. This is tested before the counts are lowered by one, which would
  // wrap at 0.
  if (nodesI < 2 || nodesJ < 2 || nodesK < 2) return false;
  g.ni = nodesI - 1;
  g.nj = nodesJ - 1;
  g.nk = nodesK - 1;
  // Finite values without overflow: every product and sum stays below this bound.
  const KbVec3<double> first = g.coords.getGridCoord(0, 0, 0);
  // Coordinates are affine in the indices, so two opposite corners hold the extremes along each
  // axis.
  const KbVec3<double> last = g.coords.getGridCoord(g.ni, g.nj, g.nk);
  if (!finite(g.normal) || !std::isfinite(g.distance) || !finite(first) || !finite(last)) {
    return false;
  }
  const double bound = std::fabs(g.normal.x) * std::max(std::fabs(first.x), std::fabs(last.x)) +
                       std::fabs(g.normal.y) * std::max(std::fabs(first.y), std::fabs(last.y)) +
                       std::fabs(g.normal.z) * std::max(std::fabs(first.z), std::fabs(last.z)) +
                       std::fabs(g.distance);
  // The limit stays far enough below the largest double, about 1.8e308, to leave room for
  // rounding. Written as a negation, the test also turns away a bound that is not a number.
  if (!(bound < 1e300)) return false;
  // Values fall along i when nx < 0, so the nodes below the level come last. With nx = 0 a row is
  // constant and its transition is 0 or ni + 1, which the prefix reading covers.
  m_suffix = g.normal.x < 0.0;
  return true;
}

// The transition is the first i past the row's change of side, from 0 to ni + 1. Values -2, -1, 0,
// 1 at level 0 give 2; with nx < 0, values 1, 0, -1, -2 also give 2, as a value equal to the level
// counts as not below.
bool KxPlaneCutRegular::findTransitions(double level, bool checkZeros) {
  const Grid& g = m_grid;
  const std::size_t nodesI = g.ni + 1;
  const std::size_t nodesJ = g.nj + 1;
  const std::size_t numRows = nodesJ * (g.nk + 1);
  m_transitions.resize(numRows);
  // Where the value crosses level along a row, from the plane's equation; only a start for
  // the search.
  const KbVec3<double> first = g.coords.getGridCoord(0, 0, 0);
  const KbVec3<double> last = g.coords.getGridCoord(g.ni, g.nj, g.nk);
  const double slope = g.normal.x * (last.x - first.x) / static_cast<double>(g.ni);
  const bool suffix = m_suffix;
  std::atomic<bool> anyZero{false};
  KxParallel::forRanges(
      numRows, kNodeRowGrain, runsInParallel(), [&](std::size_t begin, std::size_t end) {
        bool zero = false;
        for (std::size_t r = begin; r < end; ++r) {
          const std::size_t j = r % nodesJ;
          const std::size_t k = r / nodesJ;
          auto notPast = [&](std::size_t i) { return (g.value(i, j, k) < level) != suffix; };
          const double at0 = g.value(0, j, k);
          // With slope 0 this is infinite or not a number. The latter fails the test below and
          // leaves the guess at 0, while positive infinity is capped at nodesI; the cap also keeps
          // the conversion to an integer in range.
          const double estimate = (level - at0) / slope;
          std::size_t guess = 0;
          if (estimate > 0.0) {
            guess = estimate < static_cast<double>(nodesI)
                        ? static_cast<std::size_t>(std::ceil(estimate))
                        : nodesI;
          }
          const std::size_t t = firstFalse(notPast, nodesI, guess);
          m_transitions[r] = t;
          if (checkZeros) {
            // The value nearest 0 from above sits at the transition (before it when nx < 0).
            const std::size_t at = suffix ? t - 1 : t;
            // t - 1 wraps when t = 0, but the range test comes first, so no value is read there.
            if ((suffix ? t > 0 : t < nodesI) && g.value(at, j, k) == 0.0) zero = true;
          }
        }
        if (zero) anyZero.store(true, std::memory_order_relaxed);
      });
  return anyZero.load(std::memory_order_relaxed);
}

// Relies on the transitions that findTransitions left at level 0: as each row is monotone, its
// zeros and its nearest values above and below sit next to the transition, so no whole row need be
// read. On true, level and m_transitions match again; on false, level is untouched and the caller
// takes the general path.
bool KxPlaneCutRegular::nudge(double& level) {
  const Grid& g = m_grid;
  const std::size_t nodesI = g.ni + 1;
  const std::size_t nodesJ = g.nj + 1;
  const std::size_t numRows = nodesJ * (g.nk + 1);
  // Per block of rows: the values equal to 0, the smallest above and the largest below it.
  struct Near {
    std::size_t numEqual = 0;
    bool hasAbove = false, hasBelow = false;
    double above = 0.0, below = 0.0;
  };
  const std::size_t numBlocks = (numRows + kNodeRowGrain - 1) / kNodeRowGrain;
  std::vector<Near> found(numBlocks);
  const bool suffix = m_suffix;
  KxParallel::forRanges(
      numBlocks, 1, runsInParallel(), [&](std::size_t firstBlock, std::size_t endBlock) {
        for (std::size_t b = firstBlock; b < endBlock; ++b) {
          Near n;
          auto above = [&n](double v) {
            if (!n.hasAbove || v < n.above) n.above = v;
            n.hasAbove = true;
          };
          auto below = [&n](double v) {
            if (!n.hasBelow || v > n.below) n.below = v;
            n.hasBelow = true;
          };
          for (std::size_t r = b * kNodeRowGrain; r < std::min(numRows, (b + 1) * kNodeRowGrain);
               ++r) {
            const std::size_t j = r % nodesJ;
            const std::size_t k = r / nodesJ;
            const std::size_t t = m_transitions[r];
            auto value = [&](std::size_t i) { return g.value(i, j, k); };
            if (!suffix) {
              // Below 0 before t, then the zeros, then the values above.
              std::size_t z = t;
              // Values -2, -1, 0, 0, 3 have t = 2; the search from t + 1 finds z = 4, which makes
              // two zeros, with 3 the nearest above and -1 the nearest below.
              if (t < nodesI && value(t) == 0.0) {
                z = firstFalse([&](std::size_t i) { return value(i) <= 0.0; }, nodesI, t + 1);
              }
              n.numEqual += z - t;
              if (z < nodesI) above(value(z));
              if (t > 0) below(value(t - 1));
            } else {
              // Above 0 before p, then the zeros, then the values below from t on.
              std::size_t p = t;
              if (t > 0 && value(t - 1) == 0.0) {
                // The mirrored case: values 3, 0, 0, -1 have t = 3 and p = 1, again two zeros.
                p = firstFalse([&](std::size_t i) { return value(i) > 0.0; }, nodesI, t - 1);
              }
              n.numEqual += t - p;
              if (p > 0) above(value(p - 1));
              if (t < nodesI) below(value(t));
            }
          }
          found[b] = n;
        }
      });
  Near all;
  for (const Near& n : found) {
    all.numEqual += n.numEqual;
    if (n.hasAbove && (!all.hasAbove || n.above < all.above)) all.above = n.above;
    if (n.hasBelow && (!all.hasBelow || n.below > all.below)) all.below = n.below;
    // The flags change after the comparisons, which need to know whether a value was there before.
    // Set earlier, the initial 0 would win over any real value above.
    all.hasAbove = all.hasAbove || n.hasAbove;
    all.hasBelow = all.hasBelow || n.hasBelow;
  }
  // Every value 0: the level stays, as in the general search.
  if (all.numEqual == numRows * nodesI) return true;
  // The first round of the general nudge; the set's maximum is 0 exactly when no value lies
  // above it.
  double nearest = DBL_MAX;
  if (all.hasAbove && all.above > 0.0 && all.above < nearest) nearest = all.above;
  if (all.hasBelow && -all.below > 0.0 && -all.below < nearest) nearest = -all.below;
  const double moved = shiftIsovalueFirstRound(0.0, nearest, !all.hasAbove);
  if (std::isnan(moved)) return false;
  level = moved;
  // Nodes exactly at 0 can change sides at the moved level, so the transitions are found anew,
  // without the zero check, which is meant for level 0 only.
  findTransitions(level, false);
  return true;
}

void KxPlaneCutRegular::findCrossedRuns() {
  const Grid& g = m_grid;
  const std::size_t nodesJ = g.nj + 1;
  const std::size_t numRows = g.nj * g.nk;
  const std::size_t numNodeRows = nodesJ * (g.nk + 1);
  const std::size_t numCellBlocks = kx_plane_cut::numBlocks(numRows);
  const std::size_t numNodeBlocks = kx_plane_cut::numBlocks(numNodeRows);
  m_runFirst.resize(numRows);
  m_runEnd.resize(numRows);
  m_cellBase.resize(numRows);
  m_cellBlockBase.resize(numCellBlocks + 1);
  m_edgeBase.resize(numNodeRows);
  m_edgeBlockBase.resize(numNodeBlocks + 1);
  KxParallel::forRanges(
      std::max(numCellBlocks, numNodeBlocks), 1, runsInParallel(),
      [&](std::size_t firstBlock, std::size_t endBlock) {
        // One loop serves cell rows and node rows, whose block counts can differ; past the end of
        // either, its inner loop is empty and the guard after it skips the store.
        for (std::size_t b = firstBlock; b < endBlock; ++b) {
          // A cell is crossed when one of its four node rows changes side inside it or two of
          // them are on different sides there: cells [min t - 1, max t - 1] of the row.
          std::size_t cells = 0;
          for (std::size_t c = b * kRowBlock; c < std::min(numRows, (b + 1) * kRowBlock); ++c) {
            // A layer has nj + 1 node rows but nj cell rows: with nj = 3, cell row 7 is j = 1, k =
            // 2, and its first node row is 1 + 2 * 4 = 9.
            const std::size_t r = c % g.nj + c / g.nj * nodesJ;
            const std::size_t t0 = m_transitions[r], t1 = m_transitions[r + 1];
            const std::size_t t2 = m_transitions[r + nodesJ], t3 = m_transitions[r + nodesJ + 1];
            // Transitions 4, 5, 6, 4 with ni = 10 give first = 3 and end = 6, so cells 3 to 5.
            // Raising the minimum to 1 keeps the subtraction from wrapping, and rows all at 0 or
            // all at ni + 1 give an empty run.
            const std::size_t first = std::max<std::size_t>(std::min({t0, t1, t2, t3}), 1) - 1;
            const std::size_t end = std::max(first, std::min(std::max({t0, t1, t2, t3}), g.ni));
            m_runFirst[c] = first;
            m_runEnd[c] = end;
            m_cellBase[c] = cells;
            cells += end - first;
          }
          if (b < numCellBlocks) m_cellBlockBase[b + 1] = cells;
          // Along i one cut edge where the row changes side; along j and k those between the
          // two rows' transitions.
          std::size_t edges = 0;
          for (std::size_t r = b * kRowBlock; r < std::min(numNodeRows, (b + 1) * kRowBlock); ++r) {
            const std::size_t t = m_transitions[r];
            const std::size_t j = r % nodesJ;
            const std::size_t k = r / nodesJ;
            m_edgeBase[r] = edges;
            // Must count in step with SlotFinder, which derives the slots from the same
            // transitions: rows at 4 and 7 have the cut edges at i = 4, 5 and 6 between them.
            edges += t >= 1 && t <= g.ni ? 1 : 0;
            if (j < g.nj) edges += kx_plane_cut::absDiff(t, m_transitions[r + 1]);
            if (k < g.nk) edges += kx_plane_cut::absDiff(t, m_transitions[r + nodesJ]);
          }
          if (b < numNodeBlocks) m_edgeBlockBase[b + 1] = edges;
        }
      });
  kx_plane_cut::blockBases(m_cellBlockBase);
  kx_plane_cut::blockBases(m_edgeBlockBase);
  if (m_filter == nullptr) return;
  m_accepted.resize(m_cellBlockBase.back());
  const KiCellFilterI* filter = m_filter;
  KxParallel::forRanges(numRows, kCellRowGrain, runsInParallel(),
                        [&](std::size_t begin, std::size_t end) {
                          for (std::size_t c = begin; c < end; ++c) {
                            const std::size_t firstId = c * g.ni + m_runFirst[c];
                            const std::size_t base = crossedBase(c);
                            for (std::size_t n = 0; n < m_runEnd[c] - m_runFirst[c]; ++n) {
                              // The filter is asked once per crossed cell, possibly from several
                              // threads at once, and its answer is kept for the build passes.
                              m_accepted[base + n] = filter->acceptCell(firstId + n) ? 1 : 0;
                            }
                          }
                        });
}

double KxPlaneCutRegular::findCrossingCells(double isovalue, const KiScalardSetI& scalarSet,
                                            const KiCellFilterI* cellFilter) {
  m_filter = nullptr;
  m_general = !loadGrid();
  double level = isovalue;
  // The nudge is tried only when some node value is exactly 0. Once it succeeds, level holds the
  // moved value, while the general path starts again from isovalue.
  if (!m_general && findTransitions(level, true)) m_general = !nudge(level);
  if (m_general) {
    // The general slice's node values, then the extractor's own search over them.
    if (m_functor != nullptr) {
      m_generalValuesRecord.update(*m_functor, m_generalValues, runsInParallel());
      return KxIsosurfExtractUnstructured::findCrossingCells(isovalue, m_generalValues, cellFilter);
    }
    return KxIsosurfExtractUnstructured::findCrossingCells(isovalue, scalarSet, cellFilter);
  }
  // numberNodes must interpolate at the level the transitions were found for, which may be the
  // nudged one.
  m_level = level;
  m_filter = cellFilter;
  findCrossedRuns();
  return level;
}
