// Plane and sphere slices of the unit-cube meshes carrying the per-node field, against the peer
// (those of the regular grid are in BenchBlockMesh.cpp).
//
// Plane slice: the plane through the centre with normal (1,1,1)/sqrt(3), on hexahedra,
// tetrahedra and the mixed mesh, serial and parallel. The plain cases make a new extractor per
// run (the slice and the carried field; the extractor is destroyed with the timing paused) and
// report the first run of the case in the process beside the median. The "kept" cases keep one
// extractor after two untimed extractions (the second stores what it read of the cells) and move
// the plane every iteration (the distance
// alternating with one 1e-3 further), as an application that slices a mesh at every time step:
// node values, crossed cells, polygons and the field are all computed again. The peer builds a
// new filter per iteration: its cutter with a plane (which hands a grid of linear cells to its
// linear-grid plane cutter), that linear-grid plane cutter with its points merged (a connected
// mesh like ours), each on one thread and on all, and its plane cutter (all threads); the ratios
// take the fastest of the first two at the same thread count. The area must be 3 sqrt(3) / 4 to
// 1e-6 on both sides; polygon counts are not compared (the peer emits zero-area triangles at
// nodes).
//
// Sphere slice: the sphere of radius 0.3 about the centre, a new extractor per run with the field,
// against the peer's cutter with a sphere function on one thread and on all. The areas agree to
// 1e-3 relative (the peer's sphere function is the squared distance, so its cut points differ
// slightly) and lie within 1% of 4 pi 0.3^2.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchMeshes.h"
#include "BenchRatios.h"
#include "BenchRuns.h"
#include "Peer.h"
#include "gridlux/KiPlaneSliceExtractUnstructured.h"
#include "gridlux/KiSphereSliceExtractUnstructured.h"

namespace {

const KbVec3d kCentre(0.5, 0.5, 0.5);
constexpr double kRadius = 0.3;
const double kSphereArea = 4.0 * 3.14159265358979323846 * kRadius * kRadius;

using bench::area;
using bench::planeArea;
using bench::planeDistance;
using bench::planeNormal;

// Counters of a Gridlux case and the check of its area.
void reportSlice(benchmark::State& state, const bench::Case& c,
                 const KiSurfaceMeshUnstructured& result, double expected, double tolerance) {
  state.counters["polygons"] = static_cast<double>(result.getTopology().getNumCells());
  state.counters["cells/s"] = benchmark::Counter(
      static_cast<double>(c.numCells()) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
  const double a = area(result);
  if (!(std::fabs(a - expected) <= tolerance)) {
    char text[128];
    std::snprintf(text, sizeof text, "the slice's area %.9f is not %.9f", a, expected);
    state.SkipWithError(text);
  }
}

std::string key(const char* job, const bench::Case& c, bool parallel) {
  return std::string(job) + bench::kindName(c.kind) + std::to_string(c.n) + (parallel ? "p" : "s");
}

// A new extractor per run: the plane slice and the carried field.
void planeGridlux(benchmark::State& state, bench::Kind kind, std::size_t n, bool parallel) {
  const bench::Case& c = bench::getCase(kind, n);
  auto slice = [&] {
    std::unique_ptr<KiPlaneSliceExtractUnstructured> extractor(
        KiPlaneSliceExtractUnstructured::getNewInstance(c.mesh(), parallel));
    extractor->extractPlaneSlice(planeNormal(), planeDistance());
    benchmark::DoNotOptimize(&extractor->extractScalarSet(*c.field));
    return extractor;
  };
  bench::timeNewRuns(state, key("plane", c, parallel), slice);
  reportSlice(state, c, slice()->getExtract(), planeArea(), 1e-6);
}

// A kept extractor after two untimed extractions; the plane moves every iteration.
void planeGridluxKept(benchmark::State& state, bench::Kind kind, std::size_t n, bool parallel) {
  const bench::Case& c = bench::getCase(kind, n);
  std::unique_ptr<KiPlaneSliceExtractUnstructured> extractor(
      KiPlaneSliceExtractUnstructured::getNewInstance(c.mesh(), parallel));
  const KbVec3d normal = planeNormal();
  const double distance = planeDistance();
  extractor->extractPlaneSlice(normal, distance + 1e-3);
  extractor->extractPlaneSlice(normal, distance);
  bool shifted = false;
  for (auto _ : state) {
    shifted = !shifted;
    extractor->extractPlaneSlice(normal, shifted ? distance + 1e-3 : distance);
    benchmark::DoNotOptimize(&extractor->extractScalarSet(*c.field));
  }
  reportSlice(state, c, extractor->extractPlaneSlice(normal, distance), planeArea(), 1e-6);
}

// A new extractor per run: the sphere slice and the carried field.
void sphereGridlux(benchmark::State& state, bench::Kind kind, std::size_t n, bool parallel) {
  const bench::Case& c = bench::getCase(kind, n);
  auto slice = [&] {
    std::unique_ptr<KiSphereSliceExtractUnstructured> extractor(
        KiSphereSliceExtractUnstructured::getNewInstance(c.mesh(), parallel));
    extractor->extractSphereSlice(kCentre, kRadius);
    benchmark::DoNotOptimize(&extractor->extractScalarSet(*c.field));
    return extractor;
  };
  bench::timeNewRuns(state, key("sphere", c, parallel), slice);
  const std::unique_ptr<KiSphereSliceExtractUnstructured> last = slice();
  reportSlice(state, c, last->getExtract(), kSphereArea, 0.01 * kSphereArea);
#ifdef GRIDLUX_BENCH_HAS_VTK
  const double theirs = peer::sphereCutGrid(peer::getGrid(c), kCentre, kRadius, true, true).area;
  if (!(std::fabs(area(last->getExtract()) - theirs) <= 1e-3 * theirs))
    state.SkipWithError("the sphere slice's area differs from the peer's");
#endif
}

#ifdef GRIDLUX_BENCH_HAS_VTK

// slicer as peer::PlaneSlicer; the area is checked after the timed loop.
void planePeer(benchmark::State& state, bench::Kind kind, std::size_t n, peer::PlaneSlicer slicer,
               bool parallel) {
  const bench::Case& c = bench::getCase(kind, n);
  peer::Grid& g = peer::getGrid(c);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        peer::planeSliceGrid(g, slicer, kCentre, planeNormal(), parallel).polygons);
  }
  const double a = peer::planeSliceGrid(g, slicer, kCentre, planeNormal(), parallel, true).area;
  if (!(std::fabs(a - planeArea()) <= 1e-6)) {
    char text[128];
    std::snprintf(text, sizeof text, "the peer's area %.9f differs", a);
    state.SkipWithError(text);
  }
}

void spherePeer(benchmark::State& state, bench::Kind kind, std::size_t n, bool parallel) {
  const bench::Case& c = bench::getCase(kind, n);
  peer::Grid& g = peer::getGrid(c);
  for (auto _ : state)
    benchmark::DoNotOptimize(peer::sphereCutGrid(g, kCentre, kRadius, parallel).polygons);
  const double a = peer::sphereCutGrid(g, kCentre, kRadius, parallel, true).area;
  if (!(std::fabs(a - kSphereArea) <= 0.01 * kSphereArea))
    state.SkipWithError("the peer's sphere slice has the wrong area");
}

void registerPlanePeers(const std::string& base, bench::Kind kind, std::size_t n) {
  using S = peer::PlaneSlicer;
  bench::registerCase(base + "/vtkCutter_1thread", false, planePeer, kind, n, S::Cutter, false);
  bench::registerCase(base + "/vtkCutter", true, planePeer, kind, n, S::Cutter, true);
  bench::registerCase(base + "/vtk3DLinearGridPlaneCutter_1thread", false, planePeer, kind, n,
                      S::LinearGridCutter, false);
  bench::registerCase(base + "/vtk3DLinearGridPlaneCutter", true, planePeer, kind, n,
                      S::LinearGridCutter, true);
  bench::registerCase(base + "/vtkPlaneCutter", true, planePeer, kind, n, S::PlaneCutter, true);
}

#endif

void registerPlane(bench::Kind kind, std::size_t n) {
  const std::string base = std::string("plane/") + bench::kindName(kind) + "/" + std::to_string(n);
  const std::string label = "plane " + std::string(bench::kindName(kind)) + " " + std::to_string(n);
  bench::registerCase(base + "/gridlux_serial", false, planeGridlux, kind, n, false);
  bench::registerCase(base + "/gridlux_parallel", true, planeGridlux, kind, n, true);
  bench::registerCase(base + "/gridlux_kept_serial", false, planeGridluxKept, kind, n, false);
  bench::registerCase(base + "/gridlux_kept_parallel", true, planeGridluxKept, kind, n, true);
#ifdef GRIDLUX_BENCH_HAS_VTK
  registerPlanePeers(base, kind, n);
#endif
  const std::vector<std::string> serialPeers = {base + "/vtkCutter_1thread",
                                                base + "/vtk3DLinearGridPlaneCutter_1thread"};
  const std::vector<std::string> parallelPeers = {base + "/vtkCutter",
                                                  base + "/vtk3DLinearGridPlaneCutter"};
  bench::addRatioFastest(label + " serial / fastest 1 thread", base + "/gridlux_serial",
                         serialPeers);
  bench::addRatioFastest(label + " parallel / fastest", base + "/gridlux_parallel", parallelPeers);
  bench::addRatioFastest(label + " kept serial / fastest 1 thread", base + "/gridlux_kept_serial",
                         serialPeers);
  bench::addRatioFastest(label + " kept parallel / fastest", base + "/gridlux_kept_parallel",
                         parallelPeers);
  bench::addRatio(label + " parallel / vtkPlaneCutter", base + "/gridlux_parallel",
                  base + "/vtkPlaneCutter");
}

void registerSphere(bench::Kind kind, std::size_t n) {
  const std::string base = std::string("sphere/") + bench::kindName(kind) + "/" + std::to_string(n);
  const std::string label =
      "sphere " + std::string(bench::kindName(kind)) + " " + std::to_string(n);
  bench::registerCase(base + "/gridlux_serial", false, sphereGridlux, kind, n, false);
  bench::registerCase(base + "/gridlux_parallel", true, sphereGridlux, kind, n, true);
#ifdef GRIDLUX_BENCH_HAS_VTK
  bench::registerCase(base + "/vtkCutter_1thread", false, spherePeer, kind, n, false);
  bench::registerCase(base + "/vtkCutter", true, spherePeer, kind, n, true);
#endif
  bench::addRatio(label + " serial / vtkCutter 1 thread", base + "/gridlux_serial",
                  base + "/vtkCutter_1thread");
  bench::addRatio(label + " parallel / vtkCutter", base + "/gridlux_parallel", base + "/vtkCutter");
}

const int registered = [] {
  for (std::size_t n : {64, 128}) {
    for (bench::Kind kind : {bench::Kind::Hex, bench::Kind::Tet, bench::Kind::Mixed})
      registerPlane(kind, n);
  }
  for (std::size_t n : {64, 128}) {
    for (bench::Kind kind : {bench::Kind::Hex, bench::Kind::Tet, bench::Kind::Mixed})
      registerSphere(kind, n);
  }
  return 0;
}();

}  // namespace
