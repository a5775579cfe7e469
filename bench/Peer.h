// The peer library measured beside Gridlux in the same run (compiled in when it is installed).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "BenchMeshes.h"

namespace peer {

/// Result summary of a peer filter: point and polygon counts and the total polygon area.
struct Summary {
  std::size_t points = 0;
  std::size_t polygons = 0;
  double area = 0.0;
};

struct Grid;

/// True when the benchmark was built with the peer.
bool available();
/// The case's mesh and field as the peer's unstructured grid (built once per case).
Grid& getGrid(const bench::Case& c);
// Each filter runs once; the summary (counts and area) is computed after the filter only when
// asked, so that timed loops measure the filter alone.

/// Skin with the peer's multi-threaded geometry filter (all threads).
Summary skinGeometryFilter(Grid& g, bool summarize = false);
/// Skin with the peer's serial data-set surface filter.
Summary skinSurfaceFilter(Grid& g, bool summarize = false);
/// Isosurface of the field with the peer's general contour filter.
Summary contourFilter(Grid& g, double level, bool summarize = false);
/// Isosurface of the field with the peer's multi-threaded linear-grid contour filter.
Summary contourLinearGrid(Grid& g, double level, bool summarize = false);

/// Per-node means of a per-cell field (one value per cell of the case, in cell order) with the
/// peer's cell-to-point filter, on one thread or on all; returns the sum of the node values when
/// asked (else 0). The grid with the cell field is built once per case.
double cellToPoint(const bench::Case& c, const std::vector<double>& cellValues, bool serial,
                   bool summarize = false);
/// A list of cell ids in the peer's form, built once per list.
struct CellList;
/// The peer's form of ids (cached by the vector's address; the vector must outlive the run).
CellList& getCellList(const std::vector<std::size_t>& ids);
/// Chosen cells through the peer's pipeline: cell extraction, shrink by factor, geometry filter.
Summary extractShrinkGeometry(Grid& g, CellList& ids, double factor, bool summarize = false);
/// The peer's cell extraction alone.
Summary extractCells(Grid& g, CellList& ids, bool summarize = false);
/// Shrink and geometry filter rerun on the cells extracted once (kept between calls).
Summary shrinkGeometryOfExtracted(Grid& g, CellList& ids, double factor, bool summarize = false);

}  // namespace peer
