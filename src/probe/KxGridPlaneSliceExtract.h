// The grid-plane slice common to every mesh kind, on the type of its point probe.
#pragma once

#include <tbb/blocked_range.h>
#include <tbb/blocked_range2d.h>
#include <tbb/partitioner.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/KxExtractor.h"
#include "framework/KxParallel.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KeXtractedSurfaceMeshCurvilinear.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiGeometry.h"
#include "gridlux/KiPointProbeValues.h"
#include "probe/KxGeometryBox.h"
#include "probe/KxGridPlaneFrame.h"
#include "probe/KxGridPlaneSliceParameters.h"
#include "probe/KxPointProbeIjk.h"
#include "probe/KxProbeCells.h"
#include "probe/KxUndefinedId.h"
#include "structured/KxBindingCheck.h"

// The size of a square grid of N x N cells over a diagonal D with spacing |step|.
struct KxGridPlaneSize {
  // N = D / |step| + 1 truncated, made even. @throw std::invalid_argument for a zero or
  // non-finite step, a non-finite N, or (N + 1)^2 points whose count or bytes overflow size_t.
  static std::size_t cellsPerSide(double diagonal, double step) {
    if (step == 0.0 || !std::isfinite(step))
      throw std::invalid_argument("grid-plane slice: the step must be finite and non-zero, not " +
                                  std::to_string(step));
    const double n = diagonal / std::fabs(step) + 1.0;
    // 2^64: every double below it converts to uint64_t.
    if (!std::isfinite(n) || !(n < 18446744073709551616.0))
      throw std::invalid_argument("grid-plane slice: no finite grid for a box diagonal of " +
                                  std::to_string(diagonal) + " and a step of " +
                                  std::to_string(step));
    std::uint64_t cells = static_cast<std::uint64_t>(n);
    if (cells % 2 != 0) ++cells;
    const std::uint64_t maxSize = SIZE_MAX;
    const std::uint64_t bytesPerNode = sizeof(KbVec3<double>);
    if (cells >= maxSize || cells + 1 > maxSize / (cells + 1) ||
        (cells + 1) * (cells + 1) > maxSize / bytesPerNode)
      throw std::invalid_argument("grid-plane slice: " + std::to_string(cells) + " x " +
                                  std::to_string(cells) + " cells are too many for this platform");
    return static_cast<std::size_t>(cells);
  }
};

template <typename Probe>
class KxGridPlaneSliceExtract;

// Plane, grid, sampling, dead cells, callbacks and the resampling of data sets. The extractor's
// own probe serves the serial sampling and the serial data-set passes; parallel chunks create
// theirs with createProbe. Every row keeps which of its nodes were located, and per located node
// its cell (the probe's cell id, or the linear index i + j ni + k ni nj of the ijk probes) and
// its weights (KxProbeKeepsWeights), so that the data-set passes weigh node values without
// locating the nodes again; after a change of the mesh's stamps they locate the nodes again from
// their cells. Nothing is kept per node that found no cell.
template <typename Probe>
class KxGridPlaneSliceExtract : public KxExtractor {
 public:
  using Filter = KxProbeCellFilter<Probe>;

  ~KxGridPlaneSliceExtract() override = default;

  // A new probe on the extractor's mesh, owned by the caller; called from several threads.
  virtual Probe* createProbe() const = 0;

  // The in-plane axes of a unit (or zero) normal: U = (-n.y, n.x, 0) normalised, (1, 0, 0) when
  // that has no length; W = n x U.
  static void planeAxes(const KbVec3<double>& n, KbVec3<double>& u, KbVec3<double>& w) {
    u = KbVec3<double>(1.0, 0.0, 0.0);
    if (n.x != 0.0 || n.y != 0.0) {
      const KbVec3<double> t(-n.y, n.x, 0.0);
      const double length = t.length();
      // A length that underflows to 0 keeps (1, 0, 0) rather than collapsing the grid.
      if (length != 0.0 && std::isfinite(length)) u = t / length;
    }
    w = n.cross(u);
  }

  // Per node (i + (N + 1) j) of the last grid, the cell found there, UNDEFINED_ID for none;
  // empty without a grid. Gathered from the rows at every call, for inspection.
  const std::vector<std::size_t>& getNodeCells() const {
    m_nodeCells.clear();
    const std::size_t sizeI = m_points().getNumPointsI(), sizeJ = m_points().getNumPointsJ();
    if (!hasGrid(sizeI, sizeJ)) return m_nodeCells;
    m_nodeCells.assign(sizeI * sizeJ, UNDEFINED_ID);
    for (std::size_t j = 0; j < sizeJ; ++j) {
      const RowWeights& row = m_rowWeights[j];
      row.forEachLocated(
          sizeI, [&](std::size_t i, std::size_t q) { m_nodeCells[i + j * sizeI] = row.cells[q]; });
    }
    return m_nodeCells;
  }
  const Probe& getProbe() const { return *m_probe; }

 protected:
  KxGridPlaneSliceExtract(const KiTopology& topology, const KiGeometry& geometry, bool parallel)
      : m_geometry(&geometry), m_parallel(parallel) {
    m_changes.watchMesh(&topology, &geometry);
    KxGridPlaneSliceParameters::watch(m_changes);
  }

  // Leaves call this once their probe exists.
  void setProbe(Probe* probe) { m_probe.reset(probe); }

  // Called before a rebuild when the topology or geometry stamp changed (or nothing is recorded).
  virtual void onMeshChanged() {}
  // Called in a rebuild that read the geometry's box, before the first query: the probe's search
  // structures brought up to date with that box.
  virtual void refreshSearch(const KxGeometryBox& box) { (void)box; }

  using Frame = KxGridPlaneFrame;
  // Called in every rebuild before its callbacks, box being the geometry's at its current stamp:
  // true when the leaf samples this grid without the probe's search structures (sampleGrid), having
  // checked every cell's node ids (an id out of range throws here, before anything changes); false
  // to have the rebuild bring them up to date and make its first query.
  virtual bool prepareSampling(const KxGeometryBox& box, const Frame& frame) {
    (void)box;
    (void)frame;
    return false;
  }

  const KeXSurfaceMeshCurvilinear& extractSlice(const KbVec3<double>& normal, double distance,
                                                double step, const Filter* cellFilter) {
    m_changes.setInput(KxInput::CellFilter, cellFilter);
    KxGridPlaneSliceParameters::set(m_changes, normal, distance, step);
    if (m_changes.classify() == KxChange::None) return m_result;
    if (m_changes.isChanged(KxInput::Topology) || m_changes.isChanged(KxInput::Geometry))
      onMeshChanged();
    KxGridPlaneSliceParameters::setRebuiltNormal(m_changes, normal);
    rebuild(normal, distance, step, cellFilter);
    return m_result;
  }

  // The result's set of the source's name, PER_NODE, filled for the last grid (announced).
  template <typename Target, typename Source>
  const Target& extractSet(Target& target, const Source& source) {
    const std::size_t sizeI = m_result.getNumCellsI() + 1, sizeJ = m_result.getNumCellsJ() + 1;
    const KeXtractedGeometryIj& points = m_points();
    if (!hasGrid(sizeI, sizeJ) || points.getNumPointsI() != sizeI ||
        points.getNumPointsJ() != sizeJ) {
      // No grid (none yet, or a rebuild that failed, which renewed the result's stamp): an empty
      // set, nothing read.
      if (target.getSizeI() != 0 || target.getSizeJ() != 0) target.clear();
      return target;
    }
    return carryDataSet(target, source, m_result.getTopology().getTimeStamp(),
                        KxCarryCallback::Announce, [&] { fillSet(target, source, points); });
  }

 private:
  template <typename Target, typename Source>
  void fillSet(Target& target, const Source& source, const KeXtractedGeometryIj& points) {
    const std::size_t sizeI = points.getNumPointsI(), sizeJ = points.getNumPointsJ();
    using Value = typename std::decay<decltype(target.get(0, 0))>::type;
    target.resize(sizeI, sizeJ, gridlux_detail::zeroValue<Value>());
    // Node (i, j) at i + sizeI j, as the points.
    Value* values = target.getValuesToWrite();
    const bool weighed = hasCurrentWeights(sizeJ);
    // Rows [first, last) with probe; every node writes only its own entry.
    const auto resample = [&](Probe& probe, std::size_t first, std::size_t last) {
      std::vector<Value> nodeValues;
      for (std::size_t j = first; j < last; ++j) {
        if (weighed) {
          weighRow(probe, values, source, points, j, nodeValues);
          continue;
        }
        const RowWeights& row = m_rowWeights[j];
        row.forEachLocated(sizeI, [&](std::size_t i, std::size_t q) {
          values[i + j * sizeI] =
              relocatedValue<Value>(probe, source, points.getCoord(i, j), row.cells[q]);
        });
      }
    };
    if (m_parallel && !KxParallel::isSerial()) {
      tbb::auto_partitioner partitioner;
      KxParallel::parallelFor(
          tbb::blocked_range<std::size_t>(0, sizeJ, 1),
          [&](const tbb::blocked_range<std::size_t>& rows) {
            const std::unique_ptr<Probe> probe(createProbe());
            resample(*probe, rows.begin(), rows.end());
          },
          partitioner);
    } else {
      resample(*m_probe, 0, sizeJ);
    }
  }

  // The value at point located again from cell; 0 when no cell holds it now (a node of the grid
  // keeps no value of an earlier fill).
  template <typename Value, typename Source>
  static Value relocatedValue(Probe& probe, const Source& source, const KbVec3<double>& point,
                              std::size_t cell) {
    if (!kxProbeRelocate(probe, point, cell)) return gridlux_detail::zeroValue<Value>();
    return valueAt(probe, source);
  }

  // Whether the rows of a sampled grid of sizeI x sizeJ nodes are kept (none before the first
  // grid and after a rebuild that failed).
  bool hasGrid(std::size_t sizeI, std::size_t sizeJ) const {
    return sizeJ != 0 && m_rowWeights.size() == sizeJ &&
           m_rowWeights[0].found.size() == words(sizeI);
  }

  // Whether the kept weights are those of the mesh as it is now, for a grid of sizeJ rows.
  bool hasCurrentWeights(std::size_t sizeJ) const {
    return KxProbeKeepsWeights<Probe>::value && m_rowWeights.size() == sizeJ &&
           m_weightsTopologyStamp == m_changes.currentStamp(KxInput::Topology) &&
           m_weightsGeometryStamp == m_changes.currentStamp(KxInput::Geometry);
  }

  // Row j of the values (node (i, j) at i + sizeI j) from the kept weights, as
  // interpolateScalar and interpolateVec3 weigh the probe's: the cell's own value for a set they
  // do not weigh, else the sum from 0 in the order of the weights. A cell's values are read once,
  // into nodeValues, for the run of nodes it holds. A node whose cell no longer has as many nodes
  // as it kept weights, or no value, is located again from its cell.
  template <typename Value, typename Source>
  void weighRow(Probe& probe, Value* values, const Source& source,
                const KeXtractedGeometryIj& points, std::size_t j, std::vector<Value>& nodeValues) {
    if constexpr (KxProbeKeepsWeights<Probe>::value) {
      constexpr std::size_t fixedCount = KxProbeWeightCount<Probe>::value;
      const std::size_t sizeI = points.getNumPointsI();
      const RowWeights& row = m_rowWeights[j];
      const bool weighs = kxWeighsNodes(probe, source);
      Value own = gridlux_detail::zeroValue<Value>();
      bool hasOwn = false;
      std::size_t valuesCell = UNDEFINED_ID, begin = 0;
      row.forEachLocated(sizeI, [&](std::size_t i, std::size_t q) {
        const std::size_t k = i + j * sizeI;
        const std::size_t cellId = row.cells[q];
        const std::size_t end = fixedCount != 0 ? begin + fixedCount : row.endOf(q, begin);
        const std::size_t count = end - begin;
        const double* weights = row.weights.data() + begin;
        begin = end;
        if (cellId != valuesCell) {
          if (weighs) {
            kxCellNodeValues(probe, source, cellId, nodeValues);
          } else {
            hasOwn = kxCellValue(probe, source, cellId, own);
          }
          valuesCell = cellId;
        }
        if (weighs ? nodeValues.size() != count : !hasOwn) {
          values[k] = relocatedValue<Value>(probe, source, points.getCoord(i, j), cellId);
          return;
        }
        if (!weighs) {
          values[k] = own;
          return;
        }
        Value value = gridlux_detail::zeroValue<Value>();
        for (std::size_t node = 0; node < count; ++node) value += nodeValues[node] * weights[node];
        values[k] = value;
      });
    } else {
      (void)probe;
      (void)values;
      (void)source;
      (void)points;
      (void)j;
      (void)nodeValues;
    }
  }

 protected:
  template <typename P>
  static double valueAt(const P& probe, const KiScalardSetI& set) {
    return interpolateScalar(probe, set);
  }
  template <typename P>
  static double valueAt(const P& probe, const KiScalardSetIjk& set) {
    return interpolateScalar(probe, set);
  }
  template <typename P>
  static KbVec3<double> valueAt(const P& probe, const KiVec3dSetI& set) {
    return interpolateVec3(probe, set);
  }
  template <typename P>
  static KbVec3<double> valueAt(const P& probe, const KiVec3dSetIjk& set) {
    return interpolateVec3(probe, set);
  }

  const KiGeometry* m_geometry;
  std::unique_ptr<Probe> m_probe;
  // The result surface, which writes its points once and marks its dead cells in one pass.
  struct Result : KeXtractedSurfaceMeshCurvilinear {
    // cells x cells cells, as setDimensions sizes them, and point (i, j) = along[i] + stepJ j.
    void setGrid(std::size_t cells, const KbVec3<double>* along, const KbVec3<double>& stepJ) {
      KeXtractedSurfaceMeshIj::setDimensions(cells, cells);
      getPoints().setLattice(cells + 1, cells + 1, along, stepJ);
    }
    // Marks dead, as setDeadCell does, every cell with a corner node (i, j) whose bit i of
    // found(j) (64 nodes a word) is 0: 64 cells a word, each run of dead cells filled at once.
    template <typename Found>
    void markDeadCells(const Found& found) {
      const std::size_t ni = getNumCellsI(), nj = getNumCellsJ();
      const std::size_t cellWords = ni / 64 + (ni % 64 != 0 ? 1 : 0);
      // The run [runBegin, runEnd) of dead cells (by index i + ni j) not yet filled.
      std::size_t runBegin = 0, runEnd = 0;
      const auto flush = [&] {
        if (runEnd == runBegin) return;
        std::fill(m_deadCells.begin() + static_cast<std::ptrdiff_t>(runBegin),
                  m_deadCells.begin() + static_cast<std::ptrdiff_t>(runEnd), true);
        m_anyDeadCell = true;
      };
      for (std::size_t j = 0; j < nj; ++j) {
        const std::uint64_t* below = found(j);
        const std::uint64_t* above = found(j + 1);
        for (std::size_t w = 0; w < cellWords; ++w) {
          // Nodes found in both rows; cell i lives when nodes i and i + 1 do (node ni + 1 and
          // up never are).
          const std::uint64_t both = below[w] & above[w];
          const std::uint64_t next = (64 * (w + 1) <= ni) ? below[w + 1] & above[w + 1] : 0;
          const std::uint64_t live = both & (both >> 1 | next << 63);
          const std::size_t first = 64 * w, count = std::min<std::size_t>(64, ni - first);
          std::uint64_t dead =
              ~live & (count == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << count) - 1);
          while (dead != 0) {
            const unsigned start = static_cast<unsigned>(__builtin_ctzll(dead));
            const std::uint64_t rest = ~(dead >> start);
            const unsigned length =
                rest == 0 ? 64 - start : static_cast<unsigned>(__builtin_ctzll(rest));
            const std::size_t begin = first + start + ni * j;
            if (begin != runEnd) {
              flush();
              runBegin = begin;
            }
            runEnd = begin + length;
            dead = length + start >= 64 ? 0 : dead & (~std::uint64_t(0) << (start + length));
          }
        }
      }
      flush();
    }
  };
  Result m_result;
  // A cell as the rows keep it: the unstructured probes' ids are below 2^32 - 1 (their octree
  // refuses more cells), the ijk probes' linear indices take a size_t.
  using Cell = typename std::conditional<std::is_base_of<KxPointProbeUnstructured, Probe>::value,
                                         std::uint32_t, std::size_t>::type;
  // 64-bit words of the found bits of a row of n nodes.
  static std::size_t words(std::size_t n) { return n / 64 + (n % 64 != 0 ? 1 : 0); }
  // A row being sampled, as RowWeights keeps it, but with every end.
  struct RowScratch {
    std::vector<std::uint64_t> found;
    std::vector<Cell> cells;
    std::vector<double> weights;
    std::vector<std::size_t> ends;
    // Empty, for a row of n nodes.
    void start(std::size_t n) {
      found.assign(words(n), 0);
      cells.clear();
      weights.clear();
      ends.clear();
    }
    // Node i located in cell. @throw std::length_error for a cell a Cell does not hold.
    void add(std::size_t i, std::size_t cell) {
      if (cell >= static_cast<std::size_t>(std::numeric_limits<Cell>::max()))
        throw std::length_error("grid-plane slice: cell " + std::to_string(cell) +
                                " beyond the kept cells' range");
      found[i / 64] |= std::uint64_t(1) << (i % 64);
      cells.push_back(static_cast<Cell>(cell));
    }
  };
  // A sampled row, every list at its exact size: bit i of found (64 nodes a word) when node i
  // found a cell; per located node (q-th in i order) its cell and its weights, which end at
  // ends[q], or for a row whose located nodes all have `count` weights (every row of the probes
  // with a fixed count, KxProbeWeightCount) after count more, with no ends.
  struct RowWeights {
    std::vector<std::uint64_t> found;
    std::vector<Cell> cells;
    std::vector<double> weights;
    std::vector<std::uint32_t> ends;
    std::size_t count = 0;

    // f(i, q) for every located node i, the q-th in i order.
    template <typename F>
    void forEachLocated(std::size_t n, const F& f) const {
      std::size_t q = 0;
      for (std::size_t w = 0; w < found.size(); ++w) {
        for (std::uint64_t bits = found[w]; bits != 0; bits &= bits - 1) {
          const std::size_t i = 64 * w + static_cast<std::size_t>(__builtin_ctzll(bits));
          if (i < n) f(i, q++);
        }
      }
    }
    // Where the weights of the q-th located node end, those starting at begin.
    std::size_t endOf(std::size_t q, std::size_t begin) const {
      return ends.empty() ? begin + count : ends[q];
    }
    // Keeps the row sampled into s, its lists at their exact sizes. @throw std::length_error for
    // a row of more weights than 32-bit ends reach.
    void keep(const RowScratch& s, std::size_t fixedCount) {
      found.assign(s.found.begin(), s.found.end());
      cells.assign(s.cells.begin(), s.cells.end());
      weights.assign(s.weights.begin(), s.weights.end());
      ends.clear();
      count = fixedCount;
      if (fixedCount != 0 || s.ends.empty()) return;
      // A count shared by every located node keeps no ends.
      count = s.ends[0];
      bool uniform = true;
      for (std::size_t e = 0; e < s.ends.size() && uniform; ++e)
        uniform = s.ends[e] == (e + 1) * count;
      if (uniform) return;
      count = 0;
      if (s.weights.size() > UINT32_MAX)
        throw std::length_error("grid-plane slice: " + std::to_string(s.weights.size()) +
                                " weights in one row, more than 2^32 - 1");
      ends.assign(s.ends.begin(), s.ends.end());
    }
  };
  std::vector<RowWeights> m_rowWeights;
  // The mesh's stamps when the weights were kept.
  std::size_t m_weightsTopologyStamp = SIZE_MAX, m_weightsGeometryStamp = SIZE_MAX;
  // getNodeCells' answer.
  mutable std::vector<std::size_t> m_nodeCells;
  // Per column i of the last grid, origin + Us i.
  std::vector<KbVec3<double>> m_along;
  // The geometry's getMin and getMax at its stamp.
  struct Bounds {
    KbVec3<double> min, max;
    std::size_t stamp = 0;
    bool known = false;
  } m_bounds;
  bool m_parallel;
  KxChangeTracker m_changes;
  // Owned by the extractor: repeated extractions reuse the thread placement, and extractions of
  // two extractors on two threads share nothing.
  tbb::affinity_partitioner m_partitioner;

 private:
  const KeXtractedGeometryIj& m_points() const {
    return static_cast<const KeXtractedGeometryIj&>(m_result.getGeometry());
  }

  void rebuild(const KbVec3<double>& normal, double distance, double step,
               const Filter* cellFilter) {
    // The geometry's box, asked again only after a change of its stamp: a kept extractor moving
    // its plane does not scan the application's nodes for every grid.
    const std::size_t geometryStamp = m_changes.currentStamp(KxInput::Geometry);
    const bool read = !m_bounds.known || m_bounds.stamp != geometryStamp;
    if (read) {
      m_bounds.known = false;
      // A parallel extractor has the geometry scan its nodes for both at once.
      const auto readMin = [&] { m_bounds.min = m_geometry->getMin(); };
      const auto readMax = [&] { m_bounds.max = m_geometry->getMax(); };
      if (m_parallel) {
        KxParallel::invokeBoth(readMin, readMax);
      } else {
        readMin();
        readMax();
      }
      m_bounds.stamp = geometryStamp;
      m_bounds.known = true;
    }
    const KbVec3<double> min = m_bounds.min, max = m_bounds.max;
    const std::size_t cells = KxGridPlaneSize::cellsPerSide((max - min).length(), step);
    const Frame frame = frameOf(normal, distance, step, min, max, cells);
    // One query first: the shared search structures are brought up to date (an octree rebuilt
    // for the geometry and stamp of the box just read takes that box), and a cell naming a node id
    // out of range throws, before anything changes.
    const KxGeometryBox box{m_geometry, geometryStamp, min, max};
    if (!prepareSampling(box, frame)) {
      if (read) refreshSearch(box);
      m_probe->probe(min + (max - min) * 0.5, cellFilter);
    }
    runUpdate(&m_changes, KxCallbackFlags::cellsChanged(), [&] { sample(frame, cellFilter); });
  }

  // The grid of a plane over the box [min, max] with cells x cells cells.
  static Frame frameOf(const KbVec3<double>& normal, double distance, double step,
                       const KbVec3<double>& min, const KbVec3<double>& max, std::size_t cells) {
    const double length = normal.length();
    const KbVec3<double> n = length == 0.0 ? KbVec3<double>(0.0, 0.0, 0.0) : normal / length;
    const KbVec3<double> centre = min + (max - min) * 0.5;
    const KbVec3<double> p = centre + n * (distance - n.dot(centre));
    KbVec3<double> u, w;
    planeAxes(n, u, w);
    const KbVec3<double> stepI = u * step, stepJ = w * step;
    const KbVec3<double> origin = p - (stepJ + stepI) * (double(cells) * 0.5);
    return Frame{origin, stepI, stepJ, n, cells};
  }

  // The grid of a rebuild, between the callbacks.
  void sample(const Frame& frame, const Filter* cellFilter) {
    const std::size_t cells = frame.cells, nodesPerRow = cells + 1;
    // The surface's part of the result's clear (sets emptied, dead flags reset, a new stamp); the
    // points keep their array, which setGrid stamps anew and writes once, with no fill.
    m_result.KeXtractedSurfaceMeshIj::clear();
    try {
      // Node (i, j) is (O + Us i) + Ws j, the first sum kept per column; every point is written
      // once, before the rows are sampled.
      m_along.resize(nodesPerRow);
      for (std::size_t i = 0; i < nodesPerRow; ++i) {
        m_along[i] = frame.origin + frame.stepI * double(i);
      }
      m_result.setGrid(cells, m_along.data(), frame.stepJ);
      // Every row is written below; rows keep their storage from one rebuild to the next.
      m_weightsTopologyStamp = m_changes.currentStamp(KxInput::Topology);
      m_weightsGeometryStamp = m_changes.currentStamp(KxInput::Geometry);
      m_rowWeights.resize(nodesPerRow);
      sampleGrid(Grid{nodesPerRow, cellFilter, m_result.getPoints().getCoords()});
      // Cleared cells are live: only the dead are marked.
      m_result.markDeadCells([this](std::size_t j) { return m_rowWeights[j].found.data(); });
    } catch (...) {
      // No half-sampled grid is ever read by the data-set passes, and no point of an earlier one
      // is left in the result.
      m_rowWeights.clear();
      KeXtractedGeometryIj& points = m_result.getPoints();
      std::fill(points.getCoords(),
                points.getCoords() + points.getNumPointsI() * points.getNumPointsJ(),
                KbVec3<double>(0.0, 0.0, 0.0));
      throw;
    }
  }

 protected:
  // What sampleRows needs of the grid: node (i, j) at points[i + nodesPerRow j].
  struct Grid {
    std::size_t nodesPerRow;
    const Filter* cellFilter;
    const KbVec3<double>* points;
  };

  // Every row of the grid, by sampleRows: in parallel chunks with probes of their own, or serially
  // with the extractor's probe.
  virtual void sampleGrid(const Grid& grid) {
    if (m_parallel) {
      KxParallel::parallelFor(
          tbb::blocked_range<std::size_t>(0, grid.nodesPerRow, 1),
          [&](const tbb::blocked_range<std::size_t>& rows) {
            const std::unique_ptr<Probe> probe(createProbe());
            sampleRows(*probe, grid, rows.begin(), rows.end());
          },
          m_partitioner);
    } else {
      sampleRows(*m_probe, grid, 0, grid.nodesPerRow);
    }
  }

  // Rows [first, last) of the grid with probe: found bits, cells and, for the kinds that keep
  // them, weights. Every row is written by one call only.
  virtual void sampleRows(Probe& probe, const Grid& grid, std::size_t first, std::size_t last) {
    RowScratch scratch;
    for (std::size_t j = first; j < last; ++j) {
      scratch.start(grid.nodesPerRow);
      for (std::size_t i = 0, k = j * grid.nodesPerRow; i < grid.nodesPerRow; ++i, ++k) {
        const KbVec3<double>& point = grid.points[k];
        const bool found = probe.probe(point, grid.cellFilter);
        if (found) scratch.add(i, kxProbeCellOf(probe));
        if constexpr (KxProbeKeepsWeights<Probe>::value) {
          if (found) {
            kxAppendProbeWeights(probe, scratch.weights);
            if (KxProbeWeightCount<Probe>::value == 0)
              scratch.ends.push_back(scratch.weights.size());
          }
        }
      }
      m_rowWeights[j].keep(scratch, KxProbeWeightCount<Probe>::value);
    }
  }
};

// The ijk forms: the probe's update before a rebuild after a change of the mesh, and the per-cell
// binding test of the explicit-cell kinds.
template <typename Probe, typename Interface>
class KxGridPlaneSliceExtractIjk : public virtual Interface, public KxGridPlaneSliceExtract<Probe> {
 public:
  const KeXSurfaceMeshCurvilinear& extractGridPlaneSlice(
      const KbVec3<double>& normal, double distance, double step,
      const KiCellFilterIjk* cellFilter) override {
    return this->extractSlice(normal, distance, step, cellFilter);
  }
  const KeXDataSetIj<double>& extractScalarSet(const KiScalardSetIjk& dataSet) override {
    if (m_cellSetsOnly) checkBindingOf(dataSet);
    return this->extractSet(*this->m_result.addScalarSet(dataSet.getName(), KiDataSet::PER_NODE),
                            dataSet);
  }
  const KeXDataSetIj<KbVec3<double>>& extractVec3Set(const KiVec3dSetIjk& dataSet) override {
    if (m_cellSetsOnly) checkBindingOf(dataSet);
    return this->extractSet(*this->m_result.addVec3Set(dataSet.getName(), KiDataSet::PER_NODE),
                            dataSet);
  }
  const KeXSurfaceMeshCurvilinear& getExtract() const override { return this->m_result; }

 protected:
  KxGridPlaneSliceExtractIjk(const KiTopology& topology, const KiGeometry& geometry, bool parallel,
                             bool cellSetsOnly)
      : KxGridPlaneSliceExtract<Probe>(topology, geometry, parallel),
        m_cellSetsOnly(cellSetsOnly) {}

  void onMeshChanged() override { this->m_probe->update(); }

 private:
  bool m_cellSetsOnly;
};
