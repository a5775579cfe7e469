// Geometric tessellator on a sphere of 6-node triangles (the octahedron refined 5 times, 8192
// cells) through the tessellated-surface extractor, at three maxErrors, against the peer's
// tessellator filter on the same cells. The two error measures differ (a sine here, a chord
// distance there: for a circle arc the chord error is about 2 sine^2), so the comparison is the
// time per output triangle.
//
// Gridlux keeps one extractor; every timed iteration is a full rebuild (setMaxError with the same
// value takes a new stamp). "peak MB" is the heap peak of one run from scratch on each side.
//
// On the unit-cube meshes (hexahedra and tetrahedra) the geometric tessellator turns the skin into
// triangles: a new skin extractor with the tessellator per iteration, serial, against the peer's
// geometry filter followed by its tessellator filter on one thread, compared per triangle: 12 N^2
// (the faces are flat; Gridlux keeps the hexahedra's 6 N^2 quadrangles whole, counted as two
// triangles each, the peer splits them).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchMemory.h"
#include "BenchMeshes.h"
#include "BenchRatios.h"
#include "Peer.h"
#include "Tri6SphereMesh.h"
#include "gridlux/KiSkinExtractUnstructured.h"
#include "gridlux/KiTessellatedSurfaceExtract.h"
#include "gridlux/KxEdgeErrorMetricGeometry.h"

namespace {

const app::Tri6SurfaceMesh& sphere() {
  static const std::unique_ptr<app::Tri6SurfaceMesh> mesh = app::makeTri6Sphere(5);
  return *mesh;
}

std::size_t tessellateSphereOnce(double maxError) {
  KxEdgeErrorMetricGeometry metric(maxError);
  std::unique_ptr<KiTessellator> tessellator(KiTessellator::getNewTessellatorGeometry(&metric));
  std::unique_ptr<KiTessellatedSurfaceExtract> extractor(
      KiTessellatedSurfaceExtract::getNewInstance(sphere()));
  return extractor->extractTessellatedSurface(*tessellator).getTopology().getNumCells();
}

void tessellateGridlux(benchmark::State& state, double maxError) {
  std::size_t triangles = 0;
  {
    KxEdgeErrorMetricGeometry metric(maxError);
    std::unique_ptr<KiTessellator> tessellator(KiTessellator::getNewTessellatorGeometry(&metric));
    std::unique_ptr<KiTessellatedSurfaceExtract> extractor(
        KiTessellatedSurfaceExtract::getNewInstance(sphere()));
    for (auto _ : state) {
      metric.setMaxError(maxError);
      triangles = extractor->extractTessellatedSurface(*tessellator).getTopology().getNumCells();
      benchmark::DoNotOptimize(triangles);
    }
  }
  state.counters["items"] = static_cast<double>(triangles);
  state.counters["triangles/s"] = benchmark::Counter(
      static_cast<double>(triangles) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["peak MB"] =
      bench::peakHeapMegabytes([&] { benchmark::DoNotOptimize(tessellateSphereOnce(maxError)); });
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
  state.counters["peak MB"] = bench::peakHeapMegabytes(
      [&] { benchmark::DoNotOptimize(peer::tessellate(g, chordError, 10)); });
}
#endif

constexpr double kSkinMaxError = 0.01;

std::size_t tessellateSkinOnce(const bench::Case& c) {
  KxEdgeErrorMetricGeometry metric(kSkinMaxError);
  std::unique_ptr<KiTessellator> tessellator(KiTessellator::getNewTessellatorGeometry(&metric));
  std::unique_ptr<KiSkinExtractUnstructured> extractor(
      KiSkinExtractUnstructured::getNewInstance(c.mesh(), false, tessellator.get()));
  return extractor->extractSkin().getTopology().getNumCells();
}

void tessellateSkinGridlux(benchmark::State& state, bench::Kind kind, std::size_t n) {
  const bench::Case& c = bench::getCase(kind, n);
  std::size_t triangles = 0;
  for (auto _ : state) {
    triangles = tessellateSkinOnce(c);
    benchmark::DoNotOptimize(triangles);
  }
  // The tessellator keeps a flat quadrangle whole: the hexahedra's skin has 6 N^2 of them.
  const std::size_t polygons = triangles;
  if (kind == bench::Kind::Hex && polygons == 6 * n * n) triangles = 2 * polygons;
  if (triangles != 12 * n * n) state.SkipWithError("triangle count differs from 12 N^2");
  state.counters["polygons"] = static_cast<double>(polygons);
  state.counters["items"] = static_cast<double>(triangles);
  state.counters["triangles/s"] = benchmark::Counter(
      static_cast<double>(triangles) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["peak MB"] =
      bench::peakHeapMegabytes([&] { benchmark::DoNotOptimize(tessellateSkinOnce(c)); });
}

#ifdef GRIDLUX_BENCH_HAS_VTK
void tessellateSkinPeer(benchmark::State& state, bench::Kind kind, std::size_t n) {
  const bench::Case& c = bench::getCase(kind, n);
  peer::Grid& g = peer::getGrid(c);
  const double chordError = 2 * kSkinMaxError * kSkinMaxError;
  for (auto _ : state) {
    peer::Summary s = peer::tessellateSkin(g, chordError, 10);
    benchmark::DoNotOptimize(s);
  }
  const std::size_t triangles = peer::tessellateSkin(g, chordError, 10, true).polygons;
  if (triangles != 12 * n * n) state.SkipWithError("triangle count differs from 12 N^2");
  state.counters["items"] = static_cast<double>(triangles);
  state.counters["triangles/s"] = benchmark::Counter(
      static_cast<double>(triangles) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["peak MB"] = bench::peakHeapMegabytes(
      [&] { benchmark::DoNotOptimize(peer::tessellateSkin(g, chordError, 10)); });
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
  for (bench::Kind kind : {bench::Kind::Hex, bench::Kind::Tet}) {
    for (std::size_t n : {64, 128}) {
      const std::string base =
          std::string("tessellate/") + bench::kindName(kind) + "/" + std::to_string(n);
      bench::registerCase(base + "/gridlux_geometric", false, tessellateSkinGridlux, kind, n);
#ifdef GRIDLUX_BENCH_HAS_VTK
      bench::registerCase(base + "/vtkGeometryFilter+vtkTessellatorFilter", false,
                          tessellateSkinPeer, kind, n);
#endif
      bench::addRatioPerItem(
          "tessellator skin " + std::string(bench::kindName(kind)) + " " + std::to_string(n),
          base + "/gridlux_geometric", base + "/vtkGeometryFilter+vtkTessellatorFilter");
    }
  }
  return 0;
}();

}  // namespace
