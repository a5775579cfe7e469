// Cell extraction on the unit cube cut into hexahedra or tetrahedra: every other cell (ids 0, 2,
// 4, ...) shown shrunk by 0.8, chosen by list and by filter, serial and parallel, against the
// peer's pipeline of cell extraction, shrink and geometry filter on one thread and on all; then a
// change of factor alone on a kept extractor against the peer's shrink and geometry filter rerun on
// the cells it extracted once.
//
// A full-extraction iteration builds a new extractor (collection, tessellation, shrink) and
// deletes it with its result, as the peer builds new filters. A factor iteration moves the node
// copies of a kept result between 0.8 and 0.7. Each case checks a polygon per facet of every
// chosen cell (and
// the peer's count when the peer is built in) and reports the peak heap of one more run above the
// heap in use before it ("peak MB", BenchMemory.h).
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchMemory.h"
#include "BenchMeshes.h"
#include "BenchRatios.h"
#include "Peer.h"
#include "gridlux/KiCellExtractUnstructured.h"

namespace {

constexpr double kFactor = 0.8;

// The even ids of a mesh, built once per size.
const std::vector<std::size_t>& evenIds(std::size_t numCells) {
  static std::map<std::size_t, std::vector<std::size_t>> lists;
  std::vector<std::size_t>& ids = lists[numCells];
  if (ids.empty()) {
    for (std::size_t id = 0; id < numCells; id += 2) ids.push_back(id);
  }
  return ids;
}

const app::CellFilter& evenFilter() {
  static const app::CellFilter filter([](std::size_t id) { return id % 2 == 0; });
  return filter;
}

std::size_t extractOnce(const bench::Case& c, bool byList, bool parallel) {
  std::unique_ptr<KiCellExtractUnstructured> extractor(
      KiCellExtractUnstructured::getNewInstance(c.mesh(), parallel));
  const KiSurfaceMeshUnstructured& result =
      byList ? extractor->extractCells(evenIds(c.numCells()), kFactor)
             : extractor->extractCells(kFactor, &evenFilter());
  return result.getTopology().getNumCells();
}

void check(benchmark::State& state, std::size_t polygons, const bench::Case& c, bench::Kind kind) {
  std::size_t expected = (kind == bench::Kind::Hex ? 6 : 4) * evenIds(c.numCells()).size();
#ifdef GRIDLUX_BENCH_HAS_VTK
  expected = peer::extractShrinkGeometry(peer::getGrid(c), peer::getCellList(evenIds(c.numCells())),
                                         kFactor, true)
                 .polygons;
#endif
  if (polygons != expected) {
    state.SkipWithError(
        ("polygon count " + std::to_string(polygons) + ", expected " + std::to_string(expected))
            .c_str());
  }
  state.counters["polygons"] = static_cast<double>(polygons);
}

void cellsGridlux(benchmark::State& state, bench::Kind kind, std::size_t n, bool byList,
                  bool parallel) {
  const bench::Case& c = bench::getCase(kind, n);
  evenIds(c.numCells());
  std::size_t polygons = 0;
  for (auto _ : state) {
    polygons = extractOnce(c, byList, parallel);
    benchmark::DoNotOptimize(polygons);
  }
  check(state, polygons, c, kind);
  state.counters["peak MB"] =
      bench::peakHeapMegabytes([&] { benchmark::DoNotOptimize(extractOnce(c, byList, parallel)); });
}

void factorGridlux(benchmark::State& state, bench::Kind kind, std::size_t n) {
  const bench::Case& c = bench::getCase(kind, n);
  const std::vector<std::size_t>& ids = evenIds(c.numCells());
  std::unique_ptr<KiCellExtractUnstructured> extractor(
      KiCellExtractUnstructured::getNewInstance(c.mesh()));
  extractor->extractCells(ids, kFactor);
  double factor = kFactor;
  for (auto _ : state) {
    factor = factor == kFactor ? 0.7 : kFactor;
    benchmark::DoNotOptimize(&extractor->extractCells(ids, factor));
  }
  check(state, extractor->getExtract().getTopology().getNumCells(), c, kind);
  state.counters["peak MB"] = bench::peakHeapMegabytes([&] {
    factor = factor == kFactor ? 0.7 : kFactor;
    benchmark::DoNotOptimize(&extractor->extractCells(ids, factor));
  });
}

#ifdef GRIDLUX_BENCH_HAS_VTK

void pipelinePeer(benchmark::State& state, bench::Kind kind, std::size_t n, bool parallel) {
  const bench::Case& c = bench::getCase(kind, n);
  peer::Grid& g = peer::getGrid(c);
  peer::CellList& ids = peer::getCellList(evenIds(c.numCells()));
  for (auto _ : state) {
    benchmark::DoNotOptimize(peer::extractShrinkGeometry(g, ids, kFactor, false, parallel));
  }
  state.counters["polygons"] =
      static_cast<double>(peer::extractShrinkGeometry(g, ids, kFactor, true, parallel).polygons);
  state.counters["peak MB"] = bench::peakHeapMegabytes([&] {
    benchmark::DoNotOptimize(peer::extractShrinkGeometry(g, ids, kFactor, false, parallel));
  });
}

void extractOnlyPeer(benchmark::State& state, bench::Kind kind, std::size_t n) {
  const bench::Case& c = bench::getCase(kind, n);
  peer::Grid& g = peer::getGrid(c);
  peer::CellList& ids = peer::getCellList(evenIds(c.numCells()));
  for (auto _ : state) benchmark::DoNotOptimize(peer::extractCells(g, ids));
  state.counters["cells"] = static_cast<double>(peer::extractCells(g, ids, true).polygons);
}

void factorPeer(benchmark::State& state, bench::Kind kind, std::size_t n) {
  const bench::Case& c = bench::getCase(kind, n);
  peer::Grid& g = peer::getGrid(c);
  peer::CellList& ids = peer::getCellList(evenIds(c.numCells()));
  peer::shrinkGeometryOfExtracted(g, ids, kFactor);
  double factor = kFactor;
  for (auto _ : state) {
    factor = factor == kFactor ? 0.7 : kFactor;
    benchmark::DoNotOptimize(peer::shrinkGeometryOfExtracted(g, ids, factor));
  }
  state.counters["polygons"] =
      static_cast<double>(peer::shrinkGeometryOfExtracted(g, ids, kFactor, true).polygons);
  state.counters["peak MB"] = bench::peakHeapMegabytes(
      [&] { benchmark::DoNotOptimize(peer::shrinkGeometryOfExtracted(g, ids, 0.7)); });
}

#endif

const int registered = [] {
  for (std::size_t n : {64, 128}) {
    for (bench::Kind kind : {bench::Kind::Hex, bench::Kind::Tet}) {
      const std::string kindName = bench::kindName(kind);
      const std::string base = "cells/" + kindName + "/" + std::to_string(n);
      const std::string label = "cells " + kindName + " " + std::to_string(n);
      bench::registerCase(base + "/gridlux_list", false, cellsGridlux, kind, n, true, false);
      bench::registerCase(base + "/gridlux_filter", false, cellsGridlux, kind, n, false, false);
      bench::registerCase(base + "/gridlux_list_parallel", true, cellsGridlux, kind, n, true, true);
      bench::registerCase(base + "/gridlux_filter_parallel", true, cellsGridlux, kind, n, false,
                          true);
      bench::registerCase(base + "/gridlux_factor", false, factorGridlux, kind, n);
#ifdef GRIDLUX_BENCH_HAS_VTK
      bench::registerCase(base + "/vtk_extract_shrink_geometry_1thread", false, pipelinePeer, kind,
                          n, false);
      bench::registerCase(base + "/vtk_extract_shrink_geometry", true, pipelinePeer, kind, n, true);
      bench::registerCase(base + "/vtk_shrink_geometry_rerun", true, factorPeer, kind, n);
      bench::registerCase(base + "/vtkExtractCells", true, extractOnlyPeer, kind, n);
      bench::addRatio(label + " list / pipeline 1 thread", base + "/gridlux_list",
                      base + "/vtk_extract_shrink_geometry_1thread");
      bench::addRatio(label + " filter / pipeline 1 thread", base + "/gridlux_filter",
                      base + "/vtk_extract_shrink_geometry_1thread");
      bench::addRatio(label + " list parallel / pipeline", base + "/gridlux_list_parallel",
                      base + "/vtk_extract_shrink_geometry");
      bench::addRatio(label + " filter parallel / pipeline", base + "/gridlux_filter_parallel",
                      base + "/vtk_extract_shrink_geometry");
      bench::addRatio(label + " factor / rerun", base + "/gridlux_factor",
                      base + "/vtk_shrink_geometry_rerun");
#endif
    }
  }
  return 0;
}();

}  // namespace
