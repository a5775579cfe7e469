// Skin of the unit-cube meshes: Gridlux serial and parallel against the peer's geometry filter
// (its fastest skin filter) on one thread and on all, and its serial data-set surface filter.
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

#ifdef GRIDLUX_BENCH_HAS_VTK
// filter: 0 the geometry filter on one thread, 1 on all threads, 2 the data-set surface filter.
peer::Summary runPeer(peer::Grid& g, int filter, bool summarize = false) {
  if (filter == 2) return peer::skinSurfaceFilter(g, summarize);
  return peer::skinGeometryFilter(g, filter == 1, summarize);
}

void skinPeer(benchmark::State& state, bench::Kind kind, std::size_t n, int filter) {
  const bench::Case& c = bench::getCase(kind, n);
  peer::Grid& g = peer::getGrid(c);
  for (auto _ : state) {
    peer::Summary s = runPeer(g, filter);
    benchmark::DoNotOptimize(s);
  }
  const peer::Summary s = runPeer(g, filter, true);
  state.counters["polygons"] = static_cast<double>(s.polygons);
  state.counters["cells/s"] = benchmark::Counter(
      static_cast<double>(c.numCells()) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["peak MB"] =
      bench::peakHeapMegabytes([&] { benchmark::DoNotOptimize(runPeer(g, filter)); });
}
#endif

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
      const std::string label =
          "skin " + std::string(bench::kindName(kind)) + " " + std::to_string(n);
      bench::registerCase(base + "/gridlux_serial", false, skinGridlux, kind, n, false);
      bench::registerCase(base + "/gridlux_parallel", true, skinGridlux, kind, n, true);
#ifdef GRIDLUX_BENCH_HAS_VTK
      bench::registerCase(base + "/vtkGeometryFilter_serial", false, skinPeer, kind, n, 0);
      bench::registerCase(base + "/vtkGeometryFilter_parallel", true, skinPeer, kind, n, 1);
      bench::registerCase(base + "/vtkDataSetSurfaceFilter", false, skinPeer, kind, n, 2);
#endif
      bench::addRatio(label + " serial / vtkGeometryFilter serial", base + "/gridlux_serial",
                      base + "/vtkGeometryFilter_serial");
      bench::addRatio(label + " parallel / vtkGeometryFilter parallel", base + "/gridlux_parallel",
                      base + "/vtkGeometryFilter_parallel");
      bench::addRatio(label + " serial / vtkDataSetSurfaceFilter", base + "/gridlux_serial",
                      base + "/vtkDataSetSurfaceFilter");
    }
  }
  return 0;
}();

}  // namespace
