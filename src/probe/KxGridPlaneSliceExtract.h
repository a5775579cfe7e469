// The grid-plane slice common to every mesh kind, on the type of its point probe: a driver of
// passes (the box read, the frame of the grid, sampling its rows, the dead cells) and the data-set
// pass that weighs node values from the rows.
#pragma once

#include <tbb/blocked_range.h>
#include <tbb/partitioner.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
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
#include "probe/KxGridPlaneRows.h"
#include "probe/KxGridPlaneSize.h"
#include "probe/KxGridPlaneSliceExtractApplyFor.h"
#include "probe/KxGridPlaneSliceParameters.h"
#include "probe/KxGridPlaneSliceResult.h"
#include "probe/KxGridPlaneSliceWeights.h"
#include "probe/KxPointProbeIjk.h"
#include "probe/KxProbeCells.h"
#include "probe/KxUndefinedId.h"
#include "structured/KxBindingCheck.h"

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
    [[maybe_unused]] const bool weighed = hasCurrentWeights(sizeJ);
    // Rows [first, last) with probe; every node writes only its own entry.
    const auto resample = [&](Probe& probe, std::size_t first, std::size_t last) {
      std::vector<Value> nodeValues;
      for (std::size_t j = first; j < last; ++j) {
        const RowWeights& row = m_rowWeights[j];
        if constexpr (KxProbeKeepsWeights<Probe>::value) {
          if (weighed) {
            kxGridPlaneWeighRow(probe, row, values, source, points, j, nodeValues);
            continue;
          }
        }
        row.forEachLocated(sizeI, [&](std::size_t i, std::size_t q) {
          values[i + j * sizeI] =
              kxGridPlaneRelocatedValue<Value>(probe, source, points.getCoord(i, j), row.cells[q]);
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

  // Whether the rows of a sampled grid of sizeI x sizeJ nodes are kept (none before the first
  // grid and after a rebuild that failed).
  bool hasGrid(std::size_t sizeI, std::size_t sizeJ) const {
    return sizeJ != 0 && m_rowWeights.size() == sizeJ &&
           m_rowWeights[0].found.size() == kxGridPlaneWords(sizeI);
  }

  // Whether the kept weights are those of the mesh as it is now, for a grid of sizeJ rows.
  bool hasCurrentWeights(std::size_t sizeJ) const {
    return KxProbeKeepsWeights<Probe>::value && m_rowWeights.size() == sizeJ &&
           m_weightsTopologyStamp == m_changes.currentStamp(KxInput::Topology) &&
           m_weightsGeometryStamp == m_changes.currentStamp(KxInput::Geometry);
  }

 protected:
  const KiGeometry* m_geometry;
  std::unique_ptr<Probe> m_probe;
  using Result = KxGridPlaneSliceResult;
  Result m_result;
  // A cell as the rows keep it: the unstructured probes' ids are below 2^32 - 1 (their octree
  // refuses more cells), the ijk probes' linear indices take a size_t.
  using Cell = typename std::conditional<std::is_base_of<KxPointProbeUnstructured, Probe>::value,
                                         std::uint32_t, std::size_t>::type;
  using RowScratch = KxGridPlaneRowScratch<Cell>;
  using RowWeights = KxGridPlaneRowWeights<Cell>;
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

  // The passes of a rebuild: the geometry's box, the grid's frame over it, the search structures
  // brought up to date, then between the callbacks the grid sampled.
  void rebuild(const KbVec3<double>& normal, double distance, double step,
               const Filter* cellFilter) {
    const std::size_t geometryStamp = m_changes.currentStamp(KxInput::Geometry);
    const bool read = readBounds(geometryStamp);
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

  // The geometry's box, asked again only after a change of its stamp: a kept extractor moving its
  // plane does not scan the application's nodes for every grid. True when it was read.
  bool readBounds(std::size_t geometryStamp) {
    if (m_bounds.known && m_bounds.stamp == geometryStamp) return false;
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
    return true;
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
  // The parallel loop's body samples rows of the grid with probes of its own.
  friend class KxGridPlaneSliceExtractApplyFor<Probe>;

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
      KxParallel::parallelFor(tbb::blocked_range<std::size_t>(0, grid.nodesPerRow, 1),
                              KxGridPlaneSliceExtractApplyFor<Probe>(*this, grid), m_partitioner);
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
