// Skin of the unit-cube meshes: Gridlux serial and parallel against the peer's filters.
//
// Every timed iteration is a full extraction: Gridlux builds a new extractor (so the face pass,
// the skin faces and the tessellation all run) and deletes it with its result, as the peer builds
// and deletes a new filter. After the timing each benchmark measures the peak heap of one more
// run above the heap in use before it ("peak MB", BenchMemory.h).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "BenchMemory.h"
#include "BenchMeshes.h"
#include "BenchRatios.h"
#include "Peer.h"
#include "gridlux/KiSkinExtractUnstructured.h"

namespace {

std::size_t expectedPolygons(bench::Kind kind, std::size_t n) {
  return (kind == bench::Kind::Hex ? 6 : 12) * n * n;
}

void skinPeer(benchmark::State& state, bench::Kind kind, std::size_t n, bool geometryFilter) {
  const bench::Case& c = bench::getCase(kind, n);
  peer::Grid& g = peer::getGrid(c);
  for (auto _ : state) {
    peer::Summary s = geometryFilter ? peer::skinGeometryFilter(g) : peer::skinSurfaceFilter(g);
    benchmark::DoNotOptimize(s);
  }
  const peer::Summary s =
      geometryFilter ? peer::skinGeometryFilter(g, true) : peer::skinSurfaceFilter(g, true);
  state.counters["polygons"] = static_cast<double>(s.polygons);
  state.counters["cells/s"] = benchmark::Counter(
      static_cast<double>(c.numCells()) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["peak MB"] = bench::peakHeapMegabytes([&] {
    benchmark::DoNotOptimize(geometryFilter ? peer::skinGeometryFilter(g)
                                            : peer::skinSurfaceFilter(g));
  });
}

std::size_t extractOnce(const bench::Case& c, bool parallel) {
  std::unique_ptr<KiSkinExtractUnstructured> extractor(
      KiSkinExtractUnstructured::getNewInstance(c.mesh(), parallel));
  return extractor->extractSkin().getTopology().getNumCells();
}

void skinGridlux(benchmark::State& state, bench::Kind kind, std::size_t n, bool parallel) {
  const bench::Case& c = bench::getCase(kind, n);
  std::size_t polygons = 0;
  for (auto _ : state) {
    polygons = extractOnce(c, parallel);
    benchmark::DoNotOptimize(polygons);
  }
  std::size_t expected = expectedPolygons(kind, n);
#ifdef GRIDLUX_BENCH_HAS_VTK
  expected = peer::skinSurfaceFilter(peer::getGrid(c), true).polygons;
#endif
  if (polygons != expected) {
    state.SkipWithError(("polygon count " + std::to_string(polygons) + " differs from the peer's " +
                         std::to_string(expected))
                            .c_str());
  }
  state.counters["polygons"] = static_cast<double>(polygons);
  state.counters["cells/s"] = benchmark::Counter(
      static_cast<double>(c.numCells()) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["peak MB"] =
      bench::peakHeapMegabytes([&] { benchmark::DoNotOptimize(extractOnce(c, parallel)); });
}

const int registered = [] {
  for (bench::Kind kind : {bench::Kind::Hex, bench::Kind::Tet}) {
    for (std::size_t n : {64, 128}) {
      const std::string base =
          std::string("skin/") + bench::kindName(kind) + "/" + std::to_string(n);
      const std::string label = std::string(bench::kindName(kind)) + " " + std::to_string(n);
      benchmark::RegisterBenchmark((base + "/gridlux_serial").c_str(), skinGridlux, kind, n, false)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
      benchmark::RegisterBenchmark((base + "/gridlux_parallel").c_str(), skinGridlux, kind, n, true)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
      benchmark::RegisterBenchmark((base + "/vtkGeometryFilter").c_str(), skinPeer, kind, n, true)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
      benchmark::RegisterBenchmark((base + "/vtkDataSetSurfaceFilter").c_str(), skinPeer, kind, n,
                                   false)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
      bench::addRatio("skin " + label + " parallel / vtkGeometryFilter", base + "/gridlux_parallel",
                      base + "/vtkGeometryFilter");
      bench::addRatio("skin " + label + " serial / vtkDataSetSurfaceFilter",
                      base + "/gridlux_serial", base + "/vtkDataSetSurfaceFilter");
    }
  }
  return 0;
}();

}  // namespace
