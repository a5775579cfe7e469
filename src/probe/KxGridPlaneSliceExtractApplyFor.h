// The body of a grid-plane slice's parallel sampling loop.
#pragma once

#include <tbb/blocked_range.h>

#include <cstddef>
#include <memory>
#include <type_traits>

#include "probe/KxProbeCells.h"

template <typename Probe>
class KxGridPlaneSliceExtract;

// One chunk of rows of the grid: a probe of the chunk's own from the extractor's createProbe,
// which samples rows [begin, end) of the chunk (sampleRows) and is deleted at its end. Filter is
// the probe's cell filter (KiCellFilterI for the unstructured probes, KiCellFilterIjk for the ijk
// ones), that of the grid's look-ups.
template <typename Probe, typename Filter = KxProbeCellFilter<Probe>>
class KxGridPlaneSliceExtractApplyFor {
 public:
  using Extractor = KxGridPlaneSliceExtract<Probe>;
  using Grid = typename Extractor::Grid;
  static_assert(std::is_same<Filter, typename Extractor::Filter>::value,
                "the grid's look-ups take the probe's cell filter");

  // extractor and grid are borrowed for the loop.
  KxGridPlaneSliceExtractApplyFor(Extractor& extractor, const Grid& grid)
      : m_extractor(extractor), m_grid(grid) {}

  void operator()(const tbb::blocked_range<std::size_t>& rows) const {
    const std::unique_ptr<Probe> probe(m_extractor.createProbe());
    m_extractor.sampleRows(*probe, m_grid, rows.begin(), rows.end());
  }

 private:
  Extractor& m_extractor;
  const Grid& m_grid;
};
