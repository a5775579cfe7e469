// What the extractors that walk one probe over many points ask of it, for both probe families:
// the filter type of its queries, the found cell as one index and the relocation from such an
// index.
#pragma once

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "gridlux/KbVec3.h"
#include "gridlux/KiCellFilter.h"
#include "probe/KxPointProbeIjk.h"
#include "probe/KxPointProbeUnstructured.h"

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

// Whether the walks keep the found cells' weights of Probe's queries for their data-set passes:
// the unstructured probes, whose weights a data-set pass would otherwise compute again.
template <typename Probe>
using KxProbeKeepsWeights = std::is_base_of<KxPointProbeUnstructured, Probe>;

// Appends the weights of the cell the probe found, its node count of them, to out.
inline void kxAppendProbeWeights(const KxPointProbeUnstructured& probe, std::vector<double>& out) {
  const KiCell* cell = probe.getCellOf(probe.getCellId());
  const std::vector<double>& weights = probe.getWeightsRef();
  const std::size_t n = cell == nullptr ? 0 : std::min(cell->getNumNodes(), weights.size());
  out.insert(out.end(), weights.begin(), weights.begin() + static_cast<std::ptrdiff_t>(n));
}
