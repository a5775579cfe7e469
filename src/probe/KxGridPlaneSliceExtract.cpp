// Grid-plane slice extractors and their factories.
#include "probe/KxGridPlaneSliceExtractLeaves.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "framework/KxGridCounts.h"
#include "probe/KxFinitePoint.h"
#include "structured/KxCellFilterIFromIjk.h"
#include "structured/KxCurvilinearCellCorners.h"
#include "structured/KxVolumeTopologyExplicitIjk.h"

namespace {

// Locates the nodes of grid rows as the octree's findCell does, run by run of consecutive nodes
// whose look-ups read one leaf: one descent per quantised tile, and one pass over the leaf's
// candidates per run that keeps those whose compact box meets the run's points. Every other
// candidate's box test fails at every node of the run, so testing the kept ones in the leaf's
// order finds the same first cell, with the same inside test and weights. Search is the octree
// with its candidates' test (UnstructuredSearch, CurvilinearSearch).
template <typename Search>
class LeafRunLocator {
 public:
  // weights: the vector the probe's look-ups would receive (its size grows alike).
  LeafRunLocator(const Search& search, const std::vector<double>& weights)
      : m_search(search), m_octree(search.octree), m_weights(weights) {}

  // Nodes points[0, n), into row (a sampled row's scratch): every located node i added with its
  // cell (row.add), its weights appended to row.weights as the probe appends them (their end to
  // row.ends where the count varies).
  template <typename Row>
  void locate(const KbVec3<double>* points, std::size_t n, Row& row) {
    findLeaves(points, n);
    for (std::size_t i = 0; i < n;) {
      const Range leaf = m_leaves[i];
      if (leaf.first == leaf.second) {
        ++i;
        continue;
      }
      std::size_t end = i + 1;
      while (end < n && m_leaves[end] == leaf) ++end;
      const KxBox3d run = boxOf(points + i, end - i);
      m_kept.clear();
      for (const std::uint32_t* it = leaf.first; it != leaf.second; ++it) {
        if (m_octree.mayHoldPointOf(*it, run)) m_kept.push_back(*it);
      }
      for (; i < end; ++i) {
        const std::uint32_t cell = findCell(points[i], row.weights, row.ends);
        if (cell != s_none) row.add(i, cell);
      }
    }
  }

 private:
  using Range = std::pair<const std::uint32_t*, const std::uint32_t*>;

  // The box of points[0, n).
  static KxBox3d boxOf(const KbVec3<double>* points, std::size_t n) {
    KxBox3d box = KxBox3d::inverted();
    box.extend(points, n);
    return box;
  }

  // m_leaves[i]: the candidates of node i, none for a node outside the octree's box or not
  // finite. Nodes of one quantised tile have the same leaf: one descent per tile.
  void findLeaves(const KbVec3<double>* points, std::size_t n) {
    m_leaves.resize(n);
    const KxBox3d& box = m_octree.getBox();
    const KxCellOctreeQuantiser& quantiser = m_octree.getPointQuantiser();
    const Range none(nullptr, nullptr);
    Range leaf = none;
    // No tile yet: quantised coordinates are never negative.
    std::int16_t tile[3] = {-1, -1, -1};
    for (std::size_t i = 0; i < n; ++i) {
      const KbVec3<double>& p = points[i];
      if (!box.contains(p) || !kxIsFinitePoint(p)) {
        m_leaves[i] = none;
        continue;
      }
      std::int16_t q[3];
      quantiser.quantise(p, q);
      if (q[0] != tile[0] || q[1] != tile[1] || q[2] != tile[2]) {
        leaf = m_octree.getCandidateCells(p);
        tile[0] = q[0];
        tile[1] = q[1];
        tile[2] = q[2];
      }
      m_leaves[i] = leaf;
    }
  }

  // The first kept candidate that holds p, tested as the octree's look-up tests it, s_none for
  // none; its weights appended to rowWeights.
  std::uint32_t findCell(const KbVec3<double>& p, std::vector<double>& rowWeights,
                         std::vector<std::size_t>& ends) {
    for (const std::uint32_t id : m_kept) {
      if (m_search.holds(id, p, m_weights, rowWeights, ends)) return id;
    }
    return s_none;
  }

  // No cell: the octree's lists hold indices below 2^32 - 1.
  static constexpr std::uint32_t s_none = UINT32_MAX;

  const Search& m_search;
  const typename Search::Octree& m_octree;
  std::vector<double> m_weights;
  std::vector<Range> m_leaves;
  std::vector<std::uint32_t> m_kept;
};

// The unstructured octree's candidates, with the weights of the found cell's node count and their
// end.
struct UnstructuredSearch {
  using Octree = KxCellOctreeUnstructuredI;
  const Octree& octree;
  const KiCellFilterI* filter;
  bool holds(std::size_t id, const KbVec3<double>& p, std::vector<double>& weights,
             std::vector<double>& rowWeights, std::vector<std::size_t>& ends) const {
    std::size_t numNodes = 0;
    if (!octree.holdsPoint(id, p, weights, filter, numNodes)) return false;
    rowWeights.insert(rowWeights.end(), weights.begin(),
                      weights.begin() + static_cast<std::ptrdiff_t>(numNodes));
    ends.push_back(rowWeights.size());
    return true;
  }
};

// The candidates of an octree over (i, j, k) cells (curvilinear or hexahedron-ijk) through its
// Cells, with eight weights as kxAppendProbeWeights appends them.
template <typename O>
struct IjkSearch {
  using Octree = O;
  const Octree& octree;
  const typename Octree::Cells cells;
  const KiCellFilterIjk* filter;
  bool holds(std::size_t index, const KbVec3<double>& p, std::vector<double>& weights,
             std::vector<double>& rowWeights, std::vector<std::size_t>&) const {
    if (!cells.holdsPoint(index, p, weights, filter)) return false;
    const std::size_t n = std::min<std::size_t>(8, weights.size());
    const std::size_t at = rowWeights.size();
    rowWeights.resize(at + 8);
    double* out = rowWeights.data() + at;
    if (n == 8) {
      std::copy(weights.data(), weights.data() + 8, out);
    } else {
      for (std::size_t w = 0; w < 8; ++w) out[w] = w < n ? weights[w] : 0.0;
    }
    return true;
  }
};

// Rows [first, last) of a grid of n nodes a row (node (i, j) at points[i + n j]) by locator, each
// sampled into scratch and kept in rows[j] at its exact size (fixedCount: the probe's weight
// count, 0 where it varies).
template <typename Locator, typename Scratch, typename Rows>
void locateRows(Locator& locator, const KbVec3<double>* points, std::size_t n, std::size_t first,
                std::size_t last, Scratch& scratch, Rows& rows, std::size_t fixedCount) {
  for (std::size_t j = first; j < last; ++j) {
    scratch.start(n);
    locator.locate(points + j * n, n, scratch);
    rows[j].keep(scratch, fixedCount);
  }
}

// The rows [first, last) of grid in an octree over (i, j, k) cells, by leaf runs; weights are
// those the probe's inside test writes.
template <typename Octree, typename Grid, typename Scratch, typename Rows>
void locateIjkRows(const Octree& octree, const std::vector<double>& weights, const Grid& grid,
                   std::size_t first, std::size_t last, Scratch& scratch, Rows& rows,
                   std::size_t fixedCount) {
  using Search = IjkSearch<Octree>;
  const Search search{octree, typename Octree::Cells(octree), grid.cellFilter};
  LeafRunLocator<Search> locator(search, weights);
  locateRows(locator, grid.points, grid.nodesPerRow, first, last, scratch, rows, fixedCount);
}

// The rows of grid located through bins, each sampled into a Scratch and kept in rows[j] at its
// exact size (fixedCount as locateRows'): serially, or in parallel chunks of rows placed by
// partitioner. makeCells() gives each chunk the cells' tests of its own: holds(index, point), the
// filter and the inside test of a kept cell whose box holds the point, as the octree's look-ups
// make them, and append(scratch), the weights of the cell that held it.
template <typename Scratch, typename Grid, typename Rows, typename MakeCells>
void locateColdRows(const KxGridPlaneCellBins& bins, const Grid& grid, bool parallel,
                    tbb::affinity_partitioner& partitioner, Rows& rows, std::size_t fixedCount,
                    const MakeCells& makeCells) {
  const std::size_t n = grid.nodesPerRow;
  const auto locate = [&](std::size_t first, std::size_t last) {
    Scratch scratch;
    auto cells = makeCells();
    for (std::size_t j = first; j < last; ++j) {
      scratch.start(n);
      for (std::size_t i = 0; i < n; ++i) {
        const KbVec3<double>& point = grid.points[i + j * n];
        const std::uint32_t cell = bins.firstHolding(
            i, j, point, [&](std::size_t index) { return cells.holds(index, point); });
        if (cell == UINT32_MAX) continue;
        scratch.add(i, cell);
        cells.append(scratch);
      }
      rows[j].keep(scratch, fixedCount);
    }
  };
  if (parallel) {
    KxParallel::parallelFor(
        tbb::blocked_range<std::size_t>(0, n, 1),
        [&](const tbb::blocked_range<std::size_t>& chunk) { locate(chunk.begin(), chunk.end()); },
        partitioner);
  } else {
    locate(0, n);
  }
}

// The cells of an unstructured mesh as the octree's look-ups test them, with the weights of the
// cell's node count and their end.
struct UnstructuredColdCells {
  const KiVolumeTopologyExplicitI& topology;
  const KiGeometryI& geometry;
  const KiCellFilterI* filter;
  std::vector<double> weights;
  std::size_t numNodes = 0;

  bool holds(std::size_t id, const KbVec3<double>& point) {
    if (filter != nullptr && !filter->acceptCell(id)) return false;
    return KxCellOctreeUnstructuredI::cellHolds(topology, geometry, id, point, weights, numNodes);
  }
  template <typename Scratch>
  void append(Scratch& scratch) const {
    scratch.weights.insert(scratch.weights.end(), weights.begin(),
                           weights.begin() + static_cast<std::ptrdiff_t>(numNodes));
    scratch.ends.push_back(scratch.weights.size());
  }
};

// The (i, j, k) cells of a grid of ni x nj cells a plane by linear index, as the octree's
// look-ups test them (Cells::cellHolds over view, and geometry for the hexahedron-ijk cells), with
// eight weights as IjkSearch appends them.
template <typename Cells, typename View>
struct IjkColdCells {
  const View view;
  const KiGeometryI* geometry;
  std::size_t ni, nj;
  const KiCellFilterIjk* filter;
  std::vector<double> weights;

  bool holds(std::size_t index, const KbVec3<double>& point) {
    const std::size_t k = index / (ni * nj), rest = index % (ni * nj);
    const std::size_t j = rest / ni, i = rest % ni;
    if (filter != nullptr && !filter->acceptCell(i, j, k)) return false;
    if constexpr (std::is_same<View, KxCurvilinearCellCorners>::value) {
      return Cells::cellHolds(view, i, j, k, point, weights);
    } else {
      return Cells::cellHolds(view, *geometry, i, j, k, point, weights);
    }
  }
  template <typename Scratch>
  void append(Scratch& scratch) const {
    const std::size_t n = std::min<std::size_t>(8, weights.size());
    for (std::size_t w = 0; w < 8; ++w) scratch.weights.push_back(w < n ? weights[w] : 0.0);
  }
};

}  // namespace

void KxGridPlaneSliceExtractUnstructured::sampleRows(KxPointProbeVolumeUnstructured& probe,
                                                     const Grid& grid, std::size_t first,
                                                     std::size_t last) {
  const UnstructuredSearch search{probe.refreshOctree(), grid.cellFilter};
  LeafRunLocator<UnstructuredSearch> locator(search, probe.getWeightsRef());
  RowScratch scratch;
  locateRows(locator, grid.points, grid.nodesPerRow, first, last, scratch, m_rowWeights,
             KxProbeWeightCount<KxPointProbeVolumeUnstructured>::value);
}

void KxGridPlaneSliceExtractCurvilinear::sampleRows(KxPointProbeIjk& probe, const Grid& grid,
                                                    std::size_t first, std::size_t last) {
  // Every probe of this extractor is made by createProbe.
  auto& curvilinear = static_cast<KxPointProbeVolumeCurvilinear&>(probe);
  RowScratch scratch;
  locateIjkRows(curvilinear.refreshOctree(), probe.getWeightsRef(), grid, first, last, scratch,
                m_rowWeights, KxProbeWeightCount<KxPointProbeIjk>::value);
}

void KxGridPlaneSliceExtractHexahedronIjk::sampleRows(KxPointProbeVolumeHexahedronIjk& probe,
                                                      const Grid& grid, std::size_t first,
                                                      std::size_t last) {
  RowScratch scratch;
  locateIjkRows(probe.refreshOctree(), probe.getWeightsRef(), grid, first, last, scratch,
                m_rowWeights, KxProbeWeightCount<KxPointProbeVolumeHexahedronIjk>::value);
}

void KxGridPlaneSliceExtractUnstructuredIjk::sampleRows(KxPointProbeVolumeUnstructuredIjk& probe,
                                                        const Grid& grid, std::size_t first,
                                                        std::size_t last) {
  const KiTopologyIjk& topology = probe.getMesh()->getTopology();
  const std::size_t ni = topology.getNumCellsI(), nj = topology.getNumCellsJ();
  const KxCellOctreeUnstructuredI* octree = probe.refreshInnerOctree();
  const KxPointProbeVolumeUnstructured* inner = probe.getInnerProbe();
  if (octree == nullptr || inner == nullptr || ni == 0 || nj == 0) {
    // No cell (and no stride to split view ids by): the look-ups per node find none.
    KxGridPlaneSliceExtractExplicitIjk::sampleRows(probe, grid, first, last);
    return;
  }
  // The filter of the per-node look-ups: the grid's, on view ids.
  const KxCellFilterIFromIjk wrapped(grid.cellFilter != nullptr
                                         ? *grid.cellFilter
                                         : KxPointProbeVolumeUnstructuredIjk::acceptAll(),
                                     ni, nj);
  const UnstructuredSearch search{*octree, grid.cellFilter != nullptr ? &wrapped : nullptr};
  LeafRunLocator<UnstructuredSearch> locator(search, inner->getWeightsRef());
  RowScratch scratch;
  locateRows(locator, grid.points, grid.nodesPerRow, first, last, scratch, m_rowWeights,
             KxProbeWeightCount<KxPointProbeVolumeUnstructuredIjk>::value);
}

bool KxGridPlaneSliceExtractUnstructured::prepareSampling(const KxGeometryBox& box,
                                                          const Frame& frame) {
  return m_cold.prepareOrRefresh(*m_probe, KxPerMeshCaches::unstructured(), *m_mesh,
                                 m_changes.currentStamp(KxInput::Topology),
                                 m_changes.currentStamp(KxInput::Geometry), box, frame, m_parallel);
}

void KxGridPlaneSliceExtractUnstructured::sampleGrid(const Grid& grid) {
  if (!m_cold.isCold()) {
    KxGridPlaneSliceExtract::sampleGrid(grid);
    return;
  }
  locateColdRows<RowScratch>(
      m_cold.getBins(), grid, m_parallel, m_partitioner, m_rowWeights,
      KxProbeWeightCount<KxPointProbeVolumeUnstructured>::value, [&] {
        return UnstructuredColdCells{
            m_mesh->getTopology(), m_mesh->getGeometry(), grid.cellFilter, {}, 0};
      });
  m_cold.release();
}

bool KxGridPlaneSliceExtractCurvilinear::prepareSampling(const KxGeometryBox& box,
                                                         const Frame& frame) {
  return m_cold.prepareOrRefresh(octreeProbe(), KxPerMeshCaches::curvilinear(), *m_mesh,
                                 m_changes.currentStamp(KxInput::Topology),
                                 m_changes.currentStamp(KxInput::Geometry), box, frame, m_parallel);
}

void KxGridPlaneSliceExtractCurvilinear::sampleGrid(const Grid& grid) {
  if (!m_cold.isCold()) {
    KxGridPlaneSliceExtractIjk::sampleGrid(grid);
    return;
  }
  const KiTopologyIjk& topology = m_mesh->getTopology();
  using Cells = IjkColdCells<KxCellOctreeCurvilinear::Cells, KxCurvilinearCellCorners>;
  locateColdRows<RowScratch>(m_cold.getBins(), grid, m_parallel, m_partitioner, m_rowWeights,
                             KxProbeWeightCount<KxPointProbeIjk>::value, [&] {
                               return Cells{KxCurvilinearCellCorners(m_mesh->getGeometry()),
                                            nullptr,
                                            topology.getNumCellsI(),
                                            topology.getNumCellsJ(),
                                            grid.cellFilter,
                                            {}};
                             });
  m_cold.release();
}

bool KxGridPlaneSliceExtractHexahedronIjk::prepareSampling(const KxGeometryBox& box,
                                                           const Frame& frame) {
  return m_cold.prepareOrRefresh(*m_probe, KxPerMeshCaches::hexahedronIjk(), *m_mesh,
                                 m_changes.currentStamp(KxInput::Topology),
                                 m_changes.currentStamp(KxInput::Geometry), box, frame, m_parallel);
}

void KxGridPlaneSliceExtractHexahedronIjk::sampleGrid(const Grid& grid) {
  if (!m_cold.isCold()) {
    KxGridPlaneSliceExtractExplicitIjk::sampleGrid(grid);
    return;
  }
  const KiHexahedronTopologyExplicitIjk& topology = m_mesh->getTopology();
  using Cells = IjkColdCells<KxCellOctreeHexahedronIjk::Cells, KxHexahedronTopologyExplicitIjk>;
  locateColdRows<RowScratch>(m_cold.getBins(), grid, m_parallel, m_partitioner, m_rowWeights,
                             KxProbeWeightCount<KxPointProbeVolumeHexahedronIjk>::value, [&] {
                               return Cells{KxHexahedronTopologyExplicitIjk(topology),
                                            &m_mesh->getGeometry(),
                                            topology.getNumCellsI(),
                                            topology.getNumCellsJ(),
                                            grid.cellFilter,
                                            {}};
                             });
  m_cold.release();
}

bool KxGridPlaneSliceExtractUnstructuredIjk::prepareSampling(const KxGeometryBox& box,
                                                             const Frame& frame) {
  // The counts checked as the probe's first query checks them.
  const KiTopologyIjk& topology = m_mesh->getTopology();
  KxGridCounts::of("point probe", topology);
  const KxVolumeMeshUnstructuredFromUnstIjk* view = m_probe->getView();
  const KxPointProbeVolumeUnstructured* inner = m_probe->getInnerProbe();
  // Without cells along i or j the look-ups per node find none (sampleRows).
  const bool unheld = view != nullptr && inner != nullptr && inner->getOctree() == nullptr &&
                      topology.getNumCellsI() != 0 && topology.getNumCellsJ() != 0 &&
                      KxPerMeshCaches::unstructured().getCount(view) == 0;
  return unheld && m_cold.prepare<KxCellOctreeUnstructuredI>(
                       *view, true, m_changes.currentStamp(KxInput::Topology),
                       m_changes.currentStamp(KxInput::Geometry), box, frame, m_parallel);
}

void KxGridPlaneSliceExtractUnstructuredIjk::sampleGrid(const Grid& grid) {
  if (!m_cold.isCold()) {
    KxGridPlaneSliceExtractExplicitIjk::sampleGrid(grid);
    return;
  }
  const KiTopologyIjk& topology = m_mesh->getTopology();
  const KxVolumeMeshUnstructuredFromUnstIjk& view = *m_probe->getView();
  // The filter of the per-node look-ups: the grid's, on view ids.
  const KxCellFilterIFromIjk wrapped(grid.cellFilter != nullptr
                                         ? *grid.cellFilter
                                         : KxPointProbeVolumeUnstructuredIjk::acceptAll(),
                                     topology.getNumCellsI(), topology.getNumCellsJ());
  locateColdRows<RowScratch>(m_cold.getBins(), grid, m_parallel, m_partitioner, m_rowWeights,
                             KxProbeWeightCount<KxPointProbeVolumeUnstructuredIjk>::value, [&] {
                               return UnstructuredColdCells{
                                   view.getTopology(),
                                   view.getGeometry(),
                                   grid.cellFilter != nullptr ? &wrapped : nullptr,
                                   {},
                                   0};
                             });
  m_cold.release();
}

KxGridPlaneSliceExtractUnstructuredIjk::KxGridPlaneSliceExtractUnstructuredIjk(
    const KiVolumeMeshUnstructuredIjk& mesh, bool parallel)
    : KxGridPlaneSliceExtractExplicitIjk(mesh, parallel, false) {
  setProbe(createProbe());
}

// Probes take the view's octree at their first query: a slice sampled without it builds none.
KxPointProbeVolumeUnstructuredIjk* KxGridPlaneSliceExtractUnstructuredIjk::createProbe() const {
  return new KxPointProbeVolumeUnstructuredIjk(*m_mesh, m_parallel, true);
}

KxGridPlaneSliceExtractCurvilinear::KxGridPlaneSliceExtractCurvilinear(
    const KiVolumeMeshCurvilinear& mesh, bool parallel)
    : KxGridPlaneSliceExtractIjk(mesh.getTopology(), mesh.getGeometry(), parallel, false),
      m_mesh(&mesh) {
  setProbe(createProbe());
}

// Probes take the octree at their first query: a slice sampled without it builds none.
KxPointProbeIjk* KxGridPlaneSliceExtractCurvilinear::createProbe() const {
  return new KxPointProbeVolumeCurvilinear(*m_mesh, m_parallel, true);
}

KxGridPlaneSliceExtractHexahedronIjk::KxGridPlaneSliceExtractHexahedronIjk(
    const KiVolumeMeshHexahedronIjk& mesh, bool parallel)
    : KxGridPlaneSliceExtractExplicitIjk(mesh, parallel, false) {
  setProbe(createProbe());
}

// Probes take the octree at their first query: a slice sampled without it builds none.
KxPointProbeVolumeHexahedronIjk* KxGridPlaneSliceExtractHexahedronIjk::createProbe() const {
  return new KxPointProbeVolumeHexahedronIjk(*m_mesh, m_parallel, true);
}

KxGridPlaneSliceExtractUnstructured::KxGridPlaneSliceExtractUnstructured(
    const KiVolumeMeshUnstructured& mesh, bool parallel)
    : KxGridPlaneSliceExtract(mesh.getTopology(), mesh.getGeometry(), parallel), m_mesh(&mesh) {
  setProbe(createProbe());
}

// Probes take the octree at their first query: a slice sampled without it builds none.
KxPointProbeVolumeUnstructured* KxGridPlaneSliceExtractUnstructured::createProbe() const {
  return new KxPointProbeVolumeUnstructured(*m_mesh, m_parallel, true);
}

const KeXSurfaceMeshCurvilinear& KxGridPlaneSliceExtractUnstructured::extractGridPlaneSlice(
    const KbVec3<double>& normal, double distance, double step, const KiCellFilterI* cellFilter) {
  return extractSlice(normal, distance, step, cellFilter);
}

const KeXDataSetIj<double>& KxGridPlaneSliceExtractUnstructured::extractScalarSet(
    const KiScalardSetI& dataSet) {
  return extractSet(*m_result.addScalarSet(dataSet.getName(), KiDataSet::PER_NODE), dataSet);
}

const KeXDataSetIj<KbVec3<double>>& KxGridPlaneSliceExtractUnstructured::extractVec3Set(
    const KiVec3dSetI& dataSet) {
  return extractSet(*m_result.addVec3Set(dataSet.getName(), KiDataSet::PER_NODE), dataSet);
}

KiGridPlaneSliceExtractUnstructured* KiGridPlaneSliceExtractUnstructured::getNewInstance(
    const KiVolumeMeshUnstructured& mesh, bool parallel) {
  return new KxGridPlaneSliceExtractUnstructured(mesh, parallel);
}

KiGridPlaneSliceExtractIjk* KiGridPlaneSliceExtractIjk::getNewInstance(
    const KiVolumeMeshRegular& mesh, bool parallel) {
  return new KxGridPlaneSliceExtractRegular(mesh, parallel);
}

KiGridPlaneSliceExtractIjk* KiGridPlaneSliceExtractIjk::getNewInstance(
    const KiVolumeMeshRectilinear& mesh, bool parallel) {
  return new KxGridPlaneSliceExtractRectilinear(mesh, parallel);
}

KiGridPlaneSliceExtractIjk* KiGridPlaneSliceExtractIjk::getNewInstance(
    const KiVolumeMeshCurvilinear& mesh, bool parallel) {
  return new KxGridPlaneSliceExtractCurvilinear(mesh, parallel);
}

KiGridPlaneSliceExtractUnstructuredIjk* KiGridPlaneSliceExtractUnstructuredIjk::getNewInstance(
    const KiVolumeMeshUnstructuredIjk& mesh, bool parallel) {
  return new KxGridPlaneSliceExtractUnstructuredIjk(mesh, parallel);
}

KiGridPlaneSliceExtractUnstructuredIjk* KiGridPlaneSliceExtractUnstructuredIjk::getNewInstance(
    const KiVolumeMeshHexahedronIjk& mesh, bool parallel) {
  return new KxGridPlaneSliceExtractHexahedronIjk(mesh, parallel);
}
