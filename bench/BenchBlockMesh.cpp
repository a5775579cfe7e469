// Isosurface and plane slice of the unit cube as a regular grid, against the peer on image data.
//
// Isosurface: the bumpy-sphere field at level 0.3 as a per-node (i, j, k) field, serial and
// parallel, against the peer's flying-edges filter on one thread and on all. Every timed Gridlux
// iteration is a full rebuild (the field takes a new stamp); the area equals that of the
// unstructured isosurface of the same hexahedra to 1e-12 relative and the peer's to 1e-3 (the
// peer splits the cells into other polygons).
//
// Plane slice: the plane through the centre with normal (1,1,1)/sqrt(3), serial and parallel,
// against the peer's cutter with a plane (on one thread and on all) and its plane cutter (all
// threads). Every timed Gridlux iteration is a full rebuild (the geometry takes a new stamp, so
// the node values are computed again); the peer builds a new filter per iteration. Both areas
// must be 3 sqrt(3) / 4 to 1e-6.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "BenchMeshes.h"
#include "BenchRatios.h"
#include "BlockMesh.h"
#include "Peer.h"
#include "gridlux/KiIsosurfExtractIjk.h"
#include "gridlux/KiIsosurfExtractUnstructured.h"
#include "gridlux/KiPlaneSliceExtractIjk.h"
#include "gridlux/KxPolygonCellExtract.h"

namespace {

constexpr double kLevel = 0.3;
const KbVec3d kCentre(0.5, 0.5, 0.5);

using bench::area;
using bench::planeArea;
using bench::planeDistance;
using bench::planeNormal;

// The regular grid of a size with its per-node (i, j, k) field, built once.
struct GridCase {
  std::size_t n;
  stubs::TopologyIjk topology;
  stubs::GeometryRegular geometry;
  app::RegularMesh mesh;
  std::unique_ptr<app::ScalarSetIjk> field;
  explicit GridCase(std::size_t size)
      : n(size), topology(size, size, size), mesh(geometry, topology) {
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

void cellRate(benchmark::State& state, std::size_t n) {
  state.counters["cells/s"] =
      benchmark::Counter(static_cast<double>(n * n * n) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

void isoGridlux(benchmark::State& state, std::size_t n, bool parallel) {
  GridCase& g = getGridCase(n);
  std::unique_ptr<KiIsosurfExtractIjk> extractor(
      KiIsosurfExtractIjk::getNewInstance(g.mesh, parallel));
  extractor->extractIsosurf(kLevel, *g.field);
  for (auto _ : state) {
    g.field->touch();
    benchmark::DoNotOptimize(&extractor->extractIsosurf(kLevel, *g.field));
  }
  const double ours = area(extractor->getExtract());
  state.counters["polygons"] =
      static_cast<double>(extractor->getExtract().getTopology().getNumCells());
  cellRate(state, n);
  // The unstructured isosurface of the same hexahedra gives the same surface.
  const bench::Case& c = bench::getCase(bench::Kind::Hex, n);
  std::unique_ptr<KiIsosurfExtractUnstructured> hex(
      KiIsosurfExtractUnstructured::getNewInstance(c.mesh(), false));
  const double reference = area(hex->extractIsosurf(kLevel, *c.field));
  if (!(std::fabs(ours - reference) <= 1e-12 * reference))
    state.SkipWithError("differs from the isosurface of the hexahedra");
#ifdef GRIDLUX_BENCH_HAS_VTK
  const double theirs =
      peer::flyingEdges(peer::getImage(n, g.field->values), kLevel, false, true).area;
  if (!(std::fabs(ours - theirs) <= 1e-3 * theirs)) {
    char text[128];
    std::snprintf(text, sizeof text, "area %.9f, the peer's %.9f", ours, theirs);
    state.SkipWithError(text);
  }
#endif
}

void planeGridlux(benchmark::State& state, std::size_t n, bool parallel) {
  GridCase& g = getGridCase(n);
  std::unique_ptr<KiPlaneSliceExtractIjk> extractor(
      KiPlaneSliceExtractIjk::getNewInstance(g.mesh, parallel));
  const KbVec3d normal = planeNormal();
  const double distance = planeDistance();
  extractor->extractPlaneSlice(normal, distance);
  for (auto _ : state) {
    g.geometry.touch();
    benchmark::DoNotOptimize(&extractor->extractPlaneSlice(normal, distance));
  }
  const KiSurfaceMeshUnstructured& result = extractor->getExtract();
  state.counters["polygons"] = static_cast<double>(result.getTopology().getNumCells());
  cellRate(state, n);
  if (!(std::fabs(area(result) - planeArea()) <= 1e-6))
    state.SkipWithError("the slice's area is not 3 sqrt(3) / 4");
}

#ifdef GRIDLUX_BENCH_HAS_VTK
void isoPeer(benchmark::State& state, std::size_t n, bool parallel) {
  peer::Image& image = peer::getImage(n, getGridCase(n).field->values);
  for (auto _ : state) benchmark::DoNotOptimize(peer::flyingEdges(image, kLevel, parallel));
  cellRate(state, n);
}

// which: 0 the cutter on one thread, 1 on all threads, 2 the plane cutter.
peer::Summary runPlanePeer(peer::Image& image, int which, bool summarize = false) {
  if (which == 2) return peer::planeCutImage(image, kCentre, planeNormal(), summarize);
  return peer::cutImage(image, kCentre, planeNormal(), which == 1, summarize);
}

void planePeer(benchmark::State& state, std::size_t n, int which) {
  peer::Image& image = peer::getImage(n, getGridCase(n).field->values);
  for (auto _ : state) benchmark::DoNotOptimize(runPlanePeer(image, which));
  cellRate(state, n);
  const double a = runPlanePeer(image, which, true).area;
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
    bench::registerCase(iso + "/gridlux_serial", false, isoGridlux, n, false);
    bench::registerCase(iso + "/gridlux_parallel", true, isoGridlux, n, true);
#ifdef GRIDLUX_BENCH_HAS_VTK
    bench::registerCase(iso + "/vtkFlyingEdges3D_1thread", false, isoPeer, n, false);
    bench::registerCase(iso + "/vtkFlyingEdges3D", true, isoPeer, n, true);
#endif
    bench::addRatio("isosurf regular " + size + " / hexahedra", iso + "/gridlux_serial",
                    "isosurf/hex/" + size + "/gridlux_serial");
    bench::addRatio("isosurf regular " + size + " / vtkFlyingEdges3D", iso + "/gridlux_serial",
                    iso + "/vtkFlyingEdges3D_1thread");
    bench::addRatio("isosurf regular " + size + " parallel / vtkFlyingEdges3D",
                    iso + "/gridlux_parallel", iso + "/vtkFlyingEdges3D");

    const std::string plane = "plane/regular/" + size;
    bench::registerCase(plane + "/gridlux_serial", false, planeGridlux, n, false);
    bench::registerCase(plane + "/gridlux_parallel", true, planeGridlux, n, true);
#ifdef GRIDLUX_BENCH_HAS_VTK
    bench::registerCase(plane + "/vtkCutter_1thread", false, planePeer, n, 0);
    bench::registerCase(plane + "/vtkCutter", true, planePeer, n, 1);
    bench::registerCase(plane + "/vtkPlaneCutter", true, planePeer, n, 2);
#endif
    bench::addRatio("plane regular " + size + " serial / vtkCutter 1 thread",
                    plane + "/gridlux_serial", plane + "/vtkCutter_1thread");
    bench::addRatio("plane regular " + size + " parallel / vtkCutter", plane + "/gridlux_parallel",
                    plane + "/vtkCutter");
    bench::addRatio("plane regular " + size + " parallel / vtkPlaneCutter",
                    plane + "/gridlux_parallel", plane + "/vtkPlaneCutter");
  }
  return 0;
}();

}  // namespace
