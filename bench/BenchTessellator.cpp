// Geometric tessellator on a sphere of 6-node triangles (the octahedron refined 5 times, 8192
// cells) through the tessellated-surface extractor, at three maxErrors, against the peer's
// tessellator filter on the same cells. The two error measures differ (a sine here, a chord
// distance there: for a circle arc the chord error is about 2 sine^2), so the comparison is the
// time per output triangle.
//
// Gridlux keeps one extractor; every timed iteration is a full rebuild (setMaxError with the same
// value takes a new stamp).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchRatios.h"
#include "Peer.h"
#include "Tri6SphereMesh.h"
#include "gridlux/KiTessellatedSurfaceExtract.h"
#include "gridlux/KxEdgeErrorMetricGeometry.h"

namespace {

const app::Tri6SurfaceMesh& sphere() {
  static const std::unique_ptr<app::Tri6SurfaceMesh> mesh = app::makeTri6Sphere(5);
  return *mesh;
}

void tessellateGridlux(benchmark::State& state, double maxError) {
  KxEdgeErrorMetricGeometry metric(maxError);
  std::unique_ptr<KiTessellator> tessellator(KiTessellator::getNewTessellatorGeometry(&metric));
  std::unique_ptr<KiTessellatedSurfaceExtract> extractor(
      KiTessellatedSurfaceExtract::getNewInstance(sphere()));
  std::size_t triangles = 0;
  for (auto _ : state) {
    metric.setMaxError(maxError);
    triangles = extractor->extractTessellatedSurface(*tessellator).getTopology().getNumCells();
    benchmark::DoNotOptimize(triangles);
  }
  state.counters["items"] = static_cast<double>(triangles);
  state.counters["triangles/s"] = benchmark::Counter(
      static_cast<double>(triangles) * state.iterations(), benchmark::Counter::kIsRate);
}

#ifdef GRIDLUX_BENCH_HAS_VTK
void tessellatePeer(benchmark::State& state, double maxError) {
  peer::Grid& g = peer::getTri6Grid(sphere());
  const double chordError = 2 * maxError * maxError;
  for (auto _ : state) {
    peer::Summary s = peer::tessellate(g, chordError, 10);
    benchmark::DoNotOptimize(s);
  }
  const double triangles = static_cast<double>(peer::tessellate(g, chordError, 10, true).polygons);
  state.counters["items"] = triangles;
  state.counters["triangles/s"] =
      benchmark::Counter(triangles * state.iterations(), benchmark::Counter::kIsRate);
}
#endif

const int registered = [] {
  for (const double maxError : {0.1, 0.03, 0.01}) {
    const std::string base = "tessellate/sphere_tri6/" + std::to_string(maxError).substr(0, 4);
    bench::registerCase(base + "/gridlux_geometric", false, tessellateGridlux, maxError);
#ifdef GRIDLUX_BENCH_HAS_VTK
    bench::registerCase(base + "/vtkTessellatorFilter", false, tessellatePeer, maxError);
#endif
    bench::addRatioPerItem("tessellator sphere " + std::to_string(maxError).substr(0, 4),
                           base + "/gridlux_geometric", base + "/vtkTessellatorFilter");
  }
  return 0;
}();

}  // namespace
