// Isosurface of the bumpy-sphere field at level 0.3 on the unit-cube meshes: Gridlux serial and
// parallel against the peer's linear-grid contour filter (its fastest for the job) on one thread
// and on all, and its general contour filter (serial).
//
// Gridlux keeps one extractor per benchmark, as an application does, and every timed iteration
// is a full rebuild: the field takes a new stamp, so the signs, the crossing-cell search, the
// polygons, the edge factors and the coordinates are all computed again. Two untimed extractions
// come first, because an extractor's second one also stores what it read of the mesh's cells;
// the "first" cases make a new extractor per run (destroyed with the timing paused) and report
// the first run of the case in the process beside the median. The meshes are the hexahedra, the
// tetrahedra and the mixed mesh of hexahedra, pyramids, wedges and tetrahedra. The peer builds a
// new filter per iteration. After timing, the Gridlux result is checked against the peer's: on
// tetrahedra the node count equals the peer's merged point count and the areas agree to 1e-9
// relative; on hexahedra and the mixed mesh (whose cells the two libraries split into different
// polygons) the areas agree to 1e-3 relative.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchMemory.h"
#include "BenchMeshes.h"
#include "BenchRatios.h"
#include "BenchRuns.h"
#include "Peer.h"
#include "gridlux/KiIsosurfExtractUnstructured.h"
#include "gridlux/KxPolygonCellExtract.h"

namespace {

constexpr double kLevel = 0.3;

struct Result {
  std::size_t nodes = 0;
  std::size_t polygons = 0;
  double area = 0.0;
};

Result summarize(const KiSurfaceMeshUnstructured& surface) {
  Result r;
  const KiSurfaceTopologyExplicitI& cells = surface.getTopology();
  r.nodes = cells.getEndNodeId();
  r.polygons = cells.getNumCells();
  for (std::size_t c = 0; c < cells.getNumCells(); ++c)
    r.area += KxPolygonCellExtract::getArea(surface.getGeometry(), cells.getCell(c));
  return r;
}

// Empty when the results agree, else what differs.
std::string disagreement(bench::Kind kind, const Result& ours, const peer::Summary& theirs) {
  const double relative = std::fabs(ours.area - theirs.area) / theirs.area;
  char text[256];
  if (kind == bench::Kind::Tet && ours.nodes != theirs.points) {
    std::snprintf(text, sizeof text, "%zu nodes, the peer has %zu merged points", ours.nodes,
                  theirs.points);
    return text;
  }
  const double tolerance = kind == bench::Kind::Tet ? 1e-9 : 1e-3;
  if (!(relative <= tolerance)) {
    std::snprintf(text, sizeof text, "area %.12f, the peer's %.12f (relative %.3g)", ours.area,
                  theirs.area, relative);
    return text;
  }
  return std::string();
}

// Counters of a Gridlux case and the check of its result against the peer's.
void reportIso(benchmark::State& state, const bench::Case& c, bool parallel) {
  app::ScalarSet& field = *c.field;
  // A new extractor over two fields: its result and everything it keeps of the mesh.
  Result ours;
  state.counters["peak MB"] = bench::peakHeapMegabytes([&] {
    std::unique_ptr<KiIsosurfExtractUnstructured> other(
        KiIsosurfExtractUnstructured::getNewInstance(c.mesh(), parallel));
    other->extractIsosurf(kLevel, field);
    field.touch();
    ours = summarize(other->extractIsosurf(kLevel, field));
  });
  state.counters["polygons"] = static_cast<double>(ours.polygons);
  state.counters["nodes"] = static_cast<double>(ours.nodes);
  state.counters["cells/s"] = benchmark::Counter(
      static_cast<double>(c.numCells()) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
#ifdef GRIDLUX_BENCH_HAS_VTK
  const std::string problem =
      disagreement(c.kind, ours, peer::contourLinearGrid(peer::getGrid(c), kLevel, true, true));
  if (!problem.empty()) state.SkipWithError(("disagrees with the peer: " + problem).c_str());
#else
  (void)disagreement;
#endif
}

// A kept extractor after two untimed extractions; the field takes a new stamp every iteration.
void isoGridlux(benchmark::State& state, bench::Kind kind, std::size_t n, bool parallel) {
  const bench::Case& c = bench::getCase(kind, n);
  std::unique_ptr<KiIsosurfExtractUnstructured> extractor(
      KiIsosurfExtractUnstructured::getNewInstance(c.mesh(), parallel));
  app::ScalarSet& field = *c.field;
  for (int warm = 0; warm < 2; ++warm) {
    field.touch();
    extractor->extractIsosurf(kLevel, field);
  }
  for (auto _ : state) {
    field.touch();
    benchmark::DoNotOptimize(&extractor->extractIsosurf(kLevel, field));
  }
  reportIso(state, c, parallel);
}

// A new extractor per run: its first extraction.
void isoGridluxNew(benchmark::State& state, bench::Kind kind, std::size_t n, bool parallel) {
  const bench::Case& c = bench::getCase(kind, n);
  const std::string key =
      std::string("isosurf") + bench::kindName(kind) + std::to_string(n) + (parallel ? "p" : "s");
  bench::timeNewRuns(state, key, [&] {
    std::unique_ptr<KiIsosurfExtractUnstructured> extractor(
        KiIsosurfExtractUnstructured::getNewInstance(c.mesh(), parallel));
    benchmark::DoNotOptimize(&extractor->extractIsosurf(kLevel, *c.field));
    return extractor;
  });
  reportIso(state, c, parallel);
}

#ifdef GRIDLUX_BENCH_HAS_VTK
// filter: 0 the linear-grid filter on one thread, 1 on all threads, 2 the general filter.
peer::Summary runPeer(peer::Grid& g, int filter, bool summarize = false) {
  if (filter == 2) return peer::contourFilter(g, kLevel, summarize);
  return peer::contourLinearGrid(g, kLevel, filter == 1, summarize);
}

void isoPeer(benchmark::State& state, bench::Kind kind, std::size_t n, int filter) {
  const bench::Case& c = bench::getCase(kind, n);
  peer::Grid& g = peer::getGrid(c);
  for (auto _ : state) {
    peer::Summary s = runPeer(g, filter);
    benchmark::DoNotOptimize(s);
  }
  const peer::Summary s = runPeer(g, filter, true);
  state.counters["peak MB"] =
      bench::peakHeapMegabytes([&] { benchmark::DoNotOptimize(runPeer(g, filter)); });
  state.counters["polygons"] = static_cast<double>(s.polygons);
  state.counters["nodes"] = static_cast<double>(s.points);
  state.counters["cells/s"] = benchmark::Counter(
      static_cast<double>(c.numCells()) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}
#endif

const int registered = [] {
  for (bench::Kind kind : {bench::Kind::Hex, bench::Kind::Tet, bench::Kind::Mixed}) {
    for (std::size_t n : {64, 128}) {
      const std::string base =
          std::string("isosurf/") + bench::kindName(kind) + "/" + std::to_string(n);
      const std::string label =
          "isosurf " + std::string(bench::kindName(kind)) + " " + std::to_string(n);
      bench::registerCase(base + "/gridlux_serial", false, isoGridlux, kind, n, false);
      bench::registerCase(base + "/gridlux_parallel", true, isoGridlux, kind, n, true);
      bench::registerCase(base + "/gridlux_serial_first", false, isoGridluxNew, kind, n, false);
      bench::registerCase(base + "/gridlux_parallel_first", true, isoGridluxNew, kind, n, true);
#ifdef GRIDLUX_BENCH_HAS_VTK
      bench::registerCase(base + "/vtkContour3DLinearGrid_serial", false, isoPeer, kind, n, 0);
      bench::registerCase(base + "/vtkContour3DLinearGrid_parallel", true, isoPeer, kind, n, 1);
      bench::registerCase(base + "/vtkContourFilter", false, isoPeer, kind, n, 2);
#endif
      const std::vector<std::string> serialPeers = {base + "/vtkContour3DLinearGrid_serial",
                                                    base + "/vtkContourFilter"};
      bench::addRatioFastest(label + " serial / fastest serial", base + "/gridlux_serial",
                             serialPeers);
      bench::addRatio(label + " parallel / vtkContour3DLinearGrid parallel",
                      base + "/gridlux_parallel", base + "/vtkContour3DLinearGrid_parallel");
      bench::addRatioFastest(label + " serial first / fastest serial",
                             base + "/gridlux_serial_first", serialPeers);
      bench::addRatio(label + " parallel first / vtkContour3DLinearGrid parallel",
                      base + "/gridlux_parallel_first", base + "/vtkContour3DLinearGrid_parallel");
    }
  }
  return 0;
}();

}  // namespace
