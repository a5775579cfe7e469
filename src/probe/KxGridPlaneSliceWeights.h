// The data-set pass of a grid-plane slice: node values weighed from the weights its rows keep.
#pragma once

#include <cstddef>
#include <vector>

#include "gridlux/KbVec3.h"
#include "gridlux/KeXtractedSurfaceMeshCurvilinear.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiPointProbeValues.h"
#include "probe/KxProbeCells.h"
#include "probe/KxUndefinedId.h"

// The value of set at the probe's last located point.
template <typename P>
double kxGridPlaneValueAt(const P& probe, const KiScalardSetI& set) {
  return interpolateScalar(probe, set);
}
template <typename P>
double kxGridPlaneValueAt(const P& probe, const KiScalardSetIjk& set) {
  return interpolateScalar(probe, set);
}
template <typename P>
KbVec3<double> kxGridPlaneValueAt(const P& probe, const KiVec3dSetI& set) {
  return interpolateVec3(probe, set);
}
template <typename P>
KbVec3<double> kxGridPlaneValueAt(const P& probe, const KiVec3dSetIjk& set) {
  return interpolateVec3(probe, set);
}

// The value at point located again from cell; 0 when no cell holds it now (a node of the grid
// keeps no value of an earlier fill).
template <typename Value, typename Probe, typename Source>
Value kxGridPlaneRelocatedValue(Probe& probe, const Source& source, const KbVec3<double>& point,
                                std::size_t cell) {
  if (!kxProbeRelocate(probe, point, cell)) return gridlux_detail::zeroValue<Value>();
  return kxGridPlaneValueAt(probe, source);
}

// Row j of the values (node (i, j) at i + sizeI j) from the weights row keeps, as
// interpolateScalar and interpolateVec3 weigh the probe's: the cell's own value for a set they
// do not weigh, else the sum from 0 in the order of the weights. A cell's values are read once,
// into nodeValues, for the run of nodes it holds. A node whose cell no longer has as many nodes
// as it kept weights, or no value, is located again from its cell. For the probes that keep
// weights (KxProbeKeepsWeights).
template <typename Probe, typename Row, typename Value, typename Source>
void kxGridPlaneWeighRow(Probe& probe, const Row& row, Value* values, const Source& source,
                         const KeXtractedGeometryIj& points, std::size_t j,
                         std::vector<Value>& nodeValues) {
  constexpr std::size_t fixedCount = KxProbeWeightCount<Probe>::value;
  const std::size_t sizeI = points.getNumPointsI();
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
      values[k] = kxGridPlaneRelocatedValue<Value>(probe, source, points.getCoord(i, j), cellId);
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
}
