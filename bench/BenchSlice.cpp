// Plane slices of the unit-cube meshes, against the peer (those of the regular grid are in
// BenchBlockMesh.cpp).
//
// Plane slice: the plane through the centre with normal (1,1,1)/sqrt(3), on hexahedra and
// tetrahedra, serial and parallel, against the peer's cutter with a plane (on one thread and on
// all) and its multi-threaded plane cutter. The plain cases make the extractor just before
// the loop, so its first extraction (which also stores what it read of the mesh's cells) is the
// first timed iteration, and every iteration after it is a full rebuild (the geometry takes a new
// stamp, so the node values are computed again). The "kept" cases keep one extractor after one
// untimed extraction and move the plane every iteration (the distance alternating with one 1e-3
// further), as an application that slices a mesh at every time step: node values, crossed
// cells and polygons are all computed again. The peer builds a new filter per iteration. The
// area must be 3 sqrt(3) / 4 to 1e-6 on both sides; polygon counts are not compared (the peer
// emits zero-area triangles at nodes).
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

namespace {

const KbVec3d kCentre(0.5, 0.5, 0.5);

using bench::area;
using bench::planeArea;
using bench::planeDistance;
using bench::planeNormal;

#ifdef GRIDLUX_BENCH_HAS_VTK

// The peer's cutter (on one thread or on all) or its plane cutter on the case's nodes and cells;
// the area of the slice when asked.
double cutter(const bench::Case& c, bool serial, bool summarize) {
  return peer::cutGrid(peer::getMeshGrid(c), kCentre, planeNormal(), !serial, summarize).area;
}

double planeCutter(const bench::Case& c, bool summarize) {
  return peer::planeCutGrid(peer::getMeshGrid(c), kCentre, planeNormal(), summarize).area;
}

#endif

// Counters of a Gridlux case and the area check on its result at the centre plane.
void reportSlice(benchmark::State& state, const bench::Case& c,
                 const KiSurfaceMeshUnstructured& result) {
  state.counters["polygons"] = static_cast<double>(result.getTopology().getNumCells());
  state.counters["cells/s"] = benchmark::Counter(
      static_cast<double>(c.numCells()) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
  if (!(std::fabs(area(result) - planeArea()) <= 1e-6))
    state.SkipWithError("the slice's area is not 3 sqrt(3) / 4");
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
  reportSlice(state, c, extractor->getExtract());
}

// A kept extractor after one untimed extraction; the plane moves every iteration.
void planeGridluxKept(benchmark::State& state, bench::Kind kind, std::size_t n, bool parallel) {
  const bench::Case& c = bench::getCase(kind, n);
  std::unique_ptr<KiPlaneSliceExtractUnstructured> extractor(
      KiPlaneSliceExtractUnstructured::getNewInstance(c.mesh(), parallel));
  const KbVec3d normal = planeNormal();
  const double distance = planeDistance();
  extractor->extractPlaneSlice(normal, distance);
  bool shifted = false;
  for (auto _ : state) {
    shifted = !shifted;
    benchmark::DoNotOptimize(
        &extractor->extractPlaneSlice(normal, shifted ? distance + 1e-3 : distance));
  }
  reportSlice(state, c, extractor->extractPlaneSlice(normal, distance));
}

#ifdef GRIDLUX_BENCH_HAS_VTK
void planePeer(benchmark::State& state, bench::Kind kind, std::size_t n, int which) {
  const bench::Case& c = bench::getCase(kind, n);
  peer::getMeshGrid(c);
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
      bench::registerCase(base + "/gridlux_kept_serial", false, planeGridluxKept, kind, n, false);
      bench::registerCase(base + "/gridlux_kept_parallel", true, planeGridluxKept, kind, n, true);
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
      bench::addRatio("plane " + label + " kept serial / vtkCutter 1 thread",
                      base + "/gridlux_kept_serial", base + "/vtkCutter_1thread");
      bench::addRatio("plane " + label + " kept parallel / vtkCutter",
                      base + "/gridlux_kept_parallel", base + "/vtkCutter");
      bench::addRatio("plane " + label + " kept parallel / vtkPlaneCutter",
                      base + "/gridlux_kept_parallel", base + "/vtkPlaneCutter");
    }
  }
  return 0;
}();

}  // namespace
