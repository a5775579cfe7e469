// Logical slices of the unit cube as a regular grid and as a curvilinear grid, with a per-node
// field carried, against the peer's extraction of a one-layer volume of interest on its image
// data (regular) or structured grid (curvilinear) of the same points and field. Like the peer's,
// the application's points and field are arrays, read by rows (copies out of the arrays). Slices
// along I and J read the lattice with a stride, along K contiguously. Every iteration builds a new
// extractor and deletes it with its result; the `gridlux_kept` cases keep one extractor and
// alternate between the middle layer and the next, so every iteration rebuilds a result of the
// size it holds.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "BenchMemory.h"
#include "BenchRatios.h"
#include "BlockMesh.h"

#ifdef GRIDLUX_BENCH_HAS_VTK
#include "Peer.h"
#endif

namespace {

double field(std::size_t i, std::size_t j, std::size_t k) {
  return static_cast<double>(i) + 2.0 * static_cast<double>(j) + 3.0 * static_cast<double>(k);
}

// The cube in both forms and its per-node field, built once per size.
struct Cube {
  explicit Cube(std::size_t n)
      : cube(app::BlockMeshOptions::unitCube(n)),
        topology(n, n, n),
        points(lattice, n),
        curvilinear(points, topology),
        values("temperature", KiDataSet::PER_NODE, n + 1, n + 1) {
    app::fillLattice(n, lattice);
    for (std::size_t k = 0; k <= n; ++k)
      for (std::size_t j = 0; j <= n; ++j)
        for (std::size_t i = 0; i <= n; ++i) values.values.push_back(field(i, j, k));
    values.touch();
  }
  app::BlockMesh cube;
  const app::RegularMesh& regular = cube.regular;
  app::Geometry lattice;  // node (i, j, k) at latticeNode(n, i, j, k)
  stubs::TopologyIjk topology;
  app::CurvilinearGeometry points;
  app::CurvilinearMesh curvilinear;
  app::ScalarSetIjk values;
};

Cube& getCube(std::size_t n) {
  static std::map<std::size_t, std::unique_ptr<Cube>> cache;
  auto& slot = cache[n];
  if (!slot) slot = std::make_unique<Cube>(n);
  return *slot;
}

enum class Grid { Regular, Curvilinear };

const char* gridName(Grid grid) { return grid == Grid::Regular ? "regular" : "curvilinear"; }

const char* axisName(KiSliceAxis axis) {
  return axis == KiSliceAxis::I ? "I" : (axis == KiSliceAxis::J ? "J" : "K");
}

template <typename Extractor, typename Mesh>
double sliceWith(const Mesh& mesh, const app::ScalarSetIjk& values, KiSliceAxis axis,
                 std::size_t n) {
  std::unique_ptr<Extractor> slice(Extractor::getNewInstance(mesh));
  slice->extractLogicalSlice(axis, n / 2, false);
  const KeXDataSetIj<double>& onSlice = slice->extractScalarSet(values);
  return onSlice.get(n, n);
}

// One slice at the middle index with the field; returns the carried value at the far corner.
double sliceOnce(Grid grid, KiSliceAxis axis, std::size_t n) {
  Cube& cube = getCube(n);
  if (grid == Grid::Regular) {
    return sliceWith<KiLogicalSliceExtractRegular>(cube.regular, cube.values, axis, n);
  }
  return sliceWith<KiLogicalSliceExtractCurvilinear>(cube.curvilinear, cube.values, axis, n);
}

void sliceGridlux(benchmark::State& state, Grid grid, KiSliceAxis axis, std::size_t n) {
  getCube(n);  // built outside the timed loop
  for (auto _ : state) benchmark::DoNotOptimize(sliceOnce(grid, axis, n));
  const double corner = sliceOnce(grid, axis, n);
  const std::size_t m = n / 2;
  const double expected = axis == KiSliceAxis::I   ? field(m, n, n)
                          : axis == KiSliceAxis::J ? field(n, m, n)
                                                   : field(n, n, m);
  if (corner != expected) state.SkipWithError("wrong value at the slice's far corner");
  state.counters["nodes/s"] = benchmark::Counter(static_cast<double>((n + 1) * (n + 1)),
                                                 benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak MB"] =
      bench::peakHeapMegabytes([&] { benchmark::DoNotOptimize(sliceOnce(grid, axis, n)); });
}

template <typename Extractor, typename Mesh>
void keptSliceWith(benchmark::State& state, const Mesh& mesh, const app::ScalarSetIjk& values,
                   KiSliceAxis axis, std::size_t n) {
  std::unique_ptr<Extractor> slice(Extractor::getNewInstance(mesh));
  std::size_t layer = n / 2;
  double corner = 0.0;
  for (auto _ : state) {
    layer = layer == n / 2 ? n / 2 + 1 : n / 2;
    slice->extractLogicalSlice(axis, layer, false);
    corner = slice->extractScalarSet(values).get(n, n);
    benchmark::DoNotOptimize(corner);
  }
  const double expected = axis == KiSliceAxis::I   ? field(layer, n, n)
                          : axis == KiSliceAxis::J ? field(n, layer, n)
                                                   : field(n, n, layer);
  if (corner != expected) state.SkipWithError("wrong value at the slice's far corner");
}

void sliceGridluxKept(benchmark::State& state, Grid grid, KiSliceAxis axis, std::size_t n) {
  Cube& cube = getCube(n);
  if (grid == Grid::Regular) {
    keptSliceWith<KiLogicalSliceExtractRegular>(state, cube.regular, cube.values, axis, n);
  } else {
    keptSliceWith<KiLogicalSliceExtractCurvilinear>(state, cube.curvilinear, cube.values, axis, n);
  }
  state.counters["nodes/s"] = benchmark::Counter(static_cast<double>((n + 1) * (n + 1)),
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

#ifdef GRIDLUX_BENCH_HAS_VTK
void slicePeer(benchmark::State& state, Grid grid, KiSliceAxis axis, std::size_t n) {
  peer::prepareLogicalSliceCubes(n, field);
  const int a = static_cast<int>(axis);
  std::size_t points = 0;
  const auto run = [&] {
    points = grid == Grid::Regular ? peer::sliceImageData(n, field, a, n / 2)
                                   : peer::sliceStructuredGrid(n, field, a, n / 2);
  };
  for (auto _ : state) run();
  if (points != (n + 1) * (n + 1)) state.SkipWithError("the peer's slice has the wrong size");
  state.counters["nodes/s"] = benchmark::Counter(static_cast<double>((n + 1) * (n + 1)),
                                                 benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak MB"] = bench::peakHeapMegabytes(run);
}
#endif

const int registered = [] {
  for (Grid grid : {Grid::Regular, Grid::Curvilinear}) {
    for (std::size_t n : {64, 128}) {
      for (KiSliceAxis axis : {KiSliceAxis::I, KiSliceAxis::J, KiSliceAxis::K}) {
        const std::string base = std::string("logical_slice/") + gridName(grid) + "_" +
                                 axisName(axis) + "/" + std::to_string(n);
        bench::registerCase(base + "/gridlux", false, sliceGridlux, grid, axis, n);
        bench::registerCase(base + "/gridlux_kept", false, sliceGridluxKept, grid, axis, n);
#ifdef GRIDLUX_BENCH_HAS_VTK
        const std::string peerName = grid == Grid::Regular ? "vtkExtractVOI" : "vtkExtractGrid";
        bench::registerCase(base + "/" + peerName, false, slicePeer, grid, axis, n);
        bench::addRatio(std::string("logical slice ") + gridName(grid) + " " + axisName(axis) +
                            " " + std::to_string(n) + " / " + peerName,
                        base + "/gridlux", base + "/" + peerName);
        bench::addRatio(std::string("logical slice ") + gridName(grid) + " " + axisName(axis) +
                            " " + std::to_string(n) + " kept / " + peerName,
                        base + "/gridlux_kept", base + "/" + peerName);
#endif
      }
    }
  }
  return 0;
}();

}  // namespace
