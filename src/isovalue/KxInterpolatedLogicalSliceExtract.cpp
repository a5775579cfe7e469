// Fractional-index slices of structured volume meshes: index split, change tests, layer rebuild.
#include "isovalue/KxInterpolatedLogicalSliceExtract.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <tbb/blocked_range.h>
#include <tbb/partitioner.h>

#include "framework/KxDeadCellFilter.h"
#include "framework/KxGridCounts.h"
#include "framework/KxParallel.h"
#include "structured/KxDataSetIFromIjk.h"

namespace {

// Cuts a structured mesh at a fractional index along one axis. A request is split into a whole
// cell layer and a fraction within it; a change of layer, axis, filter or topology rebuilds the
// polygons and the mesh edges their nodes lie on, while a change of the fraction or of node
// positions only places the nodes anew along those edges. Data sets are then filled from the same
// edges or from the recorded source cells, so a slice has to be extracted before its data sets.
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

// Items per task of the parallel loops.
constexpr std::size_t kGrain = 4096;

}  // namespace

// Splits x into a cell layer and the fraction inside it. With 10 cells along the axis, 3.25 gives
// layer 3 and fraction 0.25, 10.0 gives layer 9 and fraction 1.0, and 10.5 names no layer and sets
// the fraction 0.5 alone.
KxFractionalSliceLayer KxFractionalSliceLayer::split(int axis, double x,
                                                     const KiTopologyIjk& topology) {
  KxFractionalSliceLayer result;
  if (axis != I && axis != J && axis != K) return result;
  // Written as a negated comparison so that NaN, for which every ordered comparison is false, is
  // turned away along with negative values.
  if (!(x >= 0.0) || !std::isfinite(x)) return result;
  const std::size_t n = cellCount(axis, topology);
  const double whole = std::floor(x);
  const double fraction = x - whole;
  // 2^64 (2^32 on 32-bit builds) and above exceed every count; below it the conversion is exact.
  const double limit = std::ldexp(1.0, std::numeric_limits<std::size_t>::digits);
  // Has to come before the cast below: converting a double too large for std::size_t is undefined
  // behaviour.
  if (n == 0 || whole >= limit) {
    result.fraction = fraction;
    return result;
  }
  const std::size_t layer = static_cast<std::size_t>(whole);
  if (layer < n) {
    result.layer = layer;
    result.fraction = fraction;
  } else if (layer == n && fraction == 0.0) {
    // The far face of the mesh has no layer that starts there, so it is expressed as the end of
    // the last one.
    result.layer = n - 1;
    result.fraction = 1.0;
  } else {
    result.fraction = fraction;
  }
  return result;
}

// Factories.

KiInterpolatedLogicalSliceExtract* KiInterpolatedLogicalSliceExtract::getNewInstance(
    const KiVolumeMeshRegular& mesh, bool parallel) {
  return new KxInterpolatedLogicalSliceExtractRegular(mesh, parallel);
}

KiInterpolatedLogicalSliceExtract* KiInterpolatedLogicalSliceExtract::getNewInstance(
    const KiVolumeMeshCurvilinear& mesh, bool parallel) {
  return new KxInterpolatedLogicalSliceExtractCurvilinear(mesh, parallel);
}

KiInterpolatedLogicalSliceExtract* KiInterpolatedLogicalSliceExtract::getNewInstance(
    const KiVolumeMeshRectilinear& mesh, bool parallel) {
  return new KxInterpolatedLogicalSliceExtractRectilinear(mesh, parallel);
}

// Base.

KxInterpolatedLogicalSliceExtract::KxInterpolatedLogicalSliceExtract(
    const KiTopologyIjk& topology, const KiGeometry& geometry,
    std::unique_ptr<KxGeometryIFromIjk> view, bool parallel)
    : m_topology(&topology), m_view(std::move(view)), m_parallel(parallel) {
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

// The index maps hold strides made from the cell counts, so a resized mesh would get wrong node
// and cell ids if they were not renewed together with the view.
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
  // Comes before the rebuild and the re-weight, which number nodes and compute coordinates through
  // these maps and this view.
  if (m_changes.isChanged(KxInput::Topology) || m_changes.isChanged(KxInput::Geometry)) {
    refreshCounts();
  }

  m_changes.setInput(KxInput::CellFilter, cellFilter);
  // Axis and layer form one parameter, apart from the fraction. Going from 3.25 to 3.75 changes
  // the fraction alone and moves nodes; going on to 4.25 changes the layer and rebuilds.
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
        // The rebuild sets only which nodes each edge joins; the factors and coordinates come from
        // this call, so it has to follow.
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

// Works in four passes: ask the filter about each cell of the layer, number the corners of the
// accepted cells, set one mesh edge per numbered corner, and hand over the polygons. Coordinates
// are left to reweight.
void KxInterpolatedLogicalSliceExtract::rebuild(int axis, std::size_t layer,
                                                const KiCellFilterIjk* cellFilter) {
  m_result.clearScalarSets();
  m_result.clearVec3Sets();
  KePolygonsSetI& polygons = m_result.getPolygons();
  polygons.clear();
  KeInterpolatedGeometryI& geometry = m_result.getInterpolatedGeometry();
  geometry.assignEdges(0);
  m_polygonList.clear();
  m_sourceCells.clear();
  // The result has been emptied by now, so a request outside the mesh gives a slice without
  // polygons.
  if (layer == SIZE_MAX || (axis != I && axis != J && axis != K)) return;

  const KxDeadCellFilterScopeIjk filter(*m_topology, cellFilter);
  std::size_t np, nq;
  KxFractionalSliceLayer::countsAcross(axis, m_topology->getNumCellsI(), m_topology->getNumCellsJ(),
                                       m_topology->getNumCellsK(), np, nq);
  // The filter's answers, cell (p, q) at p nq + q (asked with p outer serially).
  std::vector<unsigned char> accepted(np * nq, 1);
  if (filter.get() != nullptr) {
    const KiCellFilterIjk& f = *filter.get();
    // Tasks take whole rows of about kGrain cells together: for nq = 100 that is 40 rows, and for
    // nq above 4096 a single row. The inner maximum avoids a division by zero when nq is 0.
    KxParallel::forRanges(np, std::max<std::size_t>(1, kGrain / std::max<std::size_t>(1, nq)),
                          m_parallel, [&](std::size_t first, std::size_t end) {
                            std::size_t i, j, k;
                            for (std::size_t p = first; p < end; ++p) {
                              for (std::size_t q = 0; q < nq; ++q) {
                                KxFractionalSliceLayer::toIjk(axis, layer, p, q, i, j, k);
                                // Tasks write separate bytes, which is free of races; the packed
                                // bits of a std::vector<bool> would not be.
                                accepted[p * nq + q] = f.acceptCell(i, j, k) ? 1 : 0;
                              }
                            }
                          });
  }

  // Result node n lies on the edge along the axis through layer corner (p, q), numbered by first
  // use over the accepted cells, p outer, corners in polygon order.
  static const std::size_t kCorners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  const std::size_t cornersQ = nq + 1;
  // Corners form a grid of (np + 1) by (nq + 1); one that keeps kSeparator is used by no accepted
  // cell and gets no result node.
  std::vector<std::size_t> nodeOfCorner((np + 1) * cornersQ, kSeparator);
  std::vector<std::size_t> cornerOfNode;
  std::size_t i, j, k;
  // Kept serial because the numbering depends on the order of visits; the node and polygon order
  // is thus the same with and without the parallel flag.
  for (std::size_t p = 0; p < np; ++p) {
    for (std::size_t q = 0; q < nq; ++q) {
      if (accepted[p * nq + q] == 0) continue;
      KxFractionalSliceLayer::toIjk(axis, layer, p, q, i, j, k);
      // Gets one entry per polygon, in polygon order; extractDataSet relies on this to find the
      // cell behind each polygon.
      m_sourceCells.push_back(m_cellIndex.getIndex(i, j, k));
      for (const auto& corner : kCorners) {
        // For nq = 3, cornersQ is 4 and cell (1, 2) has the corners 6, 7, 11 and 10, a walk around
        // the quad. The neighbour across a side computes the same numbers for the shared corners
        // and so reuses their nodes.
        const std::size_t c = (p + corner[0]) * cornersQ + q + corner[1];
        if (nodeOfCorner[c] == kSeparator) {
          nodeOfCorner[c] = cornerOfNode.size();
          cornerOfNode.push_back(c);
        }
        m_polygonList.push_back(nodeOfCorner[c]);
      }
      m_polygonList.push_back(kSeparator);
    }
  }

  geometry.assignEdges(cornerOfNode.size());
  KxParallel::forRanges(
      cornerOfNode.size(), kGrain, m_parallel, [&](std::size_t first, std::size_t end) {
        std::size_t ci, cj, ck;
        for (std::size_t n = first; n < end; ++n) {
          // Undoes the corner numbering: with cornersQ = 4, corner 11 is p = 2, q = 3.
          const std::size_t p = cornerOfNode[n] / cornersQ, q = cornerOfNode[n] % cornersQ;
          KxFractionalSliceLayer::toIjk(axis, layer, p, q, ci, cj, ck);
          const std::size_t below = m_nodeIndex.getIndex(ci, cj, ck);
          // split yields at most the last cell layer, so layer + 1 is at most the last plane of
          // nodes.
          KxFractionalSliceLayer::toIjk(axis, layer + 1, p, q, ci, cj, ck);
          const std::size_t above = m_nodeIndex.getIndex(ci, cj, ck);
          geometry.setEdge(n, std::min(below, above), std::max(below, above));
        }
      });

  std::size_t first = 0;
  // Cuts the list at its separators: 0 1 2 3 S 1 4 5 2 S gives the ranges [0, 4) and [5, 9). The
  // pointers are taken only now that the list is complete, as a later push_back could move its
  // storage.
  for (std::size_t n = 0; n < m_polygonList.size(); ++n) {
    if (m_polygonList[n] != kSeparator) continue;
    polygons.addPolygon(m_polygonList.data() + first, m_polygonList.data() + n);
    first = n + 1;
  }
  // Node ids run from 0 without gaps, so the number of edges is one past the largest id.
  polygons.setEndNodeId(geometry.getNumEdges());
}

// Places the nodes of the present polygons. One factor serves all edges, since each of them
// crosses the same layer; it has to be set before the coordinates are computed from it.
void KxInterpolatedLogicalSliceExtract::reweight(double fraction) {
  if (m_result.getTopology().getNumCells() == 0) return;
  KeInterpolatedGeometryI& geometry = m_result.getInterpolatedGeometry();
  geometry.setEdgeFactors(fraction);
  geometry.computeCoords(*m_view, m_parallel);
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

// Fills a result set from an input set of the volume mesh, through a view that reads the input by
// a single index. The binding decides both the stamp the result is tied to and the way its values
// are obtained.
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
      // Uses the edges and factors of the geometry, so the values belong to the same points as the
      // node coordinates.
      m_result.getGeometry().interpolateDataSet(view, *result, m_parallel);
    } else {
      // Sized before the loop, because the tasks write their elements concurrently and must not
      // resize the set.
      result->resize(m_sourceCells.size());
      KxParallel::forRanges(m_sourceCells.size(), kGrain, m_parallel,
                            [&](std::size_t first, std::size_t end) {
                              for (std::size_t c = first; c < end; ++c)
                                result->set(c, view.get(m_sourceCells[c]));
                            });
    }
  });
}
