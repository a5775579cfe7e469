// Outline of the unit-cube meshes: Gridlux serial and parallel against the peer's geometry filter
// (one thread and all; N = 64 only) or data-set surface filter (one thread), each followed by its
// feature edges; on the hexahedra also the serial outline of the same cube as a hexahedron-ijk
// mesh. Serial cases are compared with the peer on one thread, parallel ones on all threads.
//
// Every timed iteration is a full extraction with a new extractor, as the peer builds new
// filters. On hexahedra the outline must be 12 N segments of total length 12 (the box edges split
// at the mesh nodes); the peer's feature edges are checked likewise.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchMeshes.h"
#include "BenchRatios.h"
#include "BlockMesh.h"
#include "Peer.h"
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
  static std::map<std::size_t, std::unique_ptr<app::BlockMesh>> cubes;
  auto& cube = cubes[n];
  if (!cube) cube = std::make_unique<app::BlockMesh>(app::BlockMeshOptions::unitCube(n));
  std::size_t segments = 0;
  double length = 0;
  for (auto _ : state) {
    std::unique_ptr<KiOutlineExtractUnstructuredIjk> extractor(
        KiOutlineExtractUnstructuredIjk::getNewInstance(cube->hexahedronIjk));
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
void outlinePeer(benchmark::State& state, bench::Kind kind, std::size_t n, bool geometryFilter,
                 bool parallel) {
  const bench::Case& c = bench::getCase(kind, n);
  peer::Grid& g = peer::getGrid(c);
  for (auto _ : state) {
    peer::Summary s = peer::outline(g, geometryFilter, parallel);
    benchmark::DoNotOptimize(s);
  }
  const peer::Summary s = peer::outline(g, geometryFilter, parallel, true);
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
      // elements), so only the surface filter pipeline runs at that size. The geometry filter
      // pipeline on all threads keeps its earlier name; "_serial" is the same on one thread.
      const bool withGeometryFilter = n < 128;
      const std::string geometryParallel = base + "/vtkGeometryFilter+vtkFeatureEdges";
      const std::string geometrySerial = geometryParallel + "_serial";
      const std::string surface = base + "/vtkDataSetSurfaceFilter+vtkFeatureEdges";
#ifdef GRIDLUX_BENCH_HAS_VTK
      if (withGeometryFilter) {
        bench::registerCase(geometrySerial, false, outlinePeer, kind, n, true, false);
        bench::registerCase(geometryParallel, true, outlinePeer, kind, n, true, true);
      }
      bench::registerCase(surface, false, outlinePeer, kind, n, false, false);
#endif
      // (label, Gridlux case, peer case) at the same thread count.
      std::vector<std::array<std::string, 3>> pairs;
      if (withGeometryFilter) {
        pairs.push_back({" serial / vtkGeometryFilter+vtkFeatureEdges serial", "gridlux_serial",
                         geometrySerial});
        pairs.push_back({" parallel / vtkGeometryFilter+vtkFeatureEdges parallel",
                         "gridlux_parallel", geometryParallel});
        if (kind == bench::Kind::Hex) {
          pairs.push_back({" hexahedron-ijk serial / vtkGeometryFilter+vtkFeatureEdges serial",
                           "gridlux_hexahedron_ijk_serial", geometrySerial});
        }
      }
      pairs.push_back(
          {" serial / vtkDataSetSurfaceFilter+vtkFeatureEdges", "gridlux_serial", surface});
      if (kind == bench::Kind::Hex) {
        pairs.push_back({" hexahedron-ijk serial / vtkDataSetSurfaceFilter+vtkFeatureEdges",
                         "gridlux_hexahedron_ijk_serial", surface});
      }
      for (const auto& p : pairs) bench::addRatio(label + p[0], base + "/" + p[1], p[2]);
    }
  }
  return 0;
}();

}  // namespace
