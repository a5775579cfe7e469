// What the extractors that walk one probe over many points ask of it, for both probe families:
// the filter type of its queries, the found cell as one index and the relocation from such an
// index.
#pragma once

#include <cstddef>
#include <type_traits>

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
