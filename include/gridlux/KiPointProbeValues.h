// Values of data sets at the point a probe located last: interpolateScalar and interpolateVec3.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "gridlux/KbVec3.h"
#include "gridlux/KiCell.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiPointProbeIjk.h"
#include "gridlux/KiPointProbeUnstructured.h"
#include "gridlux/KiPointProbeUnstructuredIjk.h"

/// Each function reads the probe's last result and the set, and changes nothing. A probe whose
/// last query found nothing gives 0 (vectors (0, 0, 0)) without reading the set. Node-weighted
/// sums are accumulated from 0 in the cell's node order and read no more weights than the probe
/// holds. Overloads:
/// - unstructured probe, I set: weighted sum over the found cell's nodes for a PER_NODE set, the
///   found cell's value otherwise;
/// - ijk probe, Ijk set: weighted sum over the eight corners for a PER_NODE set, the cell's value
///   otherwise;
/// - unstructured-ijk probe, Ijk set: the cell's value (the binding is not examined);
/// - unstructured-ijk probe, I set: weighted sum over the found cell's nodes by node id (the
///   binding is not examined).
///
/// What the application provides:
/// - Required: the set's get and getBinding (the unstructured-ijk overloads skip getBinding); for
///   node-weighted sums, the found cell's getNumNodes and getNodeIndex. Everything runs on the
///   calling thread and nothing is announced.
namespace gridlux_detail {

template <typename T>
T zeroValue() {
  return T();
}
template <>
inline double zeroValue<double>() {
  return 0.0;
}
template <>
inline KbVec3<double> zeroValue<KbVec3<double>>() {
  return KbVec3<double>(0.0, 0.0, 0.0);
}

template <typename T>
T sumOverCellNodes(const KiCell* cell, const std::vector<double>& weights,
                   const KiDataSetI<T>& set) {
  T result = zeroValue<T>();
  if (cell == nullptr) return result;
  const std::size_t n = std::min(cell->getNumNodes(), weights.size());
  for (std::size_t i = 0; i < n; ++i) result += set.get(cell->getNodeIndex(i)) * weights[i];
  return result;
}

template <typename T>
T interpolate(const KiPointProbeUnstructured& probe, const KiDataSetI<T>& set) {
  if (!probe.isFound()) return zeroValue<T>();
  if (set.getBinding() != KiDataSet::PER_NODE) return set.get(probe.getCellId());
  const KiCell* cell = probe.getCell();
  std::vector<double> weights;
  probe.getWeights(weights);
  return sumOverCellNodes(cell, weights, set);
}

template <typename T>
T interpolate(const KiPointProbeIjk& probe, const KiDataSetIjk<T>& set) {
  if (!probe.isFound()) return zeroValue<T>();
  std::size_t i, j, k;
  probe.getCellId(i, j, k);
  if (set.getBinding() != KiDataSet::PER_NODE) return set.get(i, j, k);
  std::vector<double> weights;
  probe.getWeights(weights);
  weights.resize(8, 0.0);
  T result = zeroValue<T>();
  result += set.get(i, j, k) * weights[0];
  result += set.get(i + 1, j, k) * weights[1];
  result += set.get(i + 1, j + 1, k) * weights[2];
  result += set.get(i, j + 1, k) * weights[3];
  result += set.get(i, j, k + 1) * weights[4];
  result += set.get(i + 1, j, k + 1) * weights[5];
  result += set.get(i + 1, j + 1, k + 1) * weights[6];
  result += set.get(i, j + 1, k + 1) * weights[7];
  return result;
}

template <typename T>
T interpolateCell(const KiPointProbeUnstructuredIjk& probe, const KiDataSetIjk<T>& set) {
  if (!probe.isFound()) return zeroValue<T>();
  std::size_t i, j, k;
  probe.getCellId(i, j, k);
  return set.get(i, j, k);
}

template <typename T>
T interpolateNodes(const KiPointProbeUnstructuredIjk& probe, const KiDataSetI<T>& set) {
  if (!probe.isFound()) return zeroValue<T>();
  const KiCell* cell = probe.getCell();
  std::vector<double> weights;
  probe.getWeights(weights);
  return sumOverCellNodes(cell, weights, set);
}

}  // namespace gridlux_detail

inline double interpolateScalar(const KiPointProbeUnstructured& probe, const KiScalardSetI& set) {
  return gridlux_detail::interpolate(probe, set);
}
inline KbVec3<double> interpolateVec3(const KiPointProbeUnstructured& probe,
                                      const KiVec3dSetI& set) {
  return gridlux_detail::interpolate(probe, set);
}
inline double interpolateScalar(const KiPointProbeIjk& probe, const KiScalardSetIjk& set) {
  return gridlux_detail::interpolate(probe, set);
}
inline KbVec3<double> interpolateVec3(const KiPointProbeIjk& probe, const KiVec3dSetIjk& set) {
  return gridlux_detail::interpolate(probe, set);
}
inline double interpolateScalar(const KiPointProbeUnstructuredIjk& probe,
                                const KiScalardSetIjk& set) {
  return gridlux_detail::interpolateCell(probe, set);
}
inline KbVec3<double> interpolateVec3(const KiPointProbeUnstructuredIjk& probe,
                                      const KiVec3dSetIjk& set) {
  return gridlux_detail::interpolateCell(probe, set);
}
inline double interpolateScalar(const KiPointProbeUnstructuredIjk& probe,
                                const KiScalardSetI& set) {
  return gridlux_detail::interpolateNodes(probe, set);
}
inline KbVec3<double> interpolateVec3(const KiPointProbeUnstructuredIjk& probe,
                                      const KiVec3dSetI& set) {
  return gridlux_detail::interpolateNodes(probe, set);
}
