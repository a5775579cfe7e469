// Plane slices of the unit-cube meshes, against the peer (those of the regular grid are in
// BenchBlockMesh.cpp).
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
#include "gridlux/KiPlaneSliceExtractUnstructured.h"
#include "gridlux/KxPolygonCellExtract.h"

#ifdef GRIDLUX_BENCH_HAS_VTK
#include <vtkCellArray.h>
#include <vtkCellType.h>
#include <vtkCompositeDataIterator.h>
#include <vtkCompositeDataSet.h>
#include <vtkCutter.h>
#include <vtkDoubleArray.h>
#include <vtkIdTypeArray.h>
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
