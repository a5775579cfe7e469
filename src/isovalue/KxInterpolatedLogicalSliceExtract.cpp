// Fractional-index slices of structured volume meshes: index split, change tests, layer rebuild.
#include "isovalue/KxInterpolatedLogicalSliceExtract.h"

#include <cmath>
#include <limits>

#include "framework/KxDeadCellFilter.h"
#include "framework/KxGridCounts.h"
#include "structured/KxDataSetIFromIjk.h"
#include "structured/KxGeometryIFromVolumeRectilinear.h"
#include "structured/KxGeometryIFromVolumeRegular.h"

namespace {

constexpr std::size_t kSeparator = std::numeric_limits<std::size_t>::max();

std::size_t cellCount(int axis, const KiTopologyIjk& topology) {
  switch (axis) {
    case I:
      return topology.getNumCellsI();
    case J:
      return topology.getNumCellsJ();
    case K:
      return topology.getNumCellsK();
    default:
      return 0;
  }
}

void checkCounts(std::size_t ni, std::size_t nj, std::size_t nk) {
  KxGridCounts::of("KxInterpolatedLogicalSliceExtract", ni, nj, nk);
}

// A leaf's geometry view of mesh with its current cell counts.
template <typename View, typename Mesh>
std::unique_ptr<KxGeometryIFromIjk> makeView(const Mesh& mesh) {
  const KiTopologyIjk& t = mesh.getTopology();
  return std::make_unique<View>(mesh.getGeometry(), t.getNumCellsI(), t.getNumCellsJ(),
                                t.getNumCellsK());
}

}  // namespace

KxFractionalSliceLayer KxFractionalSliceLayer::split(int axis, double x,
                                                     const KiTopologyIjk& topology) {
  KxFractionalSliceLayer result;
  if (axis != I && axis != J && axis != K) return result;
  if (!(x >= 0.0) || !std::isfinite(x)) return result;
  const std::size_t n = cellCount(axis, topology);
  const double whole = std::floor(x);
  const double fraction = x - whole;
  // 2^64 (2^32 on 32-bit builds) and above exceed every count; below it the conversion is exact.
  const double limit = std::ldexp(1.0, std::numeric_limits<std::size_t>::digits);
  if (n == 0 || whole >= limit) {
    result.fraction = fraction;
    return result;
  }
  const std::size_t layer = static_cast<std::size_t>(whole);
  if (layer < n) {
    result.layer = layer;
    result.fraction = fraction;
  } else if (layer == n && fraction == 0.0) {
    result.layer = n - 1;
    result.fraction = 1.0;
  } else {
    result.fraction = fraction;
  }
  return result;
}

// Factories and leaves.

KiInterpolatedLogicalSliceExtract* KiInterpolatedLogicalSliceExtract::getNewInstance(
    const KiVolumeMeshRegular& mesh, bool) {
  return new KxInterpolatedLogicalSliceExtractRegular(mesh);
}

KiInterpolatedLogicalSliceExtract* KiInterpolatedLogicalSliceExtract::getNewInstance(
    const KiVolumeMeshCurvilinear& mesh, bool) {
  return new KxInterpolatedLogicalSliceExtractCurvilinear(mesh);
}

KiInterpolatedLogicalSliceExtract* KiInterpolatedLogicalSliceExtract::getNewInstance(
    const KiVolumeMeshRectilinear& mesh, bool) {
  return new KxInterpolatedLogicalSliceExtractRectilinear(mesh);
}

KxInterpolatedLogicalSliceExtractRegular::KxInterpolatedLogicalSliceExtractRegular(
    const KiVolumeMeshRegular& mesh)
    : KxInterpolatedLogicalSliceExtract(mesh.getTopology(), mesh.getGeometry(),
                                        makeView<KxGeometryIFromVolumeRegular>(mesh)) {}

KxInterpolatedLogicalSliceExtractRectilinear::KxInterpolatedLogicalSliceExtractRectilinear(
    const KiVolumeMeshRectilinear& mesh)
    : KxInterpolatedLogicalSliceExtract(mesh.getTopology(), mesh.getGeometry(),
                                        makeView<KxGeometryIFromVolumeRectilinear>(mesh)) {}

KxInterpolatedLogicalSliceExtractCurvilinear::KxInterpolatedLogicalSliceExtractCurvilinear(
    const KiVolumeMeshCurvilinear& mesh)
    : KxInterpolatedLogicalSliceExtract(mesh.getTopology(), mesh.getGeometry(),
                                        makeView<KxGeometryIFromIjk>(mesh)) {}

// Base.

KxInterpolatedLogicalSliceExtract::KxInterpolatedLogicalSliceExtract(
    const KiTopologyIjk& topology, const KiGeometry& geometry,
    std::unique_ptr<KxGeometryIFromIjk> view)
    : m_topology(&topology), m_view(std::move(view)) {
  // Another layer, axis, filter or topology rebuilds; a new fraction or moved nodes re-weight.
  m_changes.watchMesh(&topology, &geometry);
  m_changes.watchParameter(KxParameter::Index, KxChange::Rebuild);
  m_changes.watchParameter(KxParameter::Factor, KxChange::MoveNodes);
  const std::size_t ni = topology.getNumCellsI();
  const std::size_t nj = topology.getNumCellsJ();
  checkCounts(ni, nj, topology.getNumCellsK());
  m_nodeIndex = KxIjkToI(ni, nj, false);
  m_cellIndex = KxIjkToI(ni, nj, true);
}

KxInterpolatedLogicalSliceExtract::~KxInterpolatedLogicalSliceExtract() = default;

void KxInterpolatedLogicalSliceExtract::refreshCounts() {
  const std::size_t ni = m_topology->getNumCellsI();
  const std::size_t nj = m_topology->getNumCellsJ();
  const std::size_t nk = m_topology->getNumCellsK();
  checkCounts(ni, nj, nk);
  m_nodeIndex = KxIjkToI(ni, nj, false);
  m_cellIndex = KxIjkToI(ni, nj, true);
  m_view->update(ni, nj, nk);
}

const KiSurfaceMeshUnstructured& KxInterpolatedLogicalSliceExtract::extractInterpolatedLogicalSlice(
    KiSliceAxis axis, double sliceIndex, const KiCellFilterIjk* cellFilter) {
  const int axisValue = static_cast<int>(axis);
  const KxFractionalSliceLayer split =
      KxFractionalSliceLayer::split(axisValue, sliceIndex, *m_topology);
  if (m_changes.isChanged(KxInput::Topology) || m_changes.isChanged(KxInput::Geometry)) {
    refreshCounts();
  }

  m_changes.setInput(KxInput::CellFilter, cellFilter);
  const std::size_t index[] = {static_cast<std::size_t>(axisValue), split.layer};
  m_changes.setParameter(KxParameter::Index, index, 2);
  m_changes.setParameter(KxParameter::Factor, split.fraction);
  const KxChange change = m_changes.classify();
  if (change == KxChange::MoveNodes) {
    runUpdate(&m_changes, KxCallbackFlags::nodesMoved(), [&] { reweight(split.fraction); });
  } else if (change != KxChange::None) {
    runUpdate(&m_changes, KxCallbackFlags::cellsChanged(), [&] {
      try {
        rebuild(axisValue, split.layer, cellFilter);
        reweight(split.fraction);
      } catch (...) {
        // An application object threw half-way: leave an empty slice (the next request
        // rebuilds), so that no half-built layer is ever re-weighted.
        m_result.clearScalarSets();
        m_result.clearVec3Sets();
        m_result.getPolygons().clear();
        m_result.getInterpolatedGeometry().reset(KeInterpolatedGeometryI::kResultExpectedEdges);
        m_polygonList.clear();
        m_sourceCells.clear();
        throw;
      }
    });
  }
  return m_result;
}

void KxInterpolatedLogicalSliceExtract::rebuild(int axis, std::size_t layer,
                                                const KiCellFilterIjk* cellFilter) {
  m_result.clearScalarSets();
  m_result.clearVec3Sets();
  KePolygonsSetI& polygons = m_result.getPolygons();
  polygons.clear();
  KeInterpolatedGeometryI& geometry = m_result.getInterpolatedGeometry();
  geometry.reset(KeInterpolatedGeometryI::kResultExpectedEdges);
  m_polygonList.clear();
  m_sourceCells.clear();
  if (layer == SIZE_MAX || (axis != I && axis != J && axis != K)) return;

  const KxDeadCellFilterScopeIjk filter(*m_topology, cellFilter);
  std::size_t np, nq;
  KxFractionalSliceLayer::countsAcross(axis, m_topology->getNumCellsI(), m_topology->getNumCellsJ(),
                                       m_topology->getNumCellsK(), np, nq);
  static const std::size_t kCorners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  std::size_t i, j, k;
  for (std::size_t p = 0; p < np; ++p) {
    for (std::size_t q = 0; q < nq; ++q) {
      KxFractionalSliceLayer::toIjk(axis, layer, p, q, i, j, k);
      if (filter.get() != nullptr && !filter.get()->acceptCell(i, j, k)) continue;
      const std::size_t cellId = m_cellIndex.getIndex(i, j, k);
      for (const auto& corner : kCorners) {
        KxFractionalSliceLayer::toIjk(axis, layer, p + corner[0], q + corner[1], i, j, k);
        const std::size_t below = m_nodeIndex.getIndex(i, j, k);
        KxFractionalSliceLayer::toIjk(axis, layer + 1, p + corner[0], q + corner[1], i, j, k);
        m_polygonList.push_back(geometry.addEdge(below, m_nodeIndex.getIndex(i, j, k)));
      }
      m_polygonList.push_back(kSeparator);
      m_sourceCells.push_back(cellId);
    }
  }

  std::size_t first = 0;
  for (std::size_t n = 0; n < m_polygonList.size(); ++n) {
    if (m_polygonList[n] != kSeparator) continue;
    polygons.addPolygon(m_polygonList.data() + first, m_polygonList.data() + n);
    first = n + 1;
  }
  polygons.setEndNodeId(geometry.getNumEdges());
}

void KxInterpolatedLogicalSliceExtract::reweight(double fraction) {
  if (m_result.getTopology().getNumCells() == 0) return;
  KeInterpolatedGeometryI& geometry = m_result.getInterpolatedGeometry();
  geometry.setEdgeFactors(fraction);
  geometry.computeCoords(*m_view);
}

// Data sets.

const KiScalardSetI& KxInterpolatedLogicalSliceExtract::extractScalarSet(
    const KiScalardSetIjk& scalarSet) {
  return extractDataSet(scalarSet,
                        m_result.addScalarSet(scalarSet.getName(), scalarSet.getBinding()));
}

const KiVec3dSetI& KxInterpolatedLogicalSliceExtract::extractVec3Set(const KiVec3dSetIjk& vec3Set) {
  return extractDataSet(vec3Set, m_result.addVec3Set(vec3Set.getName(), vec3Set.getBinding()));
}

template <typename T, typename Set>
const KiDataSetI<T>& KxInterpolatedLogicalSliceExtract::extractDataSet(const KiDataSetIjk<T>& input,
                                                                       Set* result) {
  // Per-node values depend on the fraction, which every re-weight renews with the geometry's
  // stamp; per-cell values only on the polygons.
  const bool perNode = input.getBinding() == KiDataSet::PER_NODE;
  const std::size_t resultStamp =
      perNode ? m_result.getGeometry().getTimeStamp() : m_result.getTopology().getTimeStamp();
  return carryDataSet(*result, input, resultStamp, KxCarryCallback::Announce, [&] {
    if (m_result.getTopology().getNumCells() == 0) return;
    const KxDataSetIFromIjk<T> view(input, m_topology->getNumCellsI(), m_topology->getNumCellsJ(),
                                    m_topology->getNumCellsK());
    if (perNode) {
      m_result.getGeometry().interpolateDataSet(view, *result);
    } else {
      result->resize(m_sourceCells.size());
      for (std::size_t c = 0; c < m_sourceCells.size(); ++c) {
        result->set(c, view.get(m_sourceCells[c]));
      }
    }
  });
}
