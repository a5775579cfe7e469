// Fractional-index slices of ijk meshes of explicit cells: layer field and layer filter.
#include "isovalue/KxInterpolatedLogicalSliceExtractUnstructuredIjk.h"

#include "framework/KxDeadCellFilter.h"
#include "framework/KxGridCounts.h"
#include "framework/KxNodeIdRange.h"
#include "gridlux/KxTimeStamp.h"
#include "isovalue/KxInterpolatedLogicalSliceExtract.h"

namespace {

// Turns a slice at a fractional cell index into an isosurface problem. Each request is split into
// a whole layer and a fraction: the layer determines a per-node field and a one-bit-per-cell
// filter, and the fraction is the isovalue handed with both to the inherited isosurf. The change
// tracker decides whether rebuildLayer must run first, so moving the slice within one layer reuses
// field and filter. Both are members, which lets them outlive the request that built them.
constexpr const char* kWho = "interpolated logical slice";

}  // namespace

// The layer filter.

KxInterpolatedLogicalSliceExtractUnstructuredIjk::KxCellFilterIjk::KxCellFilterIjk(std::size_t ni,
                                                                                   std::size_t nj,
                                                                                   std::size_t nk) {
  reset(ni, nj, nk);
}

bool KxInterpolatedLogicalSliceExtractUnstructuredIjk::KxCellFilterIjk::acceptCell(
    std::size_t i, std::size_t j, std::size_t k) const {
  const std::size_t id = getIndex(i, j, k);
  // The bound is on the id alone, so i and j must lie within their counts: with ni = 4, (4, 0, 0)
  // has the id of (0, 1, 0).
  return id < m_bits.size() && m_bits[id];
}

void KxInterpolatedLogicalSliceExtractUnstructuredIjk::KxCellFilterIjk::reset(std::size_t ni,
                                                                              std::size_t nj,
                                                                              std::size_t nk) {
  // Computed before the first assignment, so an exception here leaves map, bits and stamp as they
  // were.
  const std::size_t count = KxGridCounts::of(kWho, ni, nj, nk).cells;
  static_cast<KxIjkToI&>(*this) = KxIjkToI(ni, nj, true);
  m_bits.assign(count, false);
  // accept does not renew the stamp, so the accept calls have to follow at once, before the filter
  // is handed on.
  m_timeStamp = KxTimeStamp::getTimeStamp();
}

// Factories and construction.

KiInterpolatedLogicalSliceExtractUnstructuredIjk*
KiInterpolatedLogicalSliceExtractUnstructuredIjk::getNewInstance(
    const KiVolumeMeshUnstructuredIjk& mesh, bool parallel) {
  return new KxInterpolatedLogicalSliceExtractUnstructuredIjk(mesh, parallel);
}

KiInterpolatedLogicalSliceExtractUnstructuredIjk*
KiInterpolatedLogicalSliceExtractUnstructuredIjk::getNewInstance(
    const KiVolumeMeshHexahedronIjk& mesh, bool parallel) {
  return new KxInterpolatedLogicalSliceExtractUnstructuredIjk(mesh, parallel);
}

KxInterpolatedLogicalSliceExtractUnstructuredIjk::KxInterpolatedLogicalSliceExtractUnstructuredIjk(
    const KiVolumeMeshUnstructuredIjk& mesh, bool parallel)
    : KxIsosurfFrontEndIjk(mesh, parallel),
      m_topology(&mesh.getTopology()),
      m_layerField(std::string(), KiDataSet::PER_NODE),
      m_layerFilter(m_topology->getNumCellsI(), m_topology->getNumCellsJ(),
                    m_topology->getNumCellsK()) {
  watchInputs();
}

// m_topologyView is declared before m_topology, and m_topology before m_layerFilter; the
// initialisers rely on that order, each reading the member before it.
KxInterpolatedLogicalSliceExtractUnstructuredIjk::KxInterpolatedLogicalSliceExtractUnstructuredIjk(
    const KiVolumeMeshHexahedronIjk& mesh, bool parallel)
    : KxIsosurfFrontEndIjk(mesh, parallel),
      m_topologyView(std::make_unique<KxHexahedronTopologyExplicitIjk>(mesh.getTopology())),
      m_topology(m_topologyView.get()),
      m_layerField(std::string(), KiDataSet::PER_NODE),
      m_layerFilter(m_topology->getNumCellsI(), m_topology->getNumCellsJ(),
                    m_topology->getNumCellsK()) {
  watchInputs();
}

void KxInterpolatedLogicalSliceExtractUnstructuredIjk::watchInputs() {
  // Field and filter depend on the topology, the caller's filter and (axis, layer) only: the
  // fraction is the inner level, and moved nodes are the inner extractor's to follow.
  m_changes.watch(KxInput::Topology, m_topology, KxChange::Rebuild);
  // The null is a placeholder: each request sets its own filter before classifying.
  m_changes.watch(KxInput::CellFilter, nullptr, KxChange::Rebuild);
  m_changes.watchParameter(KxParameter::Index, KxChange::Rebuild);
}

KxInterpolatedLogicalSliceExtractUnstructuredIjk::
    ~KxInterpolatedLogicalSliceExtractUnstructuredIjk() = default;

// Extraction.

const KiSurfaceMeshUnstructured&
KxInterpolatedLogicalSliceExtractUnstructuredIjk::extractInterpolatedLogicalSlice(
    KiSliceAxis axis, double sliceIndex, const KiCellFilterIjk* cellFilter) {
  KxGridCounts::of(kWho, *m_topology);
  const int axisValue = static_cast<int>(axis);
  const KxFractionalSliceLayer split =
      KxFractionalSliceLayer::split(axisValue, sliceIndex, *m_topology);
  m_changes.setInput(KxInput::CellFilter, cellFilter);
  const std::size_t index[] = {static_cast<std::size_t>(axisValue), split.layer};
  m_changes.setParameter(KxParameter::Index, index, 2);
  // If rebuildLayer throws, record is not reached, so the next request still sees the change and
  // tries again.
  if (m_changes.classify() != KxChange::None) rebuildLayer(axisValue, split.layer, cellFilter);
  // No callback of its own: the inner extractor announces what the new field and filter change.
  m_changes.record();
  // With 10 cells along the axis, 3.25 cuts layer 3 at isovalue 0.25, and 10 cuts layer 9 at 1.
  // The filter is essential: nodes off the layer hold 0, so the cells beyond its far face would
  // run from 1 back to 0 and be cut as well.
  return isosurf(split.fraction, m_layerField, &m_layerFilter);
}

void KxInterpolatedLogicalSliceExtractUnstructuredIjk::rebuildLayer(
    int axis, std::size_t layer, const KiCellFilterIjk* cellFilter) {
  const std::size_t ni = m_topology->getNumCellsI();
  const std::size_t nj = m_topology->getNumCellsJ();
  const std::size_t nk = m_topology->getNumCellsK();
  KxGridCounts::of(kWho, ni, nj, nk);
  // Built with the same arguments as the filter's own map, so the ids collected here address the
  // right bits.
  const KxIjkToI cellIndex(ni, nj, true);

  // Read the layer first: nothing changes until every accepted cell has given its values.
  m_layerCells.clear();
  m_nodeIds.clear();
  m_nodeValues.clear();
  // Without a layer the lists stay empty, which leaves a zero field and a filter that refuses
  // every cell.
  if (layer != SIZE_MAX && (axis == I || axis == J || axis == K)) {
    // Dead cells are never cut, so they are not read either.
    const KxDeadCellFilterScopeIjk filter(*m_topology, cellFilter);
    const KxNodeIdRange nodes(m_topology->getBeginNodeId(), m_topology->getEndNodeId());
    std::size_t np, nq;
    // For axis J of 4 x 3 x 2 cells, np = 4 runs over i and nq = 2 over k; in layer 1, p = 2 and q
    // = 1 give cell (2, 1, 1), id 2 + 4 + 12 = 18.
    KxFractionalSliceLayer::countsAcross(axis, ni, nj, nk, np, nq);
    std::size_t i, j, k;
    for (std::size_t p = 0; p < np; ++p) {
      for (std::size_t q = 0; q < nq; ++q) {
        KxFractionalSliceLayer::toIjk(axis, layer, p, q, i, j, k);
        if (filter.get() != nullptr && !filter.get()->acceptCell(i, j, k)) continue;
        const KiVolumeCell* cell = m_topology->getCell(i, j, k);
        if (cell == nullptr) continue;
        const std::size_t cellId = cellIndex.getIndex(i, j, k);
        for (std::size_t n = 0; n < cell->getNumNodes(); ++n) {
          const std::size_t nodeId = cell->getNodeIndex(n);
          // Throwing here leaves only the scratch lists half filled, and the next rebuild clears
          // them.
          if (!nodes.contains(nodeId)) nodes.throwOutside(cellId, nodeId);
          m_nodeIds.push_back(nodeId);
          m_nodeValues.push_back(cell->getIsoParametricCoord(n)[axis]);
        }
        m_layerCells.push_back(cellId);
      }
    }
  }

  // Sized by the end node id, not by the number of layer nodes, so that checked ids index it
  // directly.
  m_layerField.assign(m_topology->getEndNodeId(), 0.0);
  // A node shared by several layer cells is written once per cell and the last value stays, so
  // neighbouring cells need to agree on the direction of the axis.
  for (std::size_t n = 0; n < m_nodeIds.size(); ++n)
    m_layerField.set(m_nodeIds[n], m_nodeValues[n]);
  m_layerField.updateTimeStamp();
  // The reset must precede the accept calls, as it refuses every cell again.
  m_layerFilter.reset(ni, nj, nk);
  for (std::size_t cellId : m_layerCells) m_layerFilter.accept(cellId);
}
