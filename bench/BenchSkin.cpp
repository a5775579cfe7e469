// Skin of the unit-cube meshes: Gridlux serial and parallel against the peer's filters.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "BenchMeshes.h"
#include "BenchRatios.h"
#include "Peer.h"

namespace {

void skinPeer(benchmark::State& state, bench::Kind kind, std::size_t n, bool geometryFilter) {
  const bench::Case& c = bench::getCase(kind, n);
  peer::Grid& g = peer::getGrid(c);
  for (auto _ : state) {
    peer::Summary s = geometryFilter ? peer::skinGeometryFilter(g) : peer::skinSurfaceFilter(g);
    benchmark::DoNotOptimize(s);
  }
  const peer::Summary s = geometryFilter ? peer::skinGeometryFilter(g, true) : peer::skinSurfaceFilter(g, true);
  state.counters["polygons"] = static_cast<double>(s.polygons);
  state.counters["cells/s"] = benchmark::Counter(static_cast<double>(c.numCells()) * state.iterations(), benchmark::Counter::kIsRate);
}

const int registered = [] {
  for (bench::Kind kind : {bench::Kind::Hex, bench::Kind::Tet}) {
    for (std::size_t n : {64, 128}) {
      const std::string base = std::string("skin/") + bench::kindName(kind) + "/" + std::to_string(n);
      benchmark::RegisterBenchmark((base + "/vtkGeometryFilter").c_str(), skinPeer, kind, n, true)
          ->Unit(benchmark::kMillisecond)->UseRealTime();
      benchmark::RegisterBenchmark((base + "/vtkDataSetSurfaceFilter").c_str(), skinPeer, kind, n, false)
          ->Unit(benchmark::kMillisecond)->UseRealTime();
    }
  }
  return 0;
}();

}  // namespace
