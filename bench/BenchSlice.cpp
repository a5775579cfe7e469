// Isosurface of a regular grid and plane slices of the unit-cube meshes, against the peer.
//
// Structured isosurface: the bumpy-sphere field at level 0.3 on the unit cube as a regular grid
// with a per-node (i, j, k) field, against the peer's flying-edges filter on the same image data
// on one thread; the unstructured isosurface of the same hexahedra is measured by BenchIsosurf.
// Every timed Gridlux iteration is a full rebuild (the field takes a new stamp); the areas agree
// with the peer's to 1e-3 relative (the peer splits the cells into other polygons).
//
// Plane slice: the plane through the centre with normal (1,1,1)/sqrt(3), on hexahedra and
// tetrahedra, serial and parallel, against the peer's cutter with a plane (on one thread and on
// all) and its multi-threaded plane cutter. Every timed Gridlux iteration is a full rebuild (the
// geometry takes a new stamp, so the node values are computed again); the peer builds a new
// filter per iteration. The area must be 3 sqrt(3) / 4 to 1e-6 on both sides; polygon counts
// are not compared (the peer emits zero-area triangles at nodes).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "BenchMeshes.h"
#include "BenchRatios.h"
#include "Peer.h"
#include "UnitCubeGrid.h"
#include "gridlux/KiIsosurfExtractIjk.h"
#include "gridlux/KiPlaneSliceExtractUnstructured.h"
#include "gridlux/KxPolygonCellExtract.h"

#ifdef GRIDLUX_BENCH_HAS_VTK
#include <vtkCellArray.h>
#include <vtkCellType.h>
#include <vtkCompositeDataIterator.h>
#include <vtkCompositeDataSet.h>
#include <vtkCutter.h>
#include <vtkDoubleArray.h>
#include <vtkFlyingEdges3D.h>
#include <vtkIdTypeArray.h>
#include <vtkImageData.h>
#include <vtkMultiPieceDataSet.h>
#include <vtkNew.h>
#include <vtkPlane.h>
#include <vtkPlaneCutter.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkUnstructuredGrid.h>
#endif

namespace {

constexpr double kLevel = 0.3;
const KbVec3d kCentre(0.5, 0.5, 0.5);

double area(const KiSurfaceMeshUnstructured& surface) {
  double total = 0.0;
  const KiSurfaceTopologyExplicitI& cells = surface.getTopology();
  for (std::size_t c = 0; c < cells.getNumCells(); ++c)
    total += KxPolygonCellExtract::getArea(surface.getGeometry(), cells.getCell(c));
  return total;
}

KbVec3d planeNormal() { return KbVec3d(1, 1, 1) * (1.0 / std::sqrt(3.0)); }
double planeDistance() { return planeNormal().dot(kCentre); }
double planeArea() { return 3.0 * std::sqrt(3.0) / 4.0; }

// The regular grid of a size with its per-node (i, j, k) field, built once.
struct GridCase {
  std::size_t n;
  app::TopologyIjk topology;
  app::RegularGeometry geometry;
  app::RegularMesh mesh;
  std::unique_ptr<app::ScalarSetIjk> field;
  explicit GridCase(std::size_t size) : n(size), topology(size), mesh(geometry, topology) {
    const bench::Case& c = bench::getCase(bench::Kind::Hex, size);
    field = app::sampleGridNodes("field", c.geometry(), size, app::bumpySphere);
  }
};

GridCase& getGridCase(std::size_t n) {
  static std::map<std::size_t, std::unique_ptr<GridCase>> cache;
  auto& slot = cache[n];
  if (!slot) slot = std::make_unique<GridCase>(n);
  return *slot;
}

#ifdef GRIDLUX_BENCH_HAS_VTK

double polyArea(vtkPolyData* pd) {
  double total = 0.0;
  vtkCellArray* polys = pd->GetPolys();
  vtkIdType npts = 0;
  const vtkIdType* pts = nullptr;
  double a[3], b[3];
  for (polys->InitTraversal(); polys->GetNextCell(npts, pts);) {
    KbVec3d normal(0, 0, 0);
    for (vtkIdType i = 0; i < npts; ++i) {
      pd->GetPoint(pts[i], a);
      pd->GetPoint(pts[(i + 1) % npts], b);
      normal += KbVec3d(a[0], a[1], a[2]).cross(KbVec3d(b[0], b[1], b[2]));
    }
    total += 0.5 * normal.length();
  }
  return total;
}

vtkImageData* peerImage(const GridCase& g) {
  static std::map<std::size_t, vtkSmartPointer<vtkImageData>> cache;
  auto& image = cache[g.n];
  if (!image) {
    image = vtkSmartPointer<vtkImageData>::New();
    const int d = static_cast<int>(g.n) + 1;
    image->SetDimensions(d, d, d);
    image->SetOrigin(0, 0, 0);
    const double h = 1.0 / static_cast<double>(g.n);
    image->SetSpacing(h, h, h);
    vtkNew<vtkDoubleArray> field;
    field->SetName("field");
    field->SetNumberOfValues(static_cast<vtkIdType>(g.field->values.size()));
    for (std::size_t i = 0; i < g.field->values.size(); ++i)
      field->SetValue(static_cast<vtkIdType>(i), g.field->values[i]);
    image->GetPointData()->SetScalars(field);
  }
  return image;
}

vtkUnstructuredGrid* peerGrid(const bench::Case& c) {
  static std::map<const bench::Case*, vtkSmartPointer<vtkUnstructuredGrid>> cache;
  auto& grid = cache[&c];
  if (grid) return grid;
  grid = vtkSmartPointer<vtkUnstructuredGrid>::New();
  peer::fillCaseGrid(c, grid);
  return grid;
}

// Runs body on the peer's sequential back end (serial) or on TBB with every thread it finds.
template <typename Body>
auto withPeerThreads(bool serial, Body body) {
  peer::useThreads(!serial);
  return body();
}

double flyingEdges(const GridCase& g, bool summarize) {
  return withPeerThreads(true, [&] {
    vtkNew<vtkFlyingEdges3D> f;
    f->SetInputData(peerImage(g));
    f->SetValue(0, kLevel);
    f->ComputeNormalsOff();
    f->ComputeGradientsOff();
    f->ComputeScalarsOff();
    f->Update();
    return summarize ? polyArea(f->GetOutput()) : 0.0;
  });
}

vtkSmartPointer<vtkPlane> peerPlane() {
  auto plane = vtkSmartPointer<vtkPlane>::New();
  plane->SetOrigin(0.5, 0.5, 0.5);
  const KbVec3d n = planeNormal();
  plane->SetNormal(n.x, n.y, n.z);
  return plane;
}

double cutter(const bench::Case& c, bool serial, bool summarize) {
  return withPeerThreads(serial, [&] {
    vtkNew<vtkCutter> f;
    f->SetInputData(peerGrid(c));
    f->SetCutFunction(peerPlane());
    f->Update();
    return summarize ? polyArea(f->GetOutput()) : 0.0;
  });
}

double planeCutter(const bench::Case& c, bool summarize) {
  return withPeerThreads(false, [&] {
    vtkNew<vtkPlaneCutter> f;
    f->SetInputData(peerGrid(c));
    f->SetPlane(peerPlane());
    f->ComputeNormalsOff();
    f->Update();
    if (!summarize) return 0.0;
    double total = 0.0;
    // One piece per thread, or a single polygonal output.
    vtkDataObject* output = f->GetOutputDataObject(0);
    if (auto* pd = vtkPolyData::SafeDownCast(output)) return polyArea(pd);
    auto* pieces = vtkCompositeDataSet::SafeDownCast(output);
    if (pieces == nullptr) return total;
    vtkSmartPointer<vtkCompositeDataIterator> it;
    it.TakeReference(pieces->NewIterator());
    for (it->InitTraversal(); !it->IsDoneWithTraversal(); it->GoToNextItem())
      if (auto* pd = vtkPolyData::SafeDownCast(it->GetCurrentDataObject())) total += polyArea(pd);
    return total;
  });
}

#endif

void isoRegular(benchmark::State& state, std::size_t n) {
  GridCase& g = getGridCase(n);
  std::unique_ptr<KiIsosurfExtractIjk> extractor(
      KiIsosurfExtractIjk::getNewInstance(g.mesh, false));
  for (auto _ : state) {
    g.field->touch();
    benchmark::DoNotOptimize(&extractor->extractIsosurf(kLevel, *g.field));
  }
  const double ours = area(extractor->getExtract());
  state.counters["polygons"] =
      static_cast<double>(extractor->getExtract().getTopology().getNumCells());
  // The unstructured isosurface of the same hexahedra gives the same surface.
  const bench::Case& c = bench::getCase(bench::Kind::Hex, n);
  std::unique_ptr<KiIsosurfExtractUnstructured> hex(
      KiIsosurfExtractUnstructured::getNewInstance(c.mesh(), false));
  const double reference = area(hex->extractIsosurf(kLevel, *c.field));
  if (!(std::fabs(ours - reference) <= 1e-12 * reference))
    state.SkipWithError("differs from the isosurface of the hexahedra");
#ifdef GRIDLUX_BENCH_HAS_VTK
  const double theirs = flyingEdges(g, true);
  if (!(std::fabs(ours - theirs) <= 1e-3 * theirs)) {
    char text[128];
    std::snprintf(text, sizeof text, "area %.9f, the peer's %.9f", ours, theirs);
    state.SkipWithError(text);
  }
#endif
}

void planeGridlux(benchmark::State& state, bench::Kind kind, std::size_t n, bool parallel) {
  const bench::Case& c = bench::getCase(kind, n);
  std::unique_ptr<KiPlaneSliceExtractUnstructured> extractor(
      KiPlaneSliceExtractUnstructured::getNewInstance(c.mesh(), parallel));
  const KbVec3d normal = planeNormal();
  const double distance = planeDistance();
  auto& geometry = const_cast<app::Geometry&>(c.geometry());
  for (auto _ : state) {
    geometry.touch();
    benchmark::DoNotOptimize(&extractor->extractPlaneSlice(normal, distance));
  }
  const KiSurfaceMeshUnstructured& result = extractor->getExtract();
  state.counters["polygons"] = static_cast<double>(result.getTopology().getNumCells());
  state.counters["cells/s"] = benchmark::Counter(
      static_cast<double>(c.numCells()) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
  if (!(std::fabs(area(result) - planeArea()) <= 1e-6))
    state.SkipWithError("the slice's area is not 3 sqrt(3) / 4");
}

#ifdef GRIDLUX_BENCH_HAS_VTK
void isoPeer(benchmark::State& state, std::size_t n) {
  GridCase& g = getGridCase(n);
  peerImage(g);
  for (auto _ : state) benchmark::DoNotOptimize(flyingEdges(g, false));
}

void planePeer(benchmark::State& state, bench::Kind kind, std::size_t n, int which) {
  const bench::Case& c = bench::getCase(kind, n);
  peerGrid(c);
  for (auto _ : state) {
    benchmark::DoNotOptimize(which == 2 ? planeCutter(c, false) : cutter(c, which == 0, false));
  }
  const double a = which == 2 ? planeCutter(c, true) : cutter(c, which == 0, true);
  if (!(std::fabs(a - planeArea()) <= 1e-6)) {
    char text[128];
    std::snprintf(text, sizeof text, "the peer's area %.9f differs", a);
    state.SkipWithError(text);
  }
}
#endif

const int registered = [] {
  for (std::size_t n : {64, 128}) {
    const std::string size = std::to_string(n);
    const std::string iso = "isosurf/regular/" + size;
    bench::registerCase(iso + "/gridlux_serial", false, isoRegular, n);
#ifdef GRIDLUX_BENCH_HAS_VTK
    bench::registerCase(iso + "/vtkFlyingEdges3D_1thread", false, isoPeer, n);
#endif
    bench::addRatio("isosurf regular " + size + " / hexahedra", iso + "/gridlux_serial",
                    "isosurf/hex/" + size + "/gridlux_serial");
    bench::addRatio("isosurf regular " + size + " / vtkFlyingEdges3D", iso + "/gridlux_serial",
                    iso + "/vtkFlyingEdges3D_1thread");

    for (bench::Kind kind : {bench::Kind::Hex, bench::Kind::Tet}) {
      const std::string base = std::string("plane/") + bench::kindName(kind) + "/" + size;
      const std::string label = std::string(bench::kindName(kind)) + " " + size;
      bench::registerCase(base + "/gridlux_serial", false, planeGridlux, kind, n, false);
      bench::registerCase(base + "/gridlux_parallel", true, planeGridlux, kind, n, true);
#ifdef GRIDLUX_BENCH_HAS_VTK
      bench::registerCase(base + "/vtkCutter_1thread", false, planePeer, kind, n, 0);
      bench::registerCase(base + "/vtkCutter", true, planePeer, kind, n, 1);
      bench::registerCase(base + "/vtkPlaneCutter", true, planePeer, kind, n, 2);
#endif
      bench::addRatio("plane " + label + " serial / vtkCutter 1 thread", base + "/gridlux_serial",
                      base + "/vtkCutter_1thread");
      bench::addRatio("plane " + label + " parallel / vtkCutter", base + "/gridlux_parallel",
                      base + "/vtkCutter");
      bench::addRatio("plane " + label + " parallel / vtkPlaneCutter", base + "/gridlux_parallel",
                      base + "/vtkPlaneCutter");
    }
  }
  return 0;
}();

}  // namespace
