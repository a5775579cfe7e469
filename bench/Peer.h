// The peer library measured beside Gridlux in the same run (compiled in when it is installed;
// only then are the peer cases registered and these functions defined).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "BenchMeshes.h"
#include "Tri6SphereMesh.h"

class vtkUnstructuredGrid;

namespace peer {

/// Result summary of a peer filter: point and polygon counts and the total polygon area.
struct Summary {
  std::size_t points = 0;
  std::size_t polygons = 0;
  double area = 0.0;
  std::size_t lines = 0;
};

struct Grid;

/// The peer's version, SMP back end and its thread count, for the benchmark context.
std::string describe();
/// The case's mesh and field as the peer's unstructured grid (built once per case).
Grid& getGrid(const bench::Case& c);
/// The case's nodes and cells only, without the field, as the peer's unstructured grid (built
/// once per case).
Grid& getMeshGrid(const bench::Case& c);
/// Fills grid with the case's nodes and cells only, without the field.
void fillCaseGrid(const bench::Case& c, vtkUnstructuredGrid* grid);
/// Fills grid with the case's nodes and cells and its field as the point scalars "field".
void fillCaseFieldGrid(const bench::Case& c, vtkUnstructuredGrid* grid);
/// Selects the peer's SMP back end for the next filter: TBB on every thread it finds (parallel),
/// else the sequential back end; the first call initializes the peer's TBB back end.
void useThreads(bool parallel);
// Each filter runs once; the summary (counts and area) is computed after the filter only when
// asked, so that timed loops measure the filter alone. parallel: the filter's multi-threaded
// path on every thread of the peer's SMP back end; otherwise the same filter on one thread.

/// Skin with the peer's geometry filter, its fastest skin filter.
Summary skinGeometryFilter(Grid& g, bool parallel, bool summarize = false);
/// Skin with the peer's data-set surface filter (serial only).
Summary skinSurfaceFilter(Grid& g, bool summarize = false);
/// Isosurface of the field with the peer's general contour filter (serial only).
Summary contourFilter(Grid& g, double level, bool summarize = false);
/// Isosurface of the field with the peer's linear-grid contour filter, its fastest for the job.
Summary contourLinearGrid(Grid& g, double level, bool parallel, bool summarize = false);

/// The peer's filters for a plane slice of an unstructured grid: its cutter (which hands a grid
/// of linear cells to its linear-grid plane cutter), that linear-grid plane cutter with its
/// points merged, and its plane cutter (all threads only).
enum class PlaneSlicer { Cutter, LinearGridCutter, PlaneCutter };
/// The plane through origin of the given normal by one of those filters, on one thread or on all,
/// carrying the grid's point data (no normals); the summary adds up a composite output's pieces.
Summary planeSliceGrid(Grid& g, PlaneSlicer slicer, const KbVec3d& origin, const KbVec3d& normal,
                       bool parallel, bool summarize = false);
/// The sphere of the given centre and radius with the peer's cutter, on one thread or on all,
/// carrying the grid's point data.
Summary sphereCutGrid(Grid& g, const KbVec3d& centre, double radius, bool parallel,
                      bool summarize = false);

/// Line skin: the peer's geometry filter or its data-set surface filter, then its edge
/// extraction, on one thread or on all; the summary counts the lines.
Summary lineSkin(Grid& g, bool geometryFilter, bool parallel, bool summarize = false);

/// Outline: the peer's geometry filter or its data-set surface filter, then its feature edges
/// (feature angle 30 degrees, the other edge kinds off), on one thread or on all; the summary
/// counts the lines and sums their lengths in area.
Summary outline(Grid& g, bool geometryFilter, bool parallel, bool summarize = false);

/// The 6-node triangles of a surface mesh as the peer's grid of quadratic triangles (built once
/// per mesh).
Grid& getTri6Grid(const app::Tri6SurfaceMesh& mesh);
/// The peer's tessellator filter on a grid of quadratic triangles, with its chord error and at
/// most maxSubdivisions levels; the summary counts the triangles.
Summary tessellate(Grid& g, double chordError, int maxSubdivisions, bool summarize = false);
/// The skin of a volume grid by the peer's geometry filter, then its tessellator filter as above,
/// both on one thread; the summary counts the triangles.
Summary tessellateSkin(Grid& g, double chordError, int maxSubdivisions, bool summarize = false);

/// Per-node means of a per-cell field (one value per cell of the case, in cell order) with the
/// peer's cell-to-point filter, on one thread or on all; returns the sum of the node values when
/// asked (else 0). The grid with the cell field is built once per case.
double cellToPoint(const bench::Case& c, const std::vector<double>& cellValues, bool serial,
                   bool summarize = false);
/// A list of cell ids in the peer's form, built once per list.
struct CellList;
/// The peer's form of ids (cached by the vector's address; the vector must outlive the run).
CellList& getCellList(const std::vector<std::size_t>& ids);
/// Chosen cells through the peer's pipeline: cell extraction, shrink by factor, geometry filter,
/// on every thread or (parallel false) on the peer's sequential back end. The two functions
/// below run the peer on every thread.
Summary extractShrinkGeometry(Grid& g, CellList& ids, double factor, bool summarize = false,
                              bool parallel = true);
/// The peer's cell extraction alone.
Summary extractCells(Grid& g, CellList& ids, bool summarize = false);
/// Shrink and geometry filter rerun on the cells extracted once (kept between calls).
Summary shrinkGeometryOfExtracted(Grid& g, CellList& ids, double factor, bool summarize = false);

// Logical slices (PeerVtkLogicalSlice.cpp): the unit cube of n^3 cells carrying field at its
// (n + 1)^3 nodes as "temperature", as the peer's image data and as its structured grid of the
// same points, built once per size. A slice runs a new filter on the one-node-layer volume of
// interest at index m along axis (0, 1, 2) and returns the point count of its output.

/// A per-node field of the node's lattice index (i, j, k).
using LatticeField = double (*)(std::size_t i, std::size_t j, std::size_t k);
/// Builds both cubes of size n, so that no case times their construction.
void prepareLogicalSliceCubes(std::size_t n, LatticeField field);
/// The peer's volume-of-interest extraction on the image data.
std::size_t sliceImageData(std::size_t n, LatticeField field, int axis, std::size_t m);
/// The peer's grid extraction on the structured grid.
std::size_t sliceStructuredGrid(std::size_t n, LatticeField field, int axis, std::size_t m);
// Block meshes: the regular grid of the unit cube as the peer's image data.

/// The peer's image data of the unit cube cut into n^3 cells, with nodeValues ((n + 1)^3 values,
/// i fastest) as its point scalars "field"; built once per size and value array (the vector must
/// outlive the run).
struct Image;
Image& getImage(std::size_t n, const std::vector<double>& nodeValues);
/// Isosurface of the field with the peer's flying-edges filter (no normals, gradients or
/// scalars), on one thread or on all.
Summary flyingEdges(Image& image, double level, bool parallel, bool summarize = false);
/// The plane through origin of the given normal with the peer's cutter, on one thread or on all.
Summary cutImage(Image& image, const KbVec3d& origin, const KbVec3d& normal, bool parallel,
                 bool summarize = false);
/// The same plane with the peer's plane cutter (all threads, no normals); the summary adds up its
/// pieces.
Summary planeCutImage(Image& image, const KbVec3d& origin, const KbVec3d& normal,
                      bool summarize = false);

}  // namespace peer
