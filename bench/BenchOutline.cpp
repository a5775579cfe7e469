// Outline of the unit-cube meshes: Gridlux serial and parallel against the peer's geometry filter
// (all threads; N = 64 only) or data-set surface filter, each followed by its feature edges; on
// the hexahedra also the serial outline of the same cube as a hexahedron-ijk mesh.
//
// Every timed iteration is a full extraction with a new extractor, as the peer builds new
// filters. On hexahedra the outline must be 12 N segments of total length 12 (the box edges split
// at the mesh nodes); the peer's feature edges are checked likewise.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "BenchMeshes.h"
#include "BenchRatios.h"
#include "Peer.h"
#include "UnitCubeBlocks.h"
#include "gridlux/KiOutlineExtractUnstructured.h"
#include "gridlux/KiOutlineExtractUnstructuredIjk.h"

namespace {

double totalLength(const KiLineMeshUnstructured& m) {
  double sum = 0;
  const KiLineTopologyExplicitI& t = m.getTopology();
  for (std::size_t c = 0; c < t.getNumCells(); ++c) {
    const KiLineCell* cell = t.getCell(c);
    sum += (m.getGeometry().getCoord(cell->getNodeIndex(1)) -
            m.getGeometry().getCoord(cell->getNodeIndex(0)))
               .length();
  }
  return sum;
}

// Fails the case unless the outline is the cube's box split at the mesh nodes.
void checkBox(benchmark::State& state, std::size_t segments, double length, std::size_t n,
              const char* who) {
  if (segments != 12 * n || std::fabs(length - 12.0) > 1e-9) {
    state.SkipWithError((std::string(who) + ": " + std::to_string(segments) +
                         " segments of total length " + std::to_string(length) +
                         ", not 12 N of length 12")
                            .c_str());
  }
}

void outlineGridlux(benchmark::State& state, bench::Kind kind, std::size_t n, bool parallel) {
  const bench::Case& c = bench::getCase(kind, n);
  std::size_t segments = 0;
  double length = 0;
  for (auto _ : state) {
    std::unique_ptr<KiOutlineExtractUnstructured> extractor(
        KiOutlineExtractUnstructured::getNewInstance(c.mesh(), parallel));
    const KiLineMeshUnstructured& m = extractor->extractOutline();
    segments = m.getTopology().getNumCells();
    benchmark::DoNotOptimize(segments);
    state.PauseTiming();
    length = totalLength(m);
    state.ResumeTiming();
  }
  if (kind == bench::Kind::Hex) checkBox(state, segments, length, n, "gridlux");
  state.counters["segments"] = static_cast<double>(segments);
  state.counters["cells/s"] = benchmark::Counter(
      static_cast<double>(c.numCells()) * state.iterations(), benchmark::Counter::kIsRate);
}

void outlineHexahedronIjk(benchmark::State& state, std::size_t n) {
  static std::map<std::size_t, std::unique_ptr<app::HexahedronIjkCube>> cubes;
  auto& cube = cubes[n];
  if (!cube) cube = std::make_unique<app::HexahedronIjkCube>(n);
  std::size_t segments = 0;
  double length = 0;
  for (auto _ : state) {
    std::unique_ptr<KiOutlineExtractUnstructuredIjk> extractor(
        KiOutlineExtractUnstructuredIjk::getNewInstance(*cube));
    const KiLineMeshUnstructured& m = extractor->extractOutline();
    segments = m.getTopology().getNumCells();
    benchmark::DoNotOptimize(segments);
    state.PauseTiming();
    length = totalLength(m);
    state.ResumeTiming();
  }
  checkBox(state, segments, length, n, "gridlux hexahedron-ijk");
  state.counters["segments"] = static_cast<double>(segments);
  state.counters["cells/s"] = benchmark::Counter(
      static_cast<double>(n * n * n) * state.iterations(), benchmark::Counter::kIsRate);
}

#ifdef GRIDLUX_BENCH_HAS_VTK
void outlinePeer(benchmark::State& state, bench::Kind kind, std::size_t n, bool geometryFilter) {
  const bench::Case& c = bench::getCase(kind, n);
  peer::Grid& g = peer::getGrid(c);
  for (auto _ : state) {
    peer::Summary s = peer::outline(g, geometryFilter);
    benchmark::DoNotOptimize(s);
  }
  const peer::Summary s = peer::outline(g, geometryFilter, true);
  checkBox(state, s.lines, s.area, n, "peer");
  state.counters["segments"] = static_cast<double>(s.lines);
  state.counters["cells/s"] = benchmark::Counter(
      static_cast<double>(c.numCells()) * state.iterations(), benchmark::Counter::kIsRate);
}
#endif

const int registered = [] {
  for (bench::Kind kind : {bench::Kind::Hex, bench::Kind::Tet}) {
    for (std::size_t n : {64, 128}) {
      const std::string base =
          std::string("outline/") + bench::kindName(kind) + "/" + std::to_string(n);
      const std::string label =
          std::string("outline ") + bench::kindName(kind) + " " + std::to_string(n);
      bench::registerCase(base + "/gridlux_serial", false, outlineGridlux, kind, n, false);
      bench::registerCase(base + "/gridlux_parallel", true, outlineGridlux, kind, n, true);
      if (kind == bench::Kind::Hex) {
        bench::registerCase(base + "/gridlux_hexahedron_ijk_serial", false, outlineHexahedronIjk,
                            n);
      }
      // VTK 9.1's geometry filter ends the program at N = 128 (it asks for some 23 billion
      // elements), so only the surface filter pipeline runs at that size.
      const bool withGeometryFilter = n < 128;
#ifdef GRIDLUX_BENCH_HAS_VTK
      if (withGeometryFilter) {
        bench::registerCase(base + "/vtkGeometryFilter+vtkFeatureEdges", true, outlinePeer, kind, n,
                            true);
      }
      bench::registerCase(base + "/vtkDataSetSurfaceFilter+vtkFeatureEdges", false, outlinePeer,
                          kind, n, false);
#endif
      for (const char* peerName :
           {"vtkGeometryFilter+vtkFeatureEdges", "vtkDataSetSurfaceFilter+vtkFeatureEdges"}) {
        if (!withGeometryFilter && std::string(peerName) == "vtkGeometryFilter+vtkFeatureEdges") {
          continue;
        }
        const std::string peerCase = base + "/" + peerName;
        bench::addRatio(label + " serial / " + peerName, base + "/gridlux_serial", peerCase);
        bench::addRatio(label + " parallel / " + peerName, base + "/gridlux_parallel", peerCase);
        if (kind == bench::Kind::Hex) {
          bench::addRatio(label + " hexahedron-ijk serial / " + peerName,
                          base + "/gridlux_hexahedron_ijk_serial", peerCase);
        }
      }
    }
  }
  return 0;
}();

}  // namespace
