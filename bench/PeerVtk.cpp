// The peer filters on VTK unstructured grids built from the benchmark meshes.
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkCellDataToPointData.h>
#include <vtkCellType.h>
#include <vtkCompositeDataIterator.h>
#include <vtkCompositeDataSet.h>
#include <vtkContour3DLinearGrid.h>
#include <vtkContourFilter.h>
#include <vtkDataArray.h>
#include <vtkDataSetSurfaceFilter.h>
#include <vtkDoubleArray.h>
#include <vtkExtractCells.h>
#include <vtkExtractEdges.h>
#include <vtkFeatureEdges.h>
#include <vtkGeometryFilter.h>
#include <vtkIdList.h>
#include <vtkIdTypeArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSMPTools.h>
#include <vtkShrinkFilter.h>
#include <vtkSmartPointer.h>
#include <vtkStructuredGrid.h>
#include <vtkTessellatorFilter.h>
#include <vtkUnsignedCharArray.h>
#include <vtkUnstructuredGrid.h>
#include <vtkVersion.h>

#include "PeerVtk.h"

namespace peer {

// Adds up the polygons' areas, each being half the length of the summed cross products of
// consecutive corners. Terms that depend on the origin cancel round a closed loop, so a flat
// polygon may lie anywhere. The unit square (0,0), (1,0), (1,1), (0,1) gives 0 + 1 + 1 + 0 = 2
// along z, hence area 1. Empty output gives zeros, and lines stays 0.
Summary summarize(vtkPolyData* pd) {
  Summary s;
  s.points = static_cast<std::size_t>(pd->GetNumberOfPoints());
  s.polygons = static_cast<std::size_t>(pd->GetNumberOfPolys());
  vtkCellArray* polys = pd->GetPolys();
  vtkIdType npts = 0;
  const vtkIdType* pts = nullptr;
  double a[3], b[3];
  for (polys->InitTraversal(); polys->GetNextCell(npts, pts);) {
    KbVec3d nrm(0, 0, 0);
    for (vtkIdType i = 0; i < npts; ++i) {
      pd->GetPoint(pts[i], a);
      // The modulo pairs the last corner with the first; without that closing edge the origin
      // terms would not cancel.
      pd->GetPoint(pts[(i + 1) % npts], b);
      nrm += KbVec3d(a[0], a[1], a[2]).cross(KbVec3d(b[0], b[1], b[2]));
    }
    s.area += 0.5 * nrm.length();
  }
  return s;
}

// Takes either a single surface or a composite of pieces. The pieces' counts are added as they
// are, so a point that two pieces both hold counts twice. A null output or one of another type
// gives an all-zero summary.
Summary summarizeOutput(vtkDataObject* output) {
  if (auto* pd = vtkPolyData::SafeDownCast(output)) return summarize(pd);
  Summary total;
  auto* pieces = vtkCompositeDataSet::SafeDownCast(output);
  if (pieces == nullptr) return total;
  vtkSmartPointer<vtkCompositeDataIterator> it;
  // NewIterator hands over a reference that the caller owns; a plain assignment would add a second
  // one and leak the iterator.
  it.TakeReference(pieces->NewIterator());
  for (it->InitTraversal(); !it->IsDoneWithTraversal(); it->GoToNextItem()) {
    if (auto* pd = vtkPolyData::SafeDownCast(it->GetCurrentDataObject())) {
      const Summary s = summarize(pd);
      total.points += s.points;
      total.polygons += s.polygons;
      total.area += s.area;
    }
  }
  return total;
}

// Every filter call selects the back end it runs on: TBB on every thread it finds, or the
// sequential back end for a serial case, so that serial and parallel run the same filter code.
void useThreads(bool parallel) {
  // The back end is a setting of the whole process and stays until the next call, so each filter
  // function calls this before its Update. Initialize acts on the back end selected at that
  // moment, hence TBB is chosen first; 0 leaves the thread count to VTK.
  static bool initialized = false;
  if (!initialized) {
    vtkSMPTools::SetBackend("TBB");
    vtkSMPTools::Initialize(0);
    initialized = true;
  }
  vtkSMPTools::SetBackend(parallel ? "TBB" : "Sequential");
}

namespace {

// The peer's type of a linear cell by its node count, and its node i for the library's node i
// (the library's wedge is mirrored: its bottom triangle turns the other way).
struct CellKind {
  int type;
  // Points into a static table of kindOf, so a CellKind can be copied freely and owns nothing.
  const vtkIdType* order;
};

// The node count alone identifies a linear cell: 8, 6, 5 or, by default, 4. Cells with other
// counts must not reach this function, since they would be typed as tetrahedra.
CellKind kindOf(std::size_t nodes) {
  static const vtkIdType same[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  // Swaps nodes 1 and 2 and nodes 4 and 5. The permutation is its own inverse, so it serves in
  // both directions.
  static const vtkIdType wedge[6] = {0, 2, 1, 3, 5, 4};
  switch (nodes) {
    case 8:
      return {VTK_HEXAHEDRON, same};
    case 6:
      return {VTK_WEDGE, wedge};
    case 5:
      return {VTK_PYRAMID, same};
    default:
      return {VTK_TETRA, same};
  }
}

}  // namespace

// Points keep the node numbering of the case, which lets per-node values be attached later by
// plain index. Cells also keep their order, so per-cell values and cell ids of the case stay valid
// for the grid.
void fillCaseGrid(const bench::Case& c, vtkUnstructuredGrid* grid) {
  const app::Geometry& geo = c.geometry();
  vtkNew<vtkPoints> points;
  // vtkPoints stores floats by default, which would round the coordinates.
  points->SetDataTypeToDouble();
  points->SetNumberOfPoints(static_cast<vtkIdType>(geo.coords.size()));
  for (std::size_t i = 0; i < geo.coords.size(); ++i)
    points->SetPoint(static_cast<vtkIdType>(i), geo.coords[i].x, geo.coords[i].y, geo.coords[i].z);
  const KiVolumeTopologyExplicitI& topo = c.mesh().getTopology();
  const std::size_t ncells = topo.getNumCells();
  vtkNew<vtkIdTypeArray> offsets;
  vtkNew<vtkIdTypeArray> conn;
  vtkNew<vtkUnsignedCharArray> types;
  // One entry more than there are cells: the nodes of cell i lie in conn from offsets[i] up to,
  // but not including, offsets[i + 1]. A tetrahedron followed by a hexahedron gives 0, 4, 12.
  offsets->SetNumberOfValues(static_cast<vtkIdType>(ncells + 1));
  types->SetNumberOfValues(static_cast<vtkIdType>(ncells));
  // Reserves for the largest cell, 8 nodes, without changing the number of values, which therefore
  // starts at 0 and serves as the running offset below.
  conn->Allocate(static_cast<vtkIdType>(ncells) * 8);
  for (std::size_t cell = 0; cell < ncells; ++cell) {
    const KiVolumeCell* vc = topo.getCell(cell);
    const CellKind kind = kindOf(vc->getNumNodes());
    // Must be read before the cell's nodes are appended, as it marks where they start.
    offsets->SetValue(static_cast<vtkIdType>(cell), conn->GetNumberOfValues());
    types->SetValue(static_cast<vtkIdType>(cell), static_cast<unsigned char>(kind.type));
    for (std::size_t i = 0; i < vc->getNumNodes(); ++i)
      conn->InsertNextValue(static_cast<vtkIdType>(vc->getNodeIndex(kind.order[i])));
  }
  offsets->SetValue(static_cast<vtkIdType>(ncells), conn->GetNumberOfValues());
  // Gives back the unused reserve, which is half of it for a mesh of tetrahedra.
  conn->Squeeze();
  vtkNew<vtkCellArray> cells;
  cells->SetData(offsets, conn);
  grid->SetPoints(points);
  grid->SetCells(types, cells);
}

// The field needs one value per node, in node order. Making it the active scalars matters, because
// the contour filters here name no input array and read the active one.
void fillCaseFieldGrid(const bench::Case& c, vtkUnstructuredGrid* grid) {
  fillCaseGrid(c, grid);
  vtkNew<vtkDoubleArray> field;
  field->SetName("field");
  field->SetNumberOfValues(static_cast<vtkIdType>(c.field->values.size()));
  for (std::size_t i = 0; i < c.field->values.size(); ++i)
    field->SetValue(static_cast<vtkIdType>(i), c.field->values[i]);
  grid->GetPointData()->SetScalars(field);
}

// Makes a new grid and a new points object around the same coordinate, cell and point data arrays,
// so what VTK derives and keeps in those objects is not shared. Writing into an array still shows
// in both grids. Cell data is not carried over.
vtkSmartPointer<vtkUnstructuredGrid> bareCopy(vtkUnstructuredGrid* grid) {
  // Not ShallowCopy, which shares the cell links.
  vtkNew<vtkPoints> points;
  points->SetData(grid->GetPoints()->GetData());
  auto copy = vtkSmartPointer<vtkUnstructuredGrid>::New();
  copy->SetPoints(points);
  copy->SetCells(grid->GetCellTypesArray(), grid->GetCells());
  copy->GetPointData()->ShallowCopy(grid->GetPointData());
  return copy;
}

// The cells of a structured grid follow from its dimensions, so those are copied in place of cell
// arrays.
vtkSmartPointer<vtkStructuredGrid> bareCopy(vtkStructuredGrid* grid) {
  vtkNew<vtkPoints> points;
  points->SetData(grid->GetPoints()->GetData());
  auto copy = vtkSmartPointer<vtkStructuredGrid>::New();
  copy->SetDimensions(grid->GetDimensions());
  copy->SetPoints(points);
  copy->GetPointData()->ShallowCopy(grid->GetPointData());
  return copy;
}

namespace {

// The grid of a case as fill makes it, built once per case into cache.
Grid& cachedGrid(std::map<const bench::Case*, std::unique_ptr<Grid>>& cache, const bench::Case& c,
                 void (*fill)(const bench::Case&, vtkUnstructuredGrid*)) {
  // The first lookup inserts a null entry, which marks the grid as not yet built. The key is the
  // address of the case, so a case must stay alive and unchanged while its grid is in use. The
  // Grid sits behind a unique_ptr in a map, so returned references survive later insertions.
  auto& slot = cache[&c];
  if (slot) return *slot;
  slot = std::make_unique<Grid>();
  slot->grid = vtkSmartPointer<vtkUnstructuredGrid>::New();
  fill(c, slot->grid);
  return *slot;
}

}  // namespace

Grid& getGrid(const bench::Case& c) {
  // Separate from the cache in getMeshGrid: the same case may have one grid with the field and one
  // without.
  static std::map<const bench::Case*, std::unique_ptr<Grid>> cache;
  return cachedGrid(cache, c, fillCaseFieldGrid);
}

Grid& getMeshGrid(const bench::Case& c) {
  static std::map<const bench::Case*, std::unique_ptr<Grid>> cache;
  return cachedGrid(cache, c, fillCaseGrid);
}

std::string describe() {
  // The name and thread count below are those of the selected back end, so the parallel one is
  // selected first; it stays selected afterwards.
  useThreads(true);
  return std::string("VTK ") + vtkVersion::GetVTKVersion() + ", SMP back end " +
         vtkSMPTools::GetBackend() + " on " +
         std::to_string(vtkSMPTools::GetEstimatedNumberOfThreads()) + " threads";
}

Summary skinGeometryFilter(Grid& g, bool parallel, bool withSummary) {
  useThreads(parallel);
  // A new filter per call makes Update do the work each time; a kept filter with unchanged input
  // would count as up to date and return at once.
  vtkNew<vtkGeometryFilter> f;
  f->SetInputData(g.grid);
  // Cells already share points by index wherever the mesh shares nodes, so a search for coincident
  // points is left out.
  f->MergingOff();
  f->Update();
  return withSummary ? summarize(f->GetOutput()) : Summary();
}

namespace {

// The boundary faces of g's grid: the geometry filter without merging, or the data-set surface
// filter.
vtkSmartPointer<vtkPolyDataAlgorithm> boundaryFaces(Grid& g, bool geometryFilter) {
  vtkSmartPointer<vtkPolyDataAlgorithm> faces;
  if (geometryFilter) {
    vtkNew<vtkGeometryFilter> f;
    f->MergingOff();
    // The smart pointer takes its own reference, which keeps the filter alive after f goes out of
    // scope.
    faces = f.GetPointer();
  } else {
    faces = vtkSmartPointer<vtkDataSetSurfaceFilter>::New();
  }
  // Nothing runs yet: the filter executes when the Update of a downstream filter asks for its
  // output.
  faces->SetInputData(g.grid);
  return faces;
}

}  // namespace

Summary lineSkin(Grid& g, bool geometryFilter, bool parallel, bool withSummary) {
  useThreads(parallel);
  vtkSmartPointer<vtkPolyDataAlgorithm> faces = boundaryFaces(g, geometryFilter);
  vtkNew<vtkExtractEdges> edges;
  edges->SetInputConnection(faces->GetOutputPort());
  // Pulls the face filter and then the edge filter, so a timed call covers both. An edge shared by
  // several faces comes out once.
  edges->Update();
  Summary s;
  if (withSummary) {
    s.points = static_cast<std::size_t>(edges->GetOutput()->GetNumberOfPoints());
    s.lines = static_cast<std::size_t>(edges->GetOutput()->GetNumberOfLines());
  }
  return s;
}

Summary outline(Grid& g, bool geometryFilter, bool parallel, bool withSummary) {
  useThreads(parallel);
  vtkSmartPointer<vtkPolyDataAlgorithm> faces = boundaryFaces(g, geometryFilter);
  vtkNew<vtkFeatureEdges> edges;
  edges->SetInputConnection(faces->GetOutputPort());
  // Keeps edges whose adjacent faces turn by more than the feature angle. On a cube's skin the 90
  // degree edges stay and those between coplanar faces, at 0 degrees, go. Boundary and
  // non-manifold edges are on by default, so they are switched off explicitly.
  edges->FeatureEdgesOn();
  edges->SetFeatureAngle(30.0);
  edges->BoundaryEdgesOff();
  edges->NonManifoldEdgesOff();
  edges->ManifoldEdgesOff();
  edges->ColoringOff();
  edges->Update();
  Summary s;
  if (withSummary) {
    vtkPolyData* out = edges->GetOutput();
    s.points = static_cast<std::size_t>(out->GetNumberOfPoints());
    s.lines = static_cast<std::size_t>(out->GetNumberOfLines());
    vtkCellArray* lines = out->GetLines();
    vtkIdType n = 0;
    const vtkIdType* ids = nullptr;
    double a[3], b[3];
    for (lines->InitTraversal(); lines->GetNextCell(n, ids);) {
      // A line of n points has n - 1 segments. For a unit cube's outline the lengths sum to 12,
      // however finely the edges are cut.
      for (vtkIdType i = 0; i + 1 < n; ++i) {
        out->GetPoint(ids[i], a);
        out->GetPoint(ids[i + 1], b);
        s.area += std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                            (a[2] - b[2]) * (a[2] - b[2]));
      }
    }
  }
  return s;
}

Grid& getTri6Grid(const app::Tri6SurfaceMesh& mesh) {
  static std::map<const app::Tri6SurfaceMesh*, std::unique_ptr<Grid>> cache;
  auto& slot = cache[&mesh];
  if (slot) return *slot;
  // Reached only when the grid is built; a cached return leaves the back end as it was, so callers
  // cannot rely on this selection.
  useThreads(true);
  slot = std::make_unique<Grid>();
  vtkNew<vtkPoints> points;
  points->SetDataTypeToDouble();
  const std::vector<KbVec3d>& coords = mesh.geometry.coords;
  points->SetNumberOfPoints(static_cast<vtkIdType>(coords.size()));
  for (std::size_t i = 0; i < coords.size(); ++i)
    points->SetPoint(static_cast<vtkIdType>(i), coords[i].x, coords[i].y, coords[i].z);
  slot->grid = vtkSmartPointer<vtkUnstructuredGrid>::New();
  slot->grid->SetPoints(points);
  // InsertNextCell needs the cell storage that Allocate sets up.
  slot->grid->Allocate(static_cast<vtkIdType>(mesh.topology.cells.size()));
  for (const app::Tri6Cell& cell : mesh.topology.cells) {
    // The peer orders the mid-edge nodes 0-1, 1-2, 2-0 as well.
    vtkIdType ids[6];
    for (std::size_t i = 0; i < 6; ++i) ids[i] = static_cast<vtkIdType>(cell.getNodeIndex(i));
    slot->grid->InsertNextCell(VTK_QUADRATIC_TRIANGLE, 6, ids);
  }
  return *slot;
}

// Runs on the sequential back end. Splitting stops when the chord error is met or the level limit
// is reached, so a low limit can leave the error above chordError.
Summary tessellate(Grid& g, double chordError, int maxSubdivisions, bool withSummary) {
  useThreads(false);
  vtkNew<vtkTessellatorFilter> f;
  f->SetInputData(g.grid);
  f->SetOutputDimension(2);
  f->SetChordError(chordError);
  f->SetMaximumNumberOfSubdivisions(maxSubdivisions);
  // Neighbouring triangles keep separate copies of their common corners, so the point count is not
  // that of distinct positions.
  f->MergePointsOff();
  f->Update();
  Summary s;
  if (withSummary) {
    s.points = static_cast<std::size_t>(f->GetOutput()->GetNumberOfPoints());
    // The output is an unstructured grid, which summarize cannot take, so the cells are counted
    // directly and area stays 0.
    s.polygons = static_cast<std::size_t>(f->GetOutput()->GetNumberOfCells());
  }
  return s;
}

Summary tessellateSkin(Grid& g, double chordError, int maxSubdivisions, bool withSummary) {
  useThreads(false);
  vtkNew<vtkGeometryFilter> skin;
  skin->SetInputData(g.grid);
  skin->MergingOff();
  vtkNew<vtkTessellatorFilter> f;
  f->SetInputConnection(skin->GetOutputPort());
  f->SetOutputDimension(2);
  f->SetChordError(chordError);
  f->SetMaximumNumberOfSubdivisions(maxSubdivisions);
  f->MergePointsOff();
  // Runs the skin filter too, so the time of a call includes both stages.
  f->Update();
  Summary s;
  if (withSummary) {
    s.points = static_cast<std::size_t>(f->GetOutput()->GetNumberOfPoints());
    s.polygons = static_cast<std::size_t>(f->GetOutput()->GetNumberOfCells());
  }
  return s;
}

Summary skinSurfaceFilter(Grid& g, bool withSummary) {
  useThreads(false);
  vtkNew<vtkDataSetSurfaceFilter> f;
  f->SetInputData(g.grid);
  f->Update();
  return withSummary ? summarize(f->GetOutput()) : Summary();
}

Summary contourFilter(Grid& g, double level, bool withSummary) {
  useThreads(false);
  vtkNew<vtkContourFilter> f;
  f->SetInputData(g.grid);
  f->SetValue(0, level);
  // Normals, gradients and scalars are extras computed per output point; without them the filter
  // delivers the geometry alone.
  f->ComputeNormalsOff();
  f->ComputeGradientsOff();
  f->ComputeScalarsOff();
  f->Update();
  return withSummary ? summarize(vtkPolyData::SafeDownCast(f->GetOutput())) : Summary();
}

// Accepts linear volume cells only, which are the types kindOf assigns.
Summary contourLinearGrid(Grid& g, double level, bool parallel, bool withSummary) {
  useThreads(parallel);
  vtkNew<vtkContour3DLinearGrid> f;
  f->SetInputData(g.grid);
  f->SetValue(0, level);
  // A point on a cell edge is stored once for all triangles that meet there, not once per
  // triangle.
  f->MergePointsOn();
  f->InterpolateAttributesOff();
  f->ComputeNormalsOff();
  // The filter has a threading switch of its own, kept in step with the back end chosen above.
  f->SetSequentialProcessing(!parallel);
  f->Update();
  return withSummary ? summarize(vtkPolyData::SafeDownCast(f->GetOutput())) : Summary();
}

double cellToPoint(const bench::Case& c, const std::vector<double>& cellValues, bool serial,
                   bool withSummary) {
  // A shallow copy of the case's grid with the cell field alone: the grids of the other cases
  // carry no cell data, so their filters do not pass any along.
  static std::map<const bench::Case*, vtkSmartPointer<vtkUnstructuredGrid>> cache;
  // Keyed by the case alone: the values of the first call are copied in, and a later call with
  // other values for the same case still averages the first ones.
  auto& grid = cache[&c];
  if (!grid) {
    grid = vtkSmartPointer<vtkUnstructuredGrid>::New();
    grid->ShallowCopy(getGrid(c).grid);
    // Drops the node field from this copy only; the shallow copy has its own attribute lists, so
    // the grid from getGrid keeps its field.
    grid->GetPointData()->Initialize();
    vtkNew<vtkDoubleArray> field;
    field->SetName("g");
    field->SetNumberOfValues(static_cast<vtkIdType>(cellValues.size()));
    for (std::size_t i = 0; i < cellValues.size(); ++i)
      field->SetValue(static_cast<vtkIdType>(i), cellValues[i]);
    grid->GetCellData()->SetScalars(field);
  }
  useThreads(!serial);
  vtkNew<vtkCellDataToPointData> f;
  f->SetInputData(grid);
  f->Update();
  if (!withSummary) return 0.0;
  vtkDataArray* values = f->GetOutput()->GetPointData()->GetArray("g");
  double sum = 0.0;
  // Each node holds the mean over the cells that use it, so a node between cells of values 1 and 3
  // adds 2 to the sum.
  for (vtkIdType i = 0; i < values->GetNumberOfTuples(); ++i) sum += values->GetTuple1(i);
  return sum;
}

struct CellList {
  vtkSmartPointer<vtkIdList> ids;
  // Cells extracted once per grid, for the shrink-only reruns.
  std::map<Grid*, vtkSmartPointer<vtkUnstructuredGrid>> extracted;
};

// The ids are copied on the first call for a vector, so changes made to it afterwards are not
// seen.
CellList& getCellList(const std::vector<std::size_t>& ids) {
  static std::map<const std::vector<std::size_t>*, std::unique_ptr<CellList>> cache;
  auto& slot = cache[&ids];
  if (!slot) {
    slot = std::make_unique<CellList>();
    slot->ids = vtkSmartPointer<vtkIdList>::New();
    slot->ids->SetNumberOfIds(static_cast<vtkIdType>(ids.size()));
    for (std::size_t i = 0; i < ids.size(); ++i)
      slot->ids->SetId(static_cast<vtkIdType>(i), static_cast<vtkIdType>(ids[i]));
  }
  return *slot;
}

namespace {

// Shrinking gives every cell points of its own, so no two cells share a face and all faces count
// as boundary. Two hexahedra with a common face yield 12 quadrangles, where the unshrunk pair
// would yield 10.
Summary shrinkGeometry(vtkDataSet* cells, double factor, bool withSummary) {
  vtkNew<vtkShrinkFilter> shrink;
  shrink->SetInputData(cells);
  shrink->SetShrinkFactor(factor);
  vtkNew<vtkGeometryFilter> geometry;
  geometry->SetInputConnection(shrink->GetOutputPort());
  geometry->MergingOff();
  geometry->Update();
  return withSummary ? summarize(geometry->GetOutput()) : Summary();
}

}  // namespace

Summary extractShrinkGeometry(Grid& g, CellList& ids, double factor, bool withSummary,
                              bool parallel) {
  useThreads(parallel);
  vtkNew<vtkExtractCells> extract;
  extract->SetInputData(g.grid);
  extract->SetCellList(ids.ids);
  vtkNew<vtkShrinkFilter> shrink;
  shrink->SetInputConnection(extract->GetOutputPort());
  shrink->SetShrinkFactor(factor);
  vtkNew<vtkGeometryFilter> geometry;
  geometry->SetInputConnection(shrink->GetOutputPort());
  geometry->MergingOff();
  // One Update runs extraction, shrink and geometry filter in turn, all on the back end selected
  // above.
  geometry->Update();
  return withSummary ? summarize(geometry->GetOutput()) : Summary();
}

Summary extractCells(Grid& g, CellList& ids, bool withSummary) {
  useThreads(true);
  vtkNew<vtkExtractCells> extract;
  extract->SetInputData(g.grid);
  extract->SetCellList(ids.ids);
  extract->Update();
  Summary s;
  // Here polygons holds the number of extracted volume cells; points and area stay 0.
  if (withSummary) s.polygons = static_cast<std::size_t>(extract->GetOutput()->GetNumberOfCells());
  return s;
}

Summary shrinkGeometryOfExtracted(Grid& g, CellList& ids, double factor, bool withSummary) {
  useThreads(true);
  // Extraction happens on the first call for this pair of grid and list, so that call takes
  // longer; to time the rerun alone, make one call beforehand.
  auto& kept = ids.extracted[&g];
  if (!kept) {
    vtkNew<vtkExtractCells> extract;
    extract->SetInputData(g.grid);
    extract->SetCellList(ids.ids);
    extract->Update();
    // Takes a reference to the output, which thus outlives the extraction filter.
    kept = extract->GetOutput();
  }
  return shrinkGeometry(kept, factor, withSummary);
}

}  // namespace peer
