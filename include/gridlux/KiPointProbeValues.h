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

// The value of set at corner c (0 to 7) of cell (i, j, k), the corners in the hexahedron's local
// order: (i, j, k), (i+1, j, k), (i+1, j+1, k), (i, j+1, k), then the same at k+1.
template <typename T>
T cornerValue(const KiDataSetIjk<T>& set, std::size_t i, std::size_t j, std::size_t k, int c) {
  const std::size_t di = static_cast<std::size_t>(((c + 1) >> 1) & 1);
  const std::size_t dj = static_cast<std::size_t>((c >> 1) & 1);
  const std::size_t dk = static_cast<std::size_t>((c >> 2) & 1);
  return set.get(i + di, j + dj, k + dk);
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

// Calls f with the weights of the probe's last result. They are read into a vector that the
// calling thread keeps for the next call, so that a query allocates nothing; a call made while
// the thread's vector is in use (a set's get that probes and interpolates again) reads into a
// vector of its own.
template <typename Probe, typename F>
auto withWeights(const Probe& probe, F f) {
  thread_local std::vector<double> t_weights;
  thread_local bool t_inUse = false;
  if (t_inUse) {
    std::vector<double> own;
    probe.getWeights(own);
    return f(own);
  }
  struct InUse {
    InUse() { t_inUse = true; }
    ~InUse() { t_inUse = false; }
  } inUse;
  t_weights.clear();
  probe.getWeights(t_weights);
  return f(t_weights);
}

template <typename T>
T interpolate(const KiPointProbeUnstructured& probe, const KiDataSetI<T>& set) {
  if (!probe.isFound()) return zeroValue<T>();
  if (set.getBinding() != KiDataSet::PER_NODE) return set.get(probe.getCellId());
  const KiCell* cell = probe.getCell();
  return withWeights(probe, [&](const std::vector<double>& weights) {
    return sumOverCellNodes(cell, weights, set);
  });
}

template <typename T>
T interpolate(const KiPointProbeIjk& probe, const KiDataSetIjk<T>& set) {
  if (!probe.isFound()) return zeroValue<T>();
  std::size_t i, j, k;
  probe.getCellId(i, j, k);
  if (set.getBinding() != KiDataSet::PER_NODE) return set.get(i, j, k);
  return withWeights(probe, [&](const std::vector<double>& weights) {
    T result = zeroValue<T>();
    for (std::size_t c = 0; c < 8; ++c)
      result +=
          cornerValue(set, i, j, k, static_cast<int>(c)) * (c < weights.size() ? weights[c] : 0.0);
    return result;
  });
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
  return withWeights(probe, [&](const std::vector<double>& weights) {
    return sumOverCellNodes(cell, weights, set);
  });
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
