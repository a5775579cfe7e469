// The grid-plane slice common to every mesh kind, on the type of its point probe.
#pragma once

#include <tbb/blocked_range.h>
#include <tbb/blocked_range2d.h>
#include <tbb/partitioner.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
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

// The body of the parallel sampling: each chunk of nodes has a probe of its own and writes only
// the entries of its nodes.
template <typename Probe, typename Filter>
class KxGridPlaneSliceExtractApplyFor {
 public:
  KxGridPlaneSliceExtractApplyFor(const Filter* cellFilter, const KbVec3<double>& origin,
                                  const KbVec3<double>& stepI, const KbVec3<double>& stepJ,
                                  unsigned char* valid, KeXtractedGeometryIj& points,
                                  std::size_t nodesPerRow, std::size_t* nodeCells,
                                  const KxGridPlaneSliceExtract<Probe>& extractor)
      : m_cellFilter(cellFilter),
        m_origin(origin),
        m_stepI(stepI),
        m_stepJ(stepJ),
        m_valid(valid),
        m_points(&points),
        m_nodesPerRow(nodesPerRow),
        m_nodeCells(nodeCells),
        m_extractor(&extractor) {}

  void operator()(const tbb::blocked_range2d<std::size_t>& range) const {
    const std::unique_ptr<Probe> probe(m_extractor->createProbe());
    for (std::size_t j = range.cols().begin(); j != range.cols().end(); ++j) {
      for (std::size_t i = range.rows().begin(); i != range.rows().end(); ++i) {
        const std::size_t k = i + m_nodesPerRow * j;
        const KbVec3<double> point =
            KxGridPlaneSliceExtract<Probe>::nodePoint(m_origin, m_stepI, m_stepJ, i, j);
        m_points->setCoord(i, j, point);
        m_valid[k] = probe->probe(point, m_cellFilter) ? 1 : 0;
        m_nodeCells[k] = kxProbeCellOf(*probe);
      }
    }
  }

 private:
  const Filter* m_cellFilter;
  KbVec3<double> m_origin, m_stepI, m_stepJ;
  unsigned char* m_valid;
  KeXtractedGeometryIj* m_points;
  std::size_t m_nodesPerRow;
  std::size_t* m_nodeCells;
  const KxGridPlaneSliceExtract<Probe>* m_extractor;
};

// Plane, grid, sampling, dead cells, callbacks and the resampling of data sets. The extractor's
// own probe serves the serial sampling and the serial data-set passes; parallel chunks create
// theirs with createProbe. nodeCells holds, per node (i + (N + 1) j), the cell found there (the
// probe's cell id, or the linear index i + j ni + k ni nj of the ijk probes), UNDEFINED_ID for
// none.
template <typename Probe>
class KxGridPlaneSliceExtract : public KxExtractor {
 public:
  using Filter = KxProbeCellFilter<Probe>;

  ~KxGridPlaneSliceExtract() override = default;

  // A new probe on the extractor's mesh, owned by the caller; called from several threads.
  virtual Probe* createProbe() const = 0;

  // Node (i, j) of a grid: O + i Us + j Ws, computed alike by both samplings.
  static KbVec3<double> nodePoint(const KbVec3<double>& origin, const KbVec3<double>& stepI,
                                  const KbVec3<double>& stepJ, std::size_t i, std::size_t j) {
    return origin + stepI * double(i) + stepJ * double(j);
  }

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

  const std::vector<std::size_t>& getNodeCells() const { return m_nodeCells; }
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
    if (m_nodeCells.size() != sizeI * sizeJ || points.getNumPointsI() != sizeI ||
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
    // Rows [first, last) with probe; every node writes only its own entry.
    const auto resample = [&](Probe& probe, std::size_t first, std::size_t last) {
      for (std::size_t j = first; j < last; ++j) {
        for (std::size_t i = 0, k = j * sizeI; i < sizeI; ++i, ++k) {
          const std::size_t cell = m_nodeCells[k];
          if (cell == UNDEFINED_ID) continue;
          if (!kxProbeRelocate(probe, points.getCoord(i, j), cell)) continue;
          target.set(i, j, valueAt(probe, source));
        }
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
  KeXtractedSurfaceMeshCurvilinear m_result;
  std::vector<std::size_t> m_nodeCells;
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
    const KbVec3<double> min = m_geometry->getMin(), max = m_geometry->getMax();
    const std::size_t cells = KxGridPlaneSize::cellsPerSide((max - min).length(), step);
    // One query first: the shared search structures are brought up to date, and a cell naming a
    // node id out of range throws, before anything changes.
    m_probe->probe(min + (max - min) * 0.5, cellFilter);
    runUpdate(&m_changes, KxCallbackFlags::cellsChanged(),
              [&] { sample(normal, distance, step, cellFilter, min, max, cells); });
  }

  // The grid of a rebuild, between the callbacks.
  void sample(const KbVec3<double>& normal, double distance, double step, const Filter* cellFilter,
              const KbVec3<double>& min, const KbVec3<double>& max, std::size_t cells) {
    const std::size_t nodesPerRow = cells + 1;
    m_result.clear();
    m_nodeCells.clear();
    try {
      const double length = normal.length();
      const KbVec3<double> n = length == 0.0 ? KbVec3<double>(0.0, 0.0, 0.0) : normal / length;
      const KbVec3<double> centre = min + (max - min) * 0.5;
      const KbVec3<double> p = centre + n * (distance - n.dot(centre));
      KbVec3<double> u, w;
      planeAxes(n, u, w);
      const KbVec3<double> stepI = u * step, stepJ = w * step;
      const KbVec3<double> origin = p - (stepJ + stepI) * (double(cells) * 0.5);

      m_result.setDimensions(cells, cells);
      std::vector<unsigned char> valid(nodesPerRow * nodesPerRow, 0);
      if (m_parallel) {
        m_nodeCells.assign(nodesPerRow * nodesPerRow, UNDEFINED_ID);
        const KxGridPlaneSliceExtractApplyFor<Probe, Filter> body(
            cellFilter, origin, stepI, stepJ, valid.data(), m_result.getPoints(), nodesPerRow,
            m_nodeCells.data(), *this);
        KxParallel::parallelFor(
            tbb::blocked_range2d<std::size_t>(0, nodesPerRow, 1, 0, nodesPerRow, 1), body,
            m_partitioner);
      } else {
        m_nodeCells.reserve(nodesPerRow * nodesPerRow);
        std::size_t k = 0;
        for (std::size_t j = 0; j < nodesPerRow; ++j) {
          for (std::size_t i = 0; i < nodesPerRow; ++i, ++k) {
            const KbVec3<double> point = nodePoint(origin, stepI, stepJ, i, j);
            m_result.setCoord(i, j, point);
            valid[k] = m_probe->probe(point, cellFilter) ? 1 : 0;
            m_nodeCells.push_back(kxProbeCellOf(*m_probe));
          }
        }
      }
      for (std::size_t i = 0; i < cells; ++i) {
        for (std::size_t j = 0; j < cells; ++j) {
          const std::size_t k0 = i + j * nodesPerRow;
          const bool dead = !valid[k0] || !valid[k0 + 1] || !valid[k0 + nodesPerRow + 1] ||
                            !valid[k0 + nodesPerRow];
          m_result.setDeadCell(i, j, dead);
        }
      }
    } catch (...) {
      // No half-sampled grid is ever read by the data-set passes.
      m_nodeCells.clear();
      throw;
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
