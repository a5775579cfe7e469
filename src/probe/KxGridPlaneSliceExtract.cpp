// Grid-plane slice extractors of each mesh kind: their sampling passes and their factories.
#include "probe/KxGridPlaneSliceExtractLeaves.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "framework/KxGridCounts.h"
#include "probe/KxGridPlaneColdRows.h"
#include "probe/KxGridPlaneLeafRuns.h"
#include "structured/KxCellFilterIFromIjk.h"
#include "structured/KxVolumeTopologyExplicitIjk.h"

// Locates rows [first, last) through the probe's octree by leaf runs and keeps each in
// m_rowWeights[j]. No other row is written, so calls on disjoint ranges never touch the same
// entry. Each call has its own locator and scratch.
void KxGridPlaneSliceExtractUnstructured::sampleRows(KxPointProbeVolumeUnstructured& probe,
                                                     const Grid& grid, std::size_t first,
                                                     std::size_t last) {
  // The search stores references to the octree and the filter, not copies, so the octree must be
  // refreshed before the search is made and must stay in place until the last row is kept.
  const kx_grid_plane::UnstructuredSearch search{probe.refreshOctree(), grid.cellFilter};
  // The locator keeps a reference to search, which must therefore outlive it, but copies the
  // weights vector: the inside tests then write to that copy and not to the probe's own weights.
  kx_grid_plane::LeafRunLocator<kx_grid_plane::UnstructuredSearch> locator(search,
                                                                           probe.getWeightsRef());
  // One scratch serves all the rows: start empties it for each row, while its lists keep the
  // capacity they have grown to.
  RowScratch scratch;
  // With a fixed count of 0, keep works the count out from the row's ends. Ends 4, 8, 12 are
  // multiples of 4, so the row stores count 4 and no ends; ends 4, 8, 16 fail at the third (12
  // expected), so the count is 0 and the ends are stored.
  kx_grid_plane::locateRows(locator, grid.points, grid.nodesPerRow, first, last, scratch,
                            m_rowWeights,
                            KxProbeWeightCount<KxPointProbeVolumeUnstructured>::value);
}

// The downcast is unchecked, so a probe of another class would be undefined behaviour: createProbe
// must go on returning a KxPointProbeVolumeCurvilinear, although its declared type is the base.
void KxGridPlaneSliceExtractCurvilinear::sampleRows(KxPointProbeIjk& probe, const Grid& grid,
                                                    std::size_t first, std::size_t last) {
  // Every probe of this extractor is made by createProbe.
  auto& curvilinear = static_cast<KxPointProbeVolumeCurvilinear&>(probe);
  RowScratch scratch;
  // Each located node gets exactly eight weights here, padded with zeros when the inside test
  // gives fewer, and no ends: the fixed count is what lets a reader find where a node's weights
  // stop.
  kx_grid_plane::locateIjkRows(curvilinear.refreshOctree(), probe.getWeightsRef(), grid, first,
                               last, scratch, m_rowWeights,
                               KxProbeWeightCount<KxPointProbeIjk>::value);
}

void KxGridPlaneSliceExtractHexahedronIjk::sampleRows(KxPointProbeVolumeHexahedronIjk& probe,
                                                      const Grid& grid, std::size_t first,
                                                      std::size_t last) {
  RowScratch scratch;
  kx_grid_plane::locateIjkRows(probe.refreshOctree(), probe.getWeightsRef(), grid, first, last,
                               scratch, m_rowWeights,
                               KxProbeWeightCount<KxPointProbeVolumeHexahedronIjk>::value);
}

// Samples through the octree of the inner unstructured probe. The cells it finds are view ids,
// linear in (i, j, k), so a filter on (i, j, k) has to be wrapped before the search can use it.
void KxGridPlaneSliceExtractUnstructuredIjk::sampleRows(KxPointProbeVolumeUnstructuredIjk& probe,
                                                        const Grid& grid, std::size_t first,
                                                        std::size_t last) {
  const KiTopologyIjk& topology = probe.getMesh()->getTopology();
  const std::size_t ni = topology.getNumCellsI(), nj = topology.getNumCellsJ();
  const KxCellOctreeUnstructuredI* octree = probe.refreshInnerOctree();
  const KxPointProbeVolumeUnstructured* inner = probe.getInnerProbe();
  // Both pointers are dereferenced below, and ni and nj are the strides by which the wrapped
  // filter splits an id, so none of them may be null or zero past this point.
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
  // The wrapper needs some filter to refer to, hence acceptAll when the grid has none; the search
  // then still gets null, not the wrapper. The wrapper must outlive the search, which holds only
  // its address.
  const kx_grid_plane::UnstructuredSearch search{*octree,
                                                 grid.cellFilter != nullptr ? &wrapped : nullptr};
  kx_grid_plane::LeafRunLocator<kx_grid_plane::UnstructuredSearch> locator(search,
                                                                           inner->getWeightsRef());
  RowScratch scratch;
  kx_grid_plane::locateRows(locator, grid.points, grid.nodesPerRow, first, last, scratch,
                            m_rowWeights,
                            KxProbeWeightCount<KxPointProbeVolumeUnstructuredIjk>::value);
}

// Chooses how the next sampleGrid works: true for the bins, false once the probe's octree is
// refreshed. For a mesh whose octree nobody holds, a first slice at stamps (3, 5) may use the bins
// and records the stamps; a second at (3, 5) finds them equal and takes the octree. If the bins
// decline, no stamp is recorded and the octree is taken at once.
bool KxGridPlaneSliceExtractUnstructured::prepareSampling(const KxGeometryBox& box,
                                                          const Frame& frame) {
  return m_cold.prepareOrRefresh(*m_probe, KxPerMeshCaches::unstructured(), *m_mesh,
                                 m_changes.currentStamp(KxInput::Topology),
                                 m_changes.currentStamp(KxInput::Geometry), box, frame, m_parallel);
}

// Must follow a prepareSampling for the same grid: release empties the bins but leaves isCold
// true, so a second call without a new preparation would look into emptied bins.
void KxGridPlaneSliceExtractUnstructured::sampleGrid(const Grid& grid) {
  if (!m_cold.isCold()) {
    KxGridPlaneSliceExtract::sampleGrid(grid);
    return;
  }
  // The lambda runs once per chunk of rows, because holds writes the weights and node count into
  // the object it returns. append then reads what the last holds left there; this works because
  // firstHolding stops at the first cell accepted, so no later test overwrites them.
  kx_grid_plane::locateColdRows<RowScratch>(
      m_cold.getBins(), grid, m_parallel, m_partitioner, m_rowWeights,
      KxProbeWeightCount<KxPointProbeVolumeUnstructured>::value, [&] {
        return kx_grid_plane::UnstructuredColdCells{
            m_mesh->getTopology(), m_mesh->getGeometry(), grid.cellFilter, {}, 0};
      });
  // The kept rows have their own copies of cells and weights and do not point into the bins, which
  // can go as soon as every row is done.
  m_cold.release();
}

bool KxGridPlaneSliceExtractCurvilinear::prepareSampling(const KxGeometryBox& box,
                                                         const Frame& frame) {
  // The cache argument does more than count the holders of the mesh: its type also gives prepare
  // the octree class whose boxOf bounds the bins' search. It has to be the cache of this mesh
  // kind.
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
  using Cells =
      kx_grid_plane::IjkColdCells<KxCellOctreeCurvilinear::Cells, KxCurvilinearCellCorners>;
  // The bins give linear indices, which holds splits again for the filter and the inside test.
  // With ni = 4 and nj = 3, index 17 gives k = 17 / 12 = 1 and rest 5, so j = 1 and i = 1. The ni
  // and nj passed must be cell counts, not node counts.
  kx_grid_plane::locateColdRows<RowScratch>(
      m_cold.getBins(), grid, m_parallel, m_partitioner, m_rowWeights,
      KxProbeWeightCount<KxPointProbeIjk>::value, [&] {
        // The geometry pointer may be null here: for a KxCurvilinearCellCorners view, holds
        // compiles the branch that never reads it, the corners being made from the geometry
        // already.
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
  using Cells = kx_grid_plane::IjkColdCells<KxCellOctreeHexahedronIjk::Cells,
                                            KxHexahedronTopologyExplicitIjk>;
  kx_grid_plane::locateColdRows<RowScratch>(
      m_cold.getBins(), grid, m_parallel, m_partitioner, m_rowWeights,
      KxProbeWeightCount<KxPointProbeVolumeHexahedronIjk>::value, [&] {
        // Unlike the curvilinear cells, these need a geometry: holds dereferences the pointer for
        // this view type. The view is a member held by value, so each chunk builds its own from
        // the topology.
        return Cells{KxHexahedronTopologyExplicitIjk(topology),
                     &m_mesh->getGeometry(),
                     topology.getNumCellsI(),
                     topology.getNumCellsJ(),
                     grid.cellFilter,
                     {}};
      });
  m_cold.release();
}

// The cells binned are those of the probe's unstructured view, not of the mesh itself, so the
// cache is asked about the view's address and the octree type is the unstructured one.
bool KxGridPlaneSliceExtractUnstructuredIjk::prepareSampling(const KxGeometryBox& box,
                                                             const Frame& frame) {
  // The counts checked as the probe's first query checks them.
  const KiTopologyIjk& topology = m_mesh->getTopology();
  KxGridCounts::of("point probe", topology);
  const KxVolumeMeshUnstructuredFromUnstIjk* view = m_probe->getView();
  // Either pointer may be null; the test below relies on && stopping before inner is read.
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
  // All chunks share the one wrapped filter by address. It lives in this call's frame, which is
  // enough because locateColdRows returns only after its last chunk has finished.
  kx_grid_plane::locateColdRows<RowScratch>(
      m_cold.getBins(), grid, m_parallel, m_partitioner, m_rowWeights,
      KxProbeWeightCount<KxPointProbeVolumeUnstructuredIjk>::value, [&] {
        return kx_grid_plane::UnstructuredColdCells{view.getTopology(),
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
  // createProbe reads m_mesh and m_parallel, so it is called from the body, once the base class
  // has been constructed.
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
  // createProbe dereferences this class's own m_mesh, which is set only after the base constructor
  // returns; making the probe any earlier would read an uninitialised pointer.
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

// Stores the mesh's address, not a copy: the mesh must outlive the extractor, whose later slices
// read its topology and geometry again.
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
  // The set is added to m_result under the source's name first, then filled. It is per node
  // because sampling keeps a cell and weights for each located grid node.
  return extractSet(*m_result.addScalarSet(dataSet.getName(), KiDataSet::PER_NODE), dataSet);
}

const KeXDataSetIj<KbVec3<double>>& KxGridPlaneSliceExtractUnstructured::extractVec3Set(
    const KiVec3dSetI& dataSet) {
  return extractSet(*m_result.addVec3Set(dataSet.getName(), KiDataSet::PER_NODE), dataSet);
}

// Returns an object made with new, which the caller has to dispose of.
KiGridPlaneSliceExtractUnstructured* KiGridPlaneSliceExtractUnstructured::getNewInstance(
    const KiVolumeMeshUnstructured& mesh, bool parallel) {
  return new KxGridPlaneSliceExtractUnstructured(mesh, parallel);
}

// The overloads are chosen at compile time by the declared type of mesh, so that type, and not the
// object's dynamic one, decides which extractor and which sampling pass are used.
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
