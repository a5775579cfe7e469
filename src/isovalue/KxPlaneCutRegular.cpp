// The plane slice of a regular grid: row transitions, crossed runs and the cut of those cells.
#include "isovalue/KxPlaneCutRegular.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

#include <tbb/blocked_range.h>
#include <tbb/partitioner.h>

#include "framework/KxParallel.h"
#include "framework/KxShiftIsovalue.h"
#include "gridlux/KxHexahedronCellExtract.h"

namespace {

// Offsets (di, dj, dk) of the hexahedron's local nodes.
constexpr int kCornerIjk[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                  {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
// The twelve edges as (lower node, upper node): four along i, four along j, four along k.
constexpr std::size_t kEdgeNodes[12][2] = {{0, 1}, {3, 2}, {4, 5}, {7, 6}, {0, 3}, {1, 2},
                                           {4, 7}, {5, 6}, {0, 4}, {1, 5}, {3, 7}, {2, 6}};
constexpr std::size_t kMaxVertices = 24;
constexpr std::size_t kMaxPolygons = 12;
constexpr std::size_t kSeparator = static_cast<std::size_t>(-1);

struct EdgeInfo {
  int axis = 0;
  int lower[3] = {0, 0, 0};
  // The cells before this one in id order that hold the edge, in id order: their offsets.
  int numBefore = 0;
  int before[3][3] = {};
};

// One marching case: every vertex the table lists (those of dropped polygons too, whose edges
// are numbered all the same) and the polygons of three vertices or more.
struct CaseInfo {
  std::size_t numVertices = 0;
  int edge[kMaxVertices] = {};
  bool firstInCell[kMaxVertices] = {};
  // The distinct edges, in order of first use, and as a mask (bit e).
  int numEdges = 0;
  int firstEdges[12] = {};
  unsigned edgeMask = 0;
  std::size_t numPolygons = 0;
  std::size_t polygonBegin[kMaxPolygons] = {};
  std::size_t polygonSize[kMaxPolygons] = {};
  std::size_t numPolygonVertices = 0;
};

struct CutTables {
  EdgeInfo edges[12];
  CaseInfo cases[256];
  // Without a filter, the edges a cell numbers (bit e), by where it sits: bit 0 first along i,
  // bit 1 last along i, bits 2 and 3 the same along j, bits 4 and 5 along k.
  unsigned ownedEdges[64] = {};
  // False when the hexahedron's table cuts something else than edges whose ends differ.
  bool valid = true;
};

int edgeOf(std::size_t a, std::size_t b) {
  for (int e = 0; e < 12; ++e) {
    if ((kEdgeNodes[e][0] == a && kEdgeNodes[e][1] == b) ||
        (kEdgeNodes[e][0] == b && kEdgeNodes[e][1] == a)) {
      return e;
    }
  }
  return -1;
}

CutTables buildTables() {
  CutTables t;
  for (int e = 0; e < 12; ++e) {
    EdgeInfo& info = t.edges[e];
    const int* lo = kCornerIjk[kEdgeNodes[e][0]];
    const int* hi = kCornerIjk[kEdgeNodes[e][1]];
    for (int a = 0; a < 3; ++a) {
      info.lower[a] = lo[a];
      if (lo[a] != hi[a]) info.axis = a;
    }
    // The cells holding the edge sit at lower - s, s in {0, 1} across the edge; those before
    // this cell come first in (k, j, i) order.
    const int p = (info.axis + 1) % 3;
    const int q = (info.axis + 2) % 3;
    std::array<int, 3> cells[4];
    int n = 0;
    for (int sq = 0; sq < 2; ++sq) {
      for (int sp = 0; sp < 2; ++sp) {
        std::array<int, 3>& c = cells[n++];
        c[info.axis] = 0;
        c[p] = info.lower[p] - sp;
        c[q] = info.lower[q] - sq;
      }
    }
    std::sort(cells, cells + 4, [](const std::array<int, 3>& a, const std::array<int, 3>& b) {
      return std::make_tuple(a[2], a[1], a[0]) < std::make_tuple(b[2], b[1], b[0]);
    });
    for (const std::array<int, 3>& c : cells) {
      if (c[0] == 0 && c[1] == 0 && c[2] == 0) break;
      std::copy(c.begin(), c.end(), info.before[info.numBefore++]);
    }
    // A cell numbers the edge when none of the cells before it exists.
    for (unsigned bounds = 0; bounds < 64; ++bounds) {
      bool owned = true;
      for (int b = 0; b < info.numBefore; ++b) {
        bool exists = true;
        for (int a = 0; a < 3; ++a) {
          const int d = info.before[b][a];
          exists = exists && !(d < 0 && ((bounds >> (2 * a)) & 1u) != 0) &&
                   !(d > 0 && ((bounds >> (2 * a + 1)) & 1u) != 0);
        }
        owned = owned && !exists;
      }
      if (owned) t.ownedEdges[bounds] |= 1u << e;
    }
  }
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (unsigned id = 1; id < 255; ++id) {
    CaseInfo& info = t.cases[id];
    pairs.clear();
    KxHexahedronCellExtract::getIsosurfTopology(static_cast<unsigned char>(id), pairs);
    pairs.emplace_back(kSeparator, kSeparator);
    std::size_t begin = 0;
    for (const auto& pair : pairs) {
      if (pair.first == kSeparator && pair.second == kSeparator) {
        const std::size_t size = info.numVertices - begin;
        if (size >= 3 && info.numPolygons < kMaxPolygons) {
          info.polygonBegin[info.numPolygons] = begin;
          info.polygonSize[info.numPolygons++] = size;
          info.numPolygonVertices += size;
        } else if (size >= 3) {
          t.valid = false;
        }
        begin = info.numVertices;
        continue;
      }
      const int e = edgeOf(pair.first, pair.second);
      if (e < 0 || info.numVertices == kMaxVertices ||
          ((id >> kEdgeNodes[e][0]) & 1u) == ((id >> kEdgeNodes[e][1]) & 1u)) {
        t.valid = false;
        break;
      }
      bool first = true;
      for (std::size_t v = 0; v < info.numVertices; ++v) first = first && info.edge[v] != e;
      info.firstInCell[info.numVertices] = first;
      info.edge[info.numVertices++] = e;
      if (first) {
        info.firstEdges[info.numEdges++] = e;
        info.edgeMask |= 1u << e;
      }
    }
    if (info.numPolygons == 0) t.valid = false;
  }
  return t;
}

// Built once the module has loaded the hexahedron's table (an extractor exists).
const CutTables& cutTables() {
  static const CutTables tables = buildTables();
  return tables;
}

// First i of [0, n] at which pred is false, pred being true on a prefix of [0, n); the search
// gallops from guess.
template <typename Pred>
std::size_t firstFalse(const Pred& pred, std::size_t n, std::size_t guess) {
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
std::size_t numBlocks(std::size_t numRows) {
  return (numRows + KxPlaneCutRegular::kRowBlock - 1) / KxPlaneCutRegular::kRowBlock;
}

// Block counts (entry b + 1 for block b) to each block's first index, the total last.
void blockBases(std::vector<std::size_t>& counts) {
  counts[0] = 0;
  for (std::size_t b = 1; b < counts.size(); ++b) counts[b] += counts[b - 1];
}

// Set bits of a mask of a few edges.
std::size_t popCount(unsigned mask) {
  std::size_t n = 0;
  for (; mask != 0; mask &= mask - 1) ++n;
  return n;
}

bool finite(const KbVec3<double>& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

std::size_t absDiff(std::size_t a, std::size_t b) { return a > b ? a - b : b - a; }

// Slot of local edge e of cell (i, j, k) among the cut edges, from the node rows' transitions
// and slots (read through plain pointers, which the passes' writes cannot alias).
struct SlotFinder {
  const EdgeInfo* edges;
  const std::size_t* transitions;
  const std::size_t* edgeBase;
  const std::size_t* edgeBlockBase;
  std::size_t ni, nj;

  std::size_t operator()(int e, std::size_t i, std::size_t j, std::size_t k) const {
    const EdgeInfo& info = edges[e];
    const std::size_t nodesJ = nj + 1;
    const std::size_t ii = i + static_cast<std::size_t>(info.lower[0]);
    const std::size_t jj = j + static_cast<std::size_t>(info.lower[1]);
    const std::size_t kk = k + static_cast<std::size_t>(info.lower[2]);
    const std::size_t r = jj + kk * nodesJ;
    const std::size_t t = transitions[r];
    const std::size_t base = edgeBlockBase[r / KxPlaneCutRegular::kRowBlock] + edgeBase[r];
    if (info.axis == 0) return base;
    const std::size_t numX = t >= 1 && t <= ni ? 1 : 0;
    if (info.axis == 1) return base + numX + (ii - std::min(t, transitions[r + 1]));
    const std::size_t numY = jj < nj ? absDiff(t, transitions[r + 1]) : 0;
    return base + numX + numY + (ii - std::min(t, transitions[r + nodesJ]));
  }
};

}  // namespace

KxPlaneCutRegular::KxPlaneCutRegular(const KiVolumeMeshUnstructured& view, bool parallel)
    : KxIsosurfExtractUnstructured(view, parallel, nullptr),
      m_topology(&view.getTopology()),
      m_gridGeometry(dynamic_cast<const KxGeometryIFromVolumeRegular*>(&view.getGeometry())),
      m_parallel(parallel),
      m_generalValuesRecord(view),
      m_generalValues("", KiDataSet::PER_NODE) {
  m_valueChanges.watch(KxInput::Topology, &view.getTopology(), KxChange::Rebuild);
  m_valueChanges.watch(KxInput::Geometry, &view.getGeometry(), KxChange::Rebuild);
  m_valueChanges.watch(KxInput::Functor, static_cast<const KxShapeFunctor*>(nullptr),
                       KxChange::Rebuild);
  cutTables();
}

KxPlaneCutRegular::~KxPlaneCutRegular() = default;

bool KxPlaneCutRegular::runsInParallel() const { return m_parallel && !KxParallel::isSerial(); }

const KiSurfaceMeshUnstructured& KxPlaneCutRegular::extractSlice(const KxPlaneFunctor& functor,
                                                                 const KiCellFilterI* cellFilter) {
  m_functor = &functor;
  m_valueChanges.setInput(KxInput::Functor, &functor);
  if (m_valueChanges.classify() != KxChange::None) {
    Grid grid;
    if (m_gridGeometry != nullptr) grid.coords = m_gridGeometry->getGrid();
    grid.normal = functor.getNormal();
    grid.distance = functor.getDistance();
    m_values.reset(grid);
    m_valueChanges.record();
  }
  struct Forget {
    const KxPlaneFunctor*& functor;
    ~Forget() { functor = nullptr; }
  } forget{m_functor};
  return extractIsosurf(0.0, m_values, cellFilter);
}

// Values.

double KxPlaneCutRegular::Values::get(std::size_t nodeId) const {
  const std::size_t ni = m_grid.coords.getNumNodesI();
  const std::size_t nj = m_grid.coords.getNumNodesJ();
  if (ni == 0 || nj == 0) return 0.0;
  return m_grid.value(nodeId % ni, nodeId / ni % nj, nodeId / ni / nj);
}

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
  if (m_gridGeometry == nullptr || m_functor == nullptr || !cutTables().valid) return false;
  Grid& g = m_grid;
  g.coords = m_gridGeometry->getGrid();
  g.normal = m_functor->getNormal();
  g.distance = m_functor->getDistance();
  const std::size_t nodesI = g.coords.getNumNodesI();
  const std::size_t nodesJ = g.coords.getNumNodesJ();
  const std::size_t nodesK = g.coords.getNumNodesK();
  if (nodesI < 2 || nodesJ < 2 || nodesK < 2) return false;
  g.ni = nodesI - 1;
  g.nj = nodesJ - 1;
  g.nk = nodesK - 1;
  // Finite values without overflow: every product and sum stays below this bound.
  const KbVec3<double> first = g.coords.getGridCoord(0, 0, 0);
  const KbVec3<double> last = g.coords.getGridCoord(g.ni, g.nj, g.nk);
  if (!finite(g.normal) || !std::isfinite(g.distance) || !finite(first) || !finite(last)) {
    return false;
  }
  const double bound = std::fabs(g.normal.x) * std::max(std::fabs(first.x), std::fabs(last.x)) +
                       std::fabs(g.normal.y) * std::max(std::fabs(first.y), std::fabs(last.y)) +
                       std::fabs(g.normal.z) * std::max(std::fabs(first.z), std::fabs(last.z)) +
                       std::fabs(g.distance);
  if (!(bound < 1e300)) return false;
  m_suffix = g.normal.x < 0.0;
  return true;
}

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
            if ((suffix ? t > 0 : t < nodesI) && g.value(at, j, k) == 0.0) zero = true;
          }
        }
        if (zero) anyZero.store(true, std::memory_order_relaxed);
      });
  return anyZero.load(std::memory_order_relaxed);
}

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
  findTransitions(level, false);
  return true;
}

void KxPlaneCutRegular::findCrossedRuns() {
  const Grid& g = m_grid;
  const std::size_t nodesJ = g.nj + 1;
  const std::size_t numRows = g.nj * g.nk;
  const std::size_t numNodeRows = nodesJ * (g.nk + 1);
  const std::size_t numCellBlocks = numBlocks(numRows);
  const std::size_t numNodeBlocks = numBlocks(numNodeRows);
  m_runFirst.resize(numRows);
  m_runEnd.resize(numRows);
  m_cellBase.resize(numRows);
  m_cellBlockBase.resize(numCellBlocks + 1);
  m_edgeBase.resize(numNodeRows);
  m_edgeBlockBase.resize(numNodeBlocks + 1);
  KxParallel::forRanges(
      std::max(numCellBlocks, numNodeBlocks), 1, runsInParallel(),
      [&](std::size_t firstBlock, std::size_t endBlock) {
        for (std::size_t b = firstBlock; b < endBlock; ++b) {
          // A cell is crossed when one of its four node rows changes side inside it or two of
          // them are on different sides there: cells [min t - 1, max t - 1] of the row.
          std::size_t cells = 0;
          for (std::size_t c = b * kRowBlock; c < std::min(numRows, (b + 1) * kRowBlock); ++c) {
            const std::size_t r = c % g.nj + c / g.nj * nodesJ;
            const std::size_t t0 = m_transitions[r], t1 = m_transitions[r + 1];
            const std::size_t t2 = m_transitions[r + nodesJ], t3 = m_transitions[r + nodesJ + 1];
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
            edges += t >= 1 && t <= g.ni ? 1 : 0;
            if (j < g.nj) edges += absDiff(t, m_transitions[r + 1]);
            if (k < g.nk) edges += absDiff(t, m_transitions[r + nodesJ]);
          }
          if (b < numNodeBlocks) m_edgeBlockBase[b + 1] = edges;
        }
      });
  blockBases(m_cellBlockBase);
  blockBases(m_edgeBlockBase);
  if (m_filter == nullptr) return;
  m_accepted.resize(m_cellBlockBase.back());
  const KiCellFilterI* filter = m_filter;
  KxParallel::forRanges(numRows, kCellRowGrain, runsInParallel(),
                        [&](std::size_t begin, std::size_t end) {
                          for (std::size_t c = begin; c < end; ++c) {
                            const std::size_t firstId = c * g.ni + m_runFirst[c];
                            const std::size_t base = crossedBase(c);
                            for (std::size_t n = 0; n < m_runEnd[c] - m_runFirst[c]; ++n) {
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
  if (!m_general && findTransitions(level, true)) m_general = !nudge(level);
  if (m_general) {
    // The general slice's node values, then the extractor's own search over them.
    if (m_functor != nullptr) {
      m_generalValuesRecord.update(*m_functor, m_generalValues, runsInParallel());
      return KxIsosurfExtractUnstructured::findCrossingCells(isovalue, m_generalValues, cellFilter);
    }
    return KxIsosurfExtractUnstructured::findCrossingCells(isovalue, scalarSet, cellFilter);
  }
  m_level = level;
  m_filter = cellFilter;
  findCrossedRuns();
  return level;
}

// Cut.

unsigned KxPlaneCutRegular::caseOf(std::size_t i, std::size_t j, std::size_t k) const {
  const std::size_t nodesJ = m_grid.nj + 1;
  const std::size_t r = j + k * nodesJ;
  const std::size_t* t = m_transitions.data();
  const bool suffix = m_suffix;
  auto below = [suffix](std::size_t at, std::size_t transition) {
    return suffix ? at >= transition : at < transition;
  };
  const unsigned id = static_cast<unsigned>(below(i, t[r])) |
                      static_cast<unsigned>(below(i + 1, t[r])) << 1 |
                      static_cast<unsigned>(below(i + 1, t[r + 1])) << 2 |
                      static_cast<unsigned>(below(i, t[r + 1])) << 3 |
                      static_cast<unsigned>(below(i, t[r + nodesJ])) << 4 |
                      static_cast<unsigned>(below(i + 1, t[r + nodesJ])) << 5 |
                      static_cast<unsigned>(below(i + 1, t[r + nodesJ + 1])) << 6 |
                      static_cast<unsigned>(below(i, t[r + nodesJ + 1])) << 7;
  return id == 255 ? 0 : id;
}

bool KxPlaneCutRegular::accepted(std::size_t i, std::size_t j, std::size_t k) const {
  const std::size_t c = j + k * m_grid.nj;
  return m_accepted[crossedBase(c) + (i - m_runFirst[c])] != 0;
}

unsigned KxPlaneCutRegular::ownedEdges(unsigned edgeMask, unsigned bounds, std::size_t i,
                                       std::size_t j, std::size_t k) const {
  if (m_filter == nullptr) return cutTables().ownedEdges[bounds] & edgeMask;
  unsigned owned = 0;
  for (int e = 0; e < 12; ++e) {
    if (((edgeMask >> e) & 1u) != 0 && ownsEdge(e, i, j, k)) owned |= 1u << e;
  }
  return owned;
}

unsigned KxPlaneCutRegular::rowBounds(std::size_t j, std::size_t k) const {
  return static_cast<unsigned>(j == 0) << 2 | static_cast<unsigned>(j + 1 == m_grid.nj) << 3 |
         static_cast<unsigned>(k == 0) << 4 | static_cast<unsigned>(k + 1 == m_grid.nk) << 5;
}

unsigned KxPlaneCutRegular::cellBounds(unsigned row, std::size_t i) const {
  return row | static_cast<unsigned>(i == 0) | static_cast<unsigned>(i + 1 == m_grid.ni) << 1;
}

bool KxPlaneCutRegular::ownsEdge(int e, std::size_t i, std::size_t j, std::size_t k) const {
  const EdgeInfo& info = cutTables().edges[e];
  const std::size_t at[3] = {i, j, k};
  const std::size_t counts[3] = {m_grid.ni, m_grid.nj, m_grid.nk};
  for (int b = 0; b < info.numBefore; ++b) {
    std::size_t cell[3];
    bool exists = true;
    for (int a = 0; a < 3; ++a) {
      const int d = info.before[b][a];
      exists = exists && !(d < 0 && at[a] == 0) && !(d > 0 && at[a] + 1 >= counts[a]);
      cell[a] = at[a] + static_cast<std::size_t>(d);
    }
    // The edge is cut, so every cell holding it is crossed.
    if (exists && (m_filter == nullptr || accepted(cell[0], cell[1], cell[2]))) return false;
  }
  return true;
}

void KxPlaneCutRegular::countBlocks() {
  const Grid& g = m_grid;
  const std::size_t numRows = g.nj * g.nk;
  const std::size_t numCellBlocks = numBlocks(numRows);
  m_blockNodes.resize(numCellBlocks + 1);
  m_blockPolygons.resize(numCellBlocks + 1);
  m_blockVertices.resize(numCellBlocks + 1);
  m_cases.resize(m_cellBlockBase.back());
  const CutTables& tables = cutTables();
  KxParallel::forRanges(
      numCellBlocks, 1, runsInParallel(), [&](std::size_t firstBlock, std::size_t endBlock) {
        for (std::size_t b = firstBlock; b < endBlock; ++b) {
          std::size_t nodes = 0, polygons = 0, vertices = 0;
          for (std::size_t c = b * kRowBlock; c < std::min(numRows, (b + 1) * kRowBlock); ++c) {
            const std::size_t j = c % g.nj;
            const std::size_t k = c / g.nj;
            const unsigned bounds = rowBounds(j, k);
            forAcceptedCells(c, [&](std::size_t i, std::size_t n) {
              const unsigned id = caseOf(i, j, k);
              m_cases[n] = static_cast<std::uint8_t>(id);
              const CaseInfo& info = tables.cases[id];
              nodes += popCount(ownedEdges(info.edgeMask, cellBounds(bounds, i), i, j, k));
              polygons += info.numPolygons;
              vertices += info.numPolygonVertices;
            });
          }
          m_blockNodes[b + 1] = nodes;
          m_blockPolygons[b + 1] = polygons;
          m_blockVertices[b + 1] = vertices;
        }
      });
  blockBases(m_blockNodes);
  blockBases(m_blockPolygons);
  blockBases(m_blockVertices);
}

void KxPlaneCutRegular::numberNodes(KeInterpolatedGeometryI& geometry, KbVec3<double>* coords) {
  const Grid& g = m_grid;
  const std::size_t numRows = g.nj * g.nk;
  const std::size_t nodesI = g.ni + 1;
  const std::size_t strides[3] = {1, nodesI, nodesI * (g.nj + 1)};
  const double level = m_level;
  const CutTables& tables = cutTables();
  m_edgeNodes.resize(m_edgeBlockBase.back());
  std::size_t* edgeNodes = m_edgeNodes.data();
  const SlotFinder slotOf{
      tables.edges, m_transitions.data(), m_edgeBase.data(), m_edgeBlockBase.data(), g.ni, g.nj};
  KxParallel::forRanges(
      numBlocks(numRows), 1, runsInParallel(), [&](std::size_t firstBlock, std::size_t endBlock) {
        for (std::size_t b = firstBlock; b < endBlock; ++b) {
          std::size_t node = m_blockNodes[b];
          for (std::size_t c = b * kRowBlock; c < std::min(numRows, (b + 1) * kRowBlock); ++c) {
            const std::size_t j = c % g.nj;
            const std::size_t k = c / g.nj;
            const unsigned bounds = rowBounds(j, k);
            forAcceptedCells(c, [&](std::size_t i, std::size_t n) {
              const CaseInfo& info = tables.cases[m_cases[n]];
              const unsigned owned = ownedEdges(info.edgeMask, cellBounds(bounds, i), i, j, k);
              if (owned == 0) return;
              for (int v = 0; v < info.numEdges; ++v) {
                const int e = info.firstEdges[v];
                if (((owned >> e) & 1u) == 0) continue;
                edgeNodes[slotOf(e, i, j, k)] = node;
                // The edge from its lower end a to b, as the general build interpolates it.
                const EdgeInfo& edge = tables.edges[e];
                const std::size_t ai = i + static_cast<std::size_t>(edge.lower[0]);
                const std::size_t aj = j + static_cast<std::size_t>(edge.lower[1]);
                const std::size_t ak = k + static_cast<std::size_t>(edge.lower[2]);
                const std::size_t bi = ai + (edge.axis == 0 ? 1 : 0);
                const std::size_t bj = aj + (edge.axis == 1 ? 1 : 0);
                const std::size_t bk = ak + (edge.axis == 2 ? 1 : 0);
                const KbVec3<double> pa = g.coords.getGridCoord(ai, aj, ak);
                const KbVec3<double> pb = g.coords.getGridCoord(bi, bj, bk);
                const double va = KxPlaneFunctor::valueAt(g.normal, g.distance, pa);
                const double vb = KxPlaneFunctor::valueAt(g.normal, g.distance, pb);
                const double factor = va != vb ? (va - level) / (va - vb) : 0.0;
                const std::size_t a = ai + aj * strides[1] + ak * strides[2];
                geometry.setEdge(node, a, a + strides[edge.axis], factor);
                coords[node] = pa - (pa - pb) * factor;
                ++node;
              }
            });
          }
        }
      });
}

void KxPlaneCutRegular::writePolygons(KeIsosurfTopologyBeforeTessellationI& topology) {
  const Grid& g = m_grid;
  const std::size_t numRows = g.nj * g.nk;
  const CutTables& tables = cutTables();
  KeIsosurfTopologyBeforeTessellationI::VertexLists& lists = topology.getVertexLists();
  std::size_t* nodeIds = lists.nodeIds.data();
  std::size_t* firstLocal = lists.firstLocal.data();
  std::size_t* secondLocal = lists.secondLocal.data();
  const std::size_t* edgeNodes = m_edgeNodes.data();
  const SlotFinder slotOf{
      tables.edges, m_transitions.data(), m_edgeBase.data(), m_edgeBlockBase.data(), g.ni, g.nj};
  KxParallel::forRanges(
      numBlocks(numRows), 1, runsInParallel(), [&](std::size_t firstBlock, std::size_t endBlock) {
        // The parent is this thread's cell object of the view, as the general cut hands it out.
        const KiVolumeCell* parent = nullptr;
        for (std::size_t b = firstBlock; b < endBlock; ++b) {
          std::size_t vertex = m_blockVertices[b];
          std::size_t polygon = m_blockPolygons[b];
          for (std::size_t c = b * kRowBlock; c < std::min(numRows, (b + 1) * kRowBlock); ++c) {
            const std::size_t j = c % g.nj;
            const std::size_t k = c / g.nj;
            forAcceptedCells(c, [&](std::size_t i, std::size_t n) {
              const std::size_t id = i + c * g.ni;
              if (parent == nullptr) parent = m_topology->getCell(id);
              const CaseInfo& info = tables.cases[m_cases[n]];
              for (std::size_t p = 0; p < info.numPolygons; ++p) {
                const std::size_t firstVertex = vertex;
                const std::size_t last = info.polygonBegin[p] + info.polygonSize[p];
                for (std::size_t v = info.polygonBegin[p]; v < last; ++v, ++vertex) {
                  const int e = info.edge[v];
                  nodeIds[vertex] = edgeNodes[slotOf(e, i, j, k)];
                  firstLocal[vertex] = kEdgeNodes[e][0];
                  secondLocal[vertex] = kEdgeNodes[e][1];
                }
                topology.assignCell(polygon++, parent, id, firstVertex, info.polygonSize[p]);
              }
            });
          }
        }
      });
}

void KxPlaneCutRegular::buildIsosurface(double level, const KiScalardSetI& scalarSet) {
  m_coordsWritten = false;
  if (m_general) {
    KxIsosurfExtractUnstructured::buildIsosurface(
        level,
        m_functor != nullptr ? static_cast<const KiScalardSetI&>(m_generalValues) : scalarSet);
    return;
  }
  KeIsosurfMeshBeforeTessellationI& result = editMeshBeforeTessellation();
  struct EndRun {
    const KiCellFilterI*& filter;
    ~EndRun() { filter = nullptr; }
  } endRun{m_filter};
  const bool crossed = !m_cellBlockBase.empty() && m_cellBlockBase.back() != 0;
  if (crossed) countBlocks();
  if (!crossed || (m_blockPolygons.back() == 0 && m_blockNodes.back() == 0)) {
    result.reset(0);
    return;
  }
  // The result's storage is resized, not emptied first: what it holds at the new size is
  // overwritten below.
  const std::size_t numNodes = m_blockNodes.back();
  KeInterpolatedGeometryI& geometry = result.getInterpolatedGeometry();
  geometry.assignEdges(numNodes);
  KbVec3<double>* coords = geometry.assignCoords();
  KeIsosurfTopologyBeforeTessellationI& topology = result.getPolygonTopology();
  topology.resizeCells(m_blockPolygons.back(), m_blockVertices.back(), numNodes, runsInParallel());
  numberNodes(geometry, coords);
  writePolygons(topology);
  m_coordsWritten = true;
}

void KxPlaneCutRegular::updateGeometry() {
  if (!m_general && m_coordsWritten) {
    m_coordsWritten = false;
    return;
  }
  KxIsosurfExtractUnstructured::updateGeometry();
}
