// Size sweep: the isosurface of the bumpy-sphere field at 0.45 and the plane slice through the
// centre (normal (1,1,1)/sqrt(3), carrying the field) of the unit cube in N^3 hexahedra and
// 6 N^3 tetrahedra, N = 8, 12, ..., 128, serial and parallel, a new extractor per run (destroyed
// with the timing paused). Each case reports the time per cell of its median run ("ns/cell"), the
// first run of the case in the process and the median ("first ms", "median ms"); the driver
// prints the threads it kept busy. Gridlux alone. Cases run kind by kind and size by size, and
// only the mesh of the running size is kept, so that the sweep's memory is that of its largest
// mesh.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchMeshes.h"
#include "BenchRatios.h"
#include "BenchRuns.h"
#include "BenchSweep.h"
#include "gridlux/KiIsosurfExtractUnstructured.h"
#include "gridlux/KiPlaneSliceExtractUnstructured.h"

namespace {

constexpr double kLevel = 0.45;

// The mesh of a kind and size; the mesh of the previous size is freed first.
const bench::Case& sweepCase(bench::Kind kind, std::size_t n) {
  static std::unique_ptr<bench::Case> current;
  if (!current || current->kind != kind || current->n != n) {
    current.reset();
    current = bench::makeCase(kind, n);
  }
  return *current;
}

std::unique_ptr<KiIsosurfExtractUnstructured> isosurf(const bench::Case& c, bool parallel) {
  std::unique_ptr<KiIsosurfExtractUnstructured> extractor(
      KiIsosurfExtractUnstructured::getNewInstance(c.mesh(), parallel));
  benchmark::DoNotOptimize(&extractor->extractIsosurf(kLevel, *c.field));
  return extractor;
}

std::unique_ptr<KiPlaneSliceExtractUnstructured> plane(const bench::Case& c, bool parallel) {
  std::unique_ptr<KiPlaneSliceExtractUnstructured> extractor(
      KiPlaneSliceExtractUnstructured::getNewInstance(c.mesh(), parallel));
  extractor->extractPlaneSlice(bench::planeNormal(), bench::planeDistance());
  benchmark::DoNotOptimize(&extractor->extractScalarSet(*c.field));
  return extractor;
}

void sweep(benchmark::State& state, const std::string& name, bench::Kind kind, std::size_t n,
           bool slice, bool parallel) {
  const bench::Case& c = sweepCase(kind, n);
  if (slice) {
    bench::timeNewRuns(state, name, [&] { return plane(c, parallel); });
  } else {
    bench::timeNewRuns(state, name, [&] { return isosurf(c, parallel); });
  }
  const double cells = static_cast<double>(c.numCells());
  state.counters["cells"] = cells;
  state.counters["ns/cell"] = state.counters["median ms"] * 1e6 / cells;
}

}  // namespace

namespace bench {

void registerSweep() {
  for (Kind kind : {Kind::Hex, Kind::Tet}) {
    for (std::size_t n = 8; n <= 128; n += 4) {
      for (bool slice : {false, true}) {
        for (bool parallel : {false, true}) {
          const std::string name = std::string("sweep/") + (slice ? "plane/" : "isosurf/") +
                                   kindName(kind) + "/" + std::to_string(n) +
                                   (parallel ? "/gridlux_parallel" : "/gridlux_serial");
          registerCase(name, parallel, sweep, name, kind, n, slice, parallel);
        }
      }
    }
  }
}

}  // namespace bench
