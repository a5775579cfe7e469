// Sampling a grid-plane slice's rows without the octree: through the bins of the cells kept near
// its plane (KxGridPlaneCellBins), with the octree's tests of a cell.
#pragma once

#include <tbb/blocked_range.h>
#include <tbb/partitioner.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "framework/KxParallel.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiCellFilter.h"
#include "probe/KxCellOctreeUnstructuredI.h"
#include "probe/KxGridPlaneCellBins.h"
#include "structured/KxCurvilinearCellCorners.h"

namespace kx_grid_plane {

// The rows of grid located through bins, each sampled into a Scratch and kept in rows[j] at its
// exact size (fixedCount as locateRows'): serially, or in parallel chunks of rows placed by
// partitioner. makeCells() gives each chunk the cells' tests of its own: holds(index, point), the
// filter and the inside test of a kept cell whose box holds the point, as the octree's look-ups
// make them, and append(scratch), the weights of the cell that held it.
template <typename Scratch, typename Grid, typename Rows, typename MakeCells>
void locateColdRows(const KxGridPlaneCellBins& bins, const Grid& grid, bool parallel,
                    tbb::affinity_partitioner& partitioner, Rows& rows, std::size_t fixedCount,
                    const MakeCells& makeCells) {
  const std::size_t n = grid.nodesPerRow;
  const auto locate = [&](std::size_t first, std::size_t last) {
    Scratch scratch;
    auto cells = makeCells();
    for (std::size_t j = first; j < last; ++j) {
      scratch.start(n);
      for (std::size_t i = 0; i < n; ++i) {
        const KbVec3<double>& point = grid.points[i + j * n];
        const std::uint32_t cell = bins.firstHolding(
            i, j, point, [&](std::size_t index) { return cells.holds(index, point); });
        if (cell == UINT32_MAX) continue;
        scratch.add(i, cell);
        cells.append(scratch);
      }
      rows[j].keep(scratch, fixedCount);
    }
  };
  if (parallel) {
    KxParallel::parallelFor(
        tbb::blocked_range<std::size_t>(0, n, 1),
        [&](const tbb::blocked_range<std::size_t>& chunk) { locate(chunk.begin(), chunk.end()); },
        partitioner);
  } else {
    locate(0, n);
  }
}

// The cells of an unstructured mesh as the octree's look-ups test them, with the weights of the
// cell's node count and their end.
struct UnstructuredColdCells {
  const KiVolumeTopologyExplicitI& topology;
  const KiGeometryI& geometry;
  const KiCellFilterI* filter;
  std::vector<double> weights;
  std::size_t numNodes = 0;

  bool holds(std::size_t id, const KbVec3<double>& point) {
    if (filter != nullptr && !filter->acceptCell(id)) return false;
    return KxCellOctreeUnstructuredI::cellHolds(topology, geometry, id, point, weights, numNodes);
  }
  template <typename Scratch>
  void append(Scratch& scratch) const {
    scratch.weights.insert(scratch.weights.end(), weights.begin(),
                           weights.begin() + static_cast<std::ptrdiff_t>(numNodes));
    scratch.ends.push_back(scratch.weights.size());
  }
};

// The (i, j, k) cells of a grid of ni x nj cells a plane by linear index, as the octree's
// look-ups test them (Cells::cellHolds over view, and geometry for the hexahedron-ijk cells), with
// eight weights as IjkSearch appends them.
template <typename Cells, typename View>
struct IjkColdCells {
  const View view;
  const KiGeometryI* geometry;
  std::size_t ni, nj;
  const KiCellFilterIjk* filter;
  std::vector<double> weights;

  bool holds(std::size_t index, const KbVec3<double>& point) {
    const std::size_t k = index / (ni * nj), rest = index % (ni * nj);
    const std::size_t j = rest / ni, i = rest % ni;
    if (filter != nullptr && !filter->acceptCell(i, j, k)) return false;
    if constexpr (std::is_same<View, KxCurvilinearCellCorners>::value) {
      return Cells::cellHolds(view, i, j, k, point, weights);
    } else {
      return Cells::cellHolds(view, *geometry, i, j, k, point, weights);
    }
  }
  template <typename Scratch>
  void append(Scratch& scratch) const {
    const std::size_t n = std::min<std::size_t>(8, weights.size());
    for (std::size_t w = 0; w < 8; ++w) scratch.weights.push_back(w < n ? weights[w] : 0.0);
  }
};

}  // namespace kx_grid_plane
