// Line skin of the unit-cube meshes: Gridlux serial and parallel against the peer's geometry
// filter followed by its edge extraction, on one thread and on all, and serial against its
// data-set surface filter followed by the edge extraction.
//
// Every timed iteration is a full extraction with a new extractor, as the peer builds new
// filters. The edge count is checked against 12 N^2 (hexahedra) or 18 N^2 (tetrahedra) and, with
// the peer, against the line count of each of the peer's pipelines.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchMeshes.h"
#include "BenchRatios.h"
#include "Peer.h"
#include "gridlux/KiSkinExtractUnstructured.h"

namespace {

std::size_t expectedEdges(bench::Kind kind, std::size_t n) {
  return (kind == bench::Kind::Hex ? 12 : 18) * n * n;
}

std::size_t extractOnce(const bench::Case& c, bool parallel) {
  std::unique_ptr<KiSkinExtractUnstructured> extractor(
      KiSkinExtractUnstructured::getNewInstance(c.mesh(), parallel));
  return extractor->extractLineSkin().getTopology().getNumCells();
}

void lineSkinGridlux(benchmark::State& state, bench::Kind kind, std::size_t n, bool parallel) {
  const bench::Case& c = bench::getCase(kind, n);
  std::size_t edges = 0;
  for (auto _ : state) {
    edges = extractOnce(c, parallel);
    benchmark::DoNotOptimize(edges);
  }
  std::size_t expected = expectedEdges(kind, n);
#ifdef GRIDLUX_BENCH_HAS_VTK
  const std::size_t peerEdges = peer::lineSkin(peer::getGrid(c), true, true, true).lines;
  if (peerEdges != expected) {
    state.SkipWithError(
        ("the peer finds " + std::to_string(peerEdges) + " edges, not " + std::to_string(expected))
            .c_str());
  }
#endif
  if (edges != expected) {
    state.SkipWithError(
        ("edge count " + std::to_string(edges) + " instead of " + std::to_string(expected))
            .c_str());
  }
  state.counters["edges"] = static_cast<double>(edges);
  state.counters["cells/s"] = benchmark::Counter(
      static_cast<double>(c.numCells()) * state.iterations(), benchmark::Counter::kIsRate);
}

#ifdef GRIDLUX_BENCH_HAS_VTK
void lineSkinPeer(benchmark::State& state, bench::Kind kind, std::size_t n, bool geometryFilter,
                  bool parallel) {
  const bench::Case& c = bench::getCase(kind, n);
  peer::Grid& g = peer::getGrid(c);
  for (auto _ : state) {
    peer::Summary s = peer::lineSkin(g, geometryFilter, parallel);
    benchmark::DoNotOptimize(s);
  }
  const std::size_t edges = peer::lineSkin(g, geometryFilter, parallel, true).lines;
  if (edges != expectedEdges(kind, n)) {
    state.SkipWithError(("the peer finds " + std::to_string(edges) + " edges, not " +
                         std::to_string(expectedEdges(kind, n)))
                            .c_str());
  }
  state.counters["edges"] = static_cast<double>(edges);
  state.counters["cells/s"] = benchmark::Counter(
      static_cast<double>(c.numCells()) * state.iterations(), benchmark::Counter::kIsRate);
}
#endif

const int registered = [] {
  for (bench::Kind kind : {bench::Kind::Hex, bench::Kind::Tet}) {
    for (std::size_t n : {64, 128}) {
      const std::string base =
          std::string("lineskin/") + bench::kindName(kind) + "/" + std::to_string(n);
      const std::string label = std::string(bench::kindName(kind)) + " " + std::to_string(n);
      bench::registerCase(base + "/gridlux_serial", false, lineSkinGridlux, kind, n, false);
      bench::registerCase(base + "/gridlux_parallel", true, lineSkinGridlux, kind, n, true);
      // The peer on all threads keeps its earlier name; "_serial" is the same pipeline on one.
      const std::string peerParallel = base + "/vtkGeometryFilter+vtkExtractEdges";
      const std::string peerSerial = peerParallel + "_serial";
      const std::string surface = base + "/vtkDataSetSurfaceFilter+vtkExtractEdges";
#ifdef GRIDLUX_BENCH_HAS_VTK
      bench::registerCase(peerSerial, false, lineSkinPeer, kind, n, true, false);
      bench::registerCase(peerParallel, true, lineSkinPeer, kind, n, true, true);
      bench::registerCase(surface, false, lineSkinPeer, kind, n, false, false);
#endif
      bench::addRatio("line skin " + label + " serial / peer serial", base + "/gridlux_serial",
                      peerSerial);
      bench::addRatio("line skin " + label + " serial / vtkDataSetSurfaceFilter+vtkExtractEdges",
                      base + "/gridlux_serial", surface);
      bench::addRatio("line skin " + label + " parallel / peer parallel",
                      base + "/gridlux_parallel", peerParallel);
    }
  }
  return 0;
}();

}  // namespace
