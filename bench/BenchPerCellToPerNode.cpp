// Per-cell to per-node conversion on the hexahedral unit cube: the bumpy-sphere field sampled at
// every cell centre, averaged to the nodes. Gridlux serial and parallel against the peer's
// cell-to-point filter on one thread and on all threads.
//
// Gridlux keeps one extractor, as an application does; the cell field takes a new stamp before
// every timed iteration, so every iteration converts again. The peer builds a new filter per
// iteration. Before timing, the sums of the node values of both are checked to agree to 1e-9
// relative.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchMeshes.h"
#include "BenchRatios.h"
#include "Peer.h"
#include "gridlux/KeXtractedDataSetI.h"
#include "gridlux/KiPerCellToPerNodeExtractUnstructured.h"

namespace {

// The bumpy-sphere field at every cell centre of a case, built once.
app::ScalarSet& cellField(const bench::Case& c) {
  static std::map<const bench::Case*, std::unique_ptr<app::ScalarSet>> cache;
  auto& slot = cache[&c];
  if (!slot) {
    slot = std::make_unique<app::ScalarSet>("g", KiDataSet::PER_CELL);
    const KiVolumeTopologyExplicitI& topology = c.mesh().getTopology();
    slot->values.reserve(topology.getNumCells());
    for (std::size_t i = 0; i < topology.getNumCells(); ++i)
      slot->values.push_back(app::bumpySphere(topology.getCell(i)->getCenter(c.geometry())));
    slot->touch();
  }
  return *slot;
}

double sumOf(const KiScalardSetI& set) {
  double sum = 0.0;
  for (double v : dynamic_cast<const KeXtractedScalarSetI<double>&>(set).getValues()) sum += v;
  return sum;
}

void perNodeGridlux(benchmark::State& state, std::size_t n, bool parallel) {
  const bench::Case& c = bench::getCase(bench::Kind::Hex, n);
  app::ScalarSet& field = cellField(c);
  std::unique_ptr<KiPerCellToPerNodeExtractUnstructured> extractor(
      KiPerCellToPerNodeExtractUnstructured::getNewInstance(c.mesh(), parallel));
  const KiScalardSetI* result = &extractor->extractScalarSet(field);
  for (auto _ : state) {
    field.touch();
    result = &extractor->extractScalarSet(field);
    benchmark::DoNotOptimize(result);
  }
  const double ours = sumOf(*result);
  state.counters["node sum"] = ours;
  state.counters["cells/s"] = benchmark::Counter(
      static_cast<double>(c.numCells()) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
#ifdef GRIDLUX_BENCH_HAS_VTK
  const double theirs = peer::cellToPoint(c, field.values, true, true);
  if (!(std::fabs(ours - theirs) <= 1e-9 * std::fabs(theirs))) {
    char text[160];
    std::snprintf(text, sizeof text, "node sum %.15g, the peer's %.15g", ours, theirs);
    state.SkipWithError(text);
  }
#endif
}

#ifdef GRIDLUX_BENCH_HAS_VTK
void perNodePeer(benchmark::State& state, std::size_t n, bool serial) {
  const bench::Case& c = bench::getCase(bench::Kind::Hex, n);
  const std::vector<double>& values = cellField(c).values;
  peer::cellToPoint(c, values, serial);  // builds the peer's grid outside the timing
  for (auto _ : state) benchmark::DoNotOptimize(peer::cellToPoint(c, values, serial));
  state.counters["node sum"] = peer::cellToPoint(c, values, serial, true);
  state.counters["cells/s"] = benchmark::Counter(
      static_cast<double>(c.numCells()) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}
#endif

const int registered = [] {
  for (std::size_t n : {64, 128}) {
    const std::string base = "percell2pernode/hex/" + std::to_string(n);
    const std::string label = "cell to node hex " + std::to_string(n);
    bench::registerCase(base + "/gridlux_serial", false, perNodeGridlux, n, false);
    bench::registerCase(base + "/gridlux_parallel", true, perNodeGridlux, n, true);
#ifdef GRIDLUX_BENCH_HAS_VTK
    bench::registerCase(base + "/vtkCellDataToPointData_serial", false, perNodePeer, n, true);
    bench::registerCase(base + "/vtkCellDataToPointData_threads", true, perNodePeer, n, false);
#endif
    bench::addRatio(label + " / peer serial", base + "/gridlux_serial",
                    base + "/vtkCellDataToPointData_serial");
    bench::addRatio(label + " / peer all threads", base + "/gridlux_serial",
                    base + "/vtkCellDataToPointData_threads");
    bench::addRatio(label + " parallel / peer all threads", base + "/gridlux_parallel",
                    base + "/vtkCellDataToPointData_threads");
  }
  return 0;
}();

}  // namespace
