// What the extractors that walk one probe over many points ask of it, for both probe families:
// the filter type of its queries, the found cell as one index, the relocation from such an index,
// and the found cell's weights and set values for passes that keep the weights.
#pragma once

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "gridlux/KbVec3.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiPointProbeValues.h"
#include "probe/KxPointProbeIjk.h"
#include "probe/KxPointProbeUnstructured.h"
#include "probe/KxPointProbeVolumeHexahedronIjk.h"
#include "probe/KxPointProbeVolumeUnstructuredIjk.h"

template <typename Probe>
using KxProbeCellFilter = typename std::conditional<std::is_base_of<KxPointProbeIjk, Probe>::value,
                                                    KiCellFilterIjk, KiCellFilterI>::type;

// The found cell's id, or its linear index i + j ni + k ni nj for the ijk probes; UNDEFINED_ID
// when the last query found nothing.
inline std::size_t kxProbeCellOf(const KxPointProbeUnstructured& probe) {
  return probe.getCellId();
}
inline std::size_t kxProbeCellOf(const KxPointProbeIjk& probe) { return probe.getCellIndex(); }

// Locates point again from a cell kxProbeCellOf gave, without filter.
inline bool kxProbeRelocate(KxPointProbeUnstructured& probe, const KbVec3<double>& point,
                            std::size_t cell) {
  return probe.probeFromCell(point, cell, nullptr);
}
inline bool kxProbeRelocate(KxPointProbeIjk& probe, const KbVec3<double>& point, std::size_t cell) {
  return probe.probeFromCellIndex(point, cell, nullptr);
}

// Whether the walks keep the found cells' weights of Probe's queries for their data-set passes,
// which would otherwise locate every point again: every probe kind.
template <typename Probe>
using KxProbeKeepsWeights =
    std::integral_constant<bool, std::is_base_of<KxPointProbeUnstructured, Probe>::value ||
                                     std::is_base_of<KxPointProbeIjk, Probe>::value>;

// How many weights kxAppendProbeWeights appends for every found cell of Probe: 8 for the ijk
// probes of hexahedra (all but the unstructured-ijk one), 0 when it is the found cell's node
// count.
template <typename Probe>
using KxProbeWeightCount = std::integral_constant<
    std::size_t, std::is_base_of<KxPointProbeIjk, Probe>::value &&
                         (!std::is_base_of<KxPointProbeVolumeUnstructuredIjk, Probe>::value ||
                          std::is_base_of<KxPointProbeVolumeHexahedronIjk, Probe>::value)
                     ? 8
                     : 0>;

// Appends the weights of the cell the probe found, as interpolateScalar and interpolateVec3 read
// them, to out: its node count of them (unstructured and unstructured-ijk probes), or the eight
// of a hexahedron, zeros past the probe's (other ijk probes).
// Appends the weights of cell's nodes (none for a null cell), at most those there are, to out.
inline void kxAppendCellWeights(const KiCell* cell, const std::vector<double>& weights,
                                std::vector<double>& out) {
  const std::size_t n = cell == nullptr ? 0 : std::min(cell->getNumNodes(), weights.size());
  out.insert(out.end(), weights.begin(), weights.begin() + static_cast<std::ptrdiff_t>(n));
}
inline void kxAppendProbeWeights(const KxPointProbeUnstructured& probe, std::vector<double>& out) {
  kxAppendCellWeights(probe.getCellOf(probe.getCellId()), probe.getWeightsRef(), out);
}
inline void kxAppendProbeWeights(const KxPointProbeIjk& probe, std::vector<double>& out) {
  const std::vector<double>& weights = probe.getWeightsRef();
  const std::size_t n = std::min<std::size_t>(8, weights.size());
  out.insert(out.end(), weights.begin(), weights.begin() + static_cast<std::ptrdiff_t>(n));
  out.resize(out.size() + (8 - n), 0.0);
}
inline void kxAppendProbeWeights(const KxPointProbeVolumeUnstructuredIjk& probe,
                                 std::vector<double>& out) {
  kxAppendCellWeights(probe.getCell(), probe.getWeightsRef(), out);
}
inline void kxAppendProbeWeights(const KxPointProbeVolumeHexahedronIjk& probe,
                                 std::vector<double>& out) {
  kxAppendProbeWeights(static_cast<const KxPointProbeIjk&>(probe), out);
}

// What interpolateScalar and interpolateVec3 read of a set after a query found cell (as
// kxProbeCellOf gave it), for a pass that weighs kept weights: whether they weigh node values
// (else the value is the cell's own), the cell's own value, and its node values in the order of
// the weights. The binding is read where interpolate reads it; (i, j, k) follow from the index by
// the mesh's current counts. A cell the mesh no longer has gives false (no value) or no node
// values.
template <typename T>
bool kxWeighsNodes(const KxPointProbeUnstructured&, const KiDataSetI<T>& set) {
  return set.getBinding() == KiDataSet::PER_NODE;
}
template <typename T>
bool kxWeighsNodes(const KxPointProbeIjk&, const KiDataSetIjk<T>& set) {
  return set.getBinding() == KiDataSet::PER_NODE;
}
template <typename T>
bool kxWeighsNodes(const KxPointProbeVolumeUnstructuredIjk&, const KiDataSetIjk<T>&) {
  return false;
}
template <typename T>
bool kxWeighsNodes(const KxPointProbeVolumeUnstructuredIjk&, const KiDataSetI<T>&) {
  return true;
}

template <typename T>
bool kxCellValue(const KxPointProbeUnstructured&, const KiDataSetI<T>& set, std::size_t cell,
                 T& value) {
  value = set.get(cell);
  return true;
}
template <typename T>
bool kxCellValue(const KxPointProbeIjk& probe, const KiDataSetIjk<T>& set, std::size_t cell,
                 T& value) {
  std::size_t i, j, k;
  if (!probe.splitCellIndex(cell, i, j, k)) return false;
  value = set.get(i, j, k);
  return true;
}
// Never asked: such sets are always weighed.
template <typename T>
bool kxCellValue(const KxPointProbeVolumeUnstructuredIjk&, const KiDataSetI<T>&, std::size_t, T&) {
  return false;
}

// The values of set at the nodes of c in local order; none for a null cell.
template <typename T>
void kxNodeValuesOf(const KiCell* c, const KiDataSetI<T>& set, std::vector<T>& out) {
  out.clear();
  const std::size_t n = c == nullptr ? 0 : c->getNumNodes();
  for (std::size_t node = 0; node < n; ++node) out.push_back(set.get(c->getNodeIndex(node)));
}

template <typename T>
void kxCellNodeValues(const KxPointProbeUnstructured& probe, const KiDataSetI<T>& set,
                      std::size_t cell, std::vector<T>& out) {
  kxNodeValuesOf(probe.getCellOf(cell), set, out);
}
template <typename T>
void kxCellNodeValues(const KxPointProbeIjk& probe, const KiDataSetIjk<T>& set, std::size_t cell,
                      std::vector<T>& out) {
  std::size_t i, j, k;
  if (!probe.splitCellIndex(cell, i, j, k)) {
    out.clear();
    return;
  }
  out.resize(8);
  for (int c = 0; c < 8; ++c) out[c] = gridlux_detail::cornerValue(set, i, j, k, c);
}
template <typename T>
void kxCellNodeValues(const KxPointProbeVolumeUnstructuredIjk& probe, const KiDataSetI<T>& set,
                      std::size_t cell, std::vector<T>& out) {
  kxNodeValuesOf(probe.getCellAt(cell), set, out);
}
