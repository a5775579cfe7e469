// Logical slices of the unit cube as a curvilinear grid, with a per-node field carried, against
// the peer's grid extraction of a one-layer volume of interest on a structured grid of the same
// points and field. An I slice reads the lattice with a stride, a K slice contiguously. Every
// iteration builds a new extractor and deletes it with its result.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "BenchMemory.h"
#include "BenchRatios.h"
#include "UnitCubeBlocks.h"
#include "UnitCubeGrid.h"

#ifdef GRIDLUX_BENCH_HAS_VTK
#include <vtkDoubleArray.h>
#include <vtkExtractGrid.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkSmartPointer.h>
#include <vtkStructuredGrid.h>
#endif

namespace {

double field(std::size_t i, std::size_t j, std::size_t k) {
  return static_cast<double>(i) + 2.0 * static_cast<double>(j) + 3.0 * static_cast<double>(k);
}

// The cube and its per-node field, built once per size.
struct Cube {
  explicit Cube(std::size_t n) : mesh(n), values("temperature", KiDataSet::PER_NODE, n + 1, n + 1) {
    for (std::size_t k = 0; k <= n; ++k)
      for (std::size_t j = 0; j <= n; ++j)
        for (std::size_t i = 0; i <= n; ++i) values.values.push_back(field(i, j, k));
    values.touch();
  }
  app::CurvilinearCube mesh;
  app::ScalarSetIjk values;
};

Cube& getCube(std::size_t n) {
  static std::map<std::size_t, std::unique_ptr<Cube>> cache;
  auto& slot = cache[n];
  if (!slot) slot = std::make_unique<Cube>(n);
  return *slot;
}

// One slice at the middle index with the field; returns the sum of the carried values.
double sliceOnce(KiSliceAxis axis, std::size_t n) {
  Cube& cube = getCube(n);
  std::unique_ptr<KiLogicalSliceExtractCurvilinear> slice(
      KiLogicalSliceExtractCurvilinear::getNewInstance(cube.mesh));
  slice->extractLogicalSlice(axis, n / 2, false);
  const KeXDataSetIj<double>& onSlice = slice->extractScalarSet(cube.values);
  return onSlice.get(n, n);
}

void sliceGridlux(benchmark::State& state, KiSliceAxis axis, std::size_t n) {
  getCube(n);  // built outside the timed loop
  for (auto _ : state) benchmark::DoNotOptimize(sliceOnce(axis, n));
  const double corner = sliceOnce(axis, n);
  const std::size_t m = n / 2;
  const double expected = axis == KiSliceAxis::I ? field(m, n, n) : field(n, n, m);
  if (corner != expected) state.SkipWithError("wrong value at the slice's far corner");
  state.counters["nodes/s"] = benchmark::Counter(static_cast<double>((n + 1) * (n + 1)),
                                                 benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak MB"] =
      bench::peakHeapMegabytes([&] { benchmark::DoNotOptimize(sliceOnce(axis, n)); });
}

#ifdef GRIDLUX_BENCH_HAS_VTK
vtkSmartPointer<vtkStructuredGrid> peerGrid(std::size_t n) {
  static std::map<std::size_t, vtkSmartPointer<vtkStructuredGrid>> cache;
  auto& grid = cache[n];
  if (grid) return grid;
  const int p = static_cast<int>(n) + 1;
  grid = vtkSmartPointer<vtkStructuredGrid>::New();
  grid->SetDimensions(p, p, p);
  vtkNew<vtkPoints> points;
  points->SetDataTypeToDouble();
  points->Allocate(static_cast<vtkIdType>(p) * p * p);
  vtkNew<vtkDoubleArray> values;
  values->SetName("temperature");
  values->Allocate(static_cast<vtkIdType>(p) * p * p);
  const double h = 1.0 / static_cast<double>(n);
  for (std::size_t k = 0; k <= n; ++k)
    for (std::size_t j = 0; j <= n; ++j)
      for (std::size_t i = 0; i <= n; ++i) {
        points->InsertNextPoint(static_cast<double>(i) * h, static_cast<double>(j) * h,
                                static_cast<double>(k) * h);
        values->InsertNextValue(field(i, j, k));
      }
  grid->SetPoints(points);
  grid->GetPointData()->AddArray(values);
  return grid;
}

void slicePeer(benchmark::State& state, KiSliceAxis axis, std::size_t n) {
  const vtkSmartPointer<vtkStructuredGrid> grid = peerGrid(n);
  const int m = static_cast<int>(n / 2), e = static_cast<int>(n);
  vtkIdType points = 0;
  const auto run = [&] {
    vtkNew<vtkExtractGrid> f;
    f->SetInputData(grid);
    if (axis == KiSliceAxis::I) {
      f->SetVOI(m, m, 0, e, 0, e);
    } else {
      f->SetVOI(0, e, 0, e, m, m);
    }
    f->Update();
    points = f->GetOutput()->GetNumberOfPoints();
  };
  for (auto _ : state) run();
  if (points != static_cast<vtkIdType>((n + 1) * (n + 1)))
    state.SkipWithError("the peer's slice has the wrong size");
  state.counters["nodes/s"] = benchmark::Counter(static_cast<double>((n + 1) * (n + 1)),
                                                 benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak MB"] = bench::peakHeapMegabytes(run);
}
#endif

const int registered = [] {
  for (std::size_t n : {64, 128}) {
    for (KiSliceAxis axis : {KiSliceAxis::I, KiSliceAxis::K}) {
      const std::string base = std::string("logical_slice/curvilinear_") +
                               (axis == KiSliceAxis::I ? "I" : "K") + "/" + std::to_string(n);
      bench::registerCase(base + "/gridlux", false, sliceGridlux, axis, n);
#ifdef GRIDLUX_BENCH_HAS_VTK
      bench::registerCase(base + "/vtkExtractGrid", false, slicePeer, axis, n);
      bench::addRatio(std::string("logical slice ") + (axis == KiSliceAxis::I ? "I " : "K ") +
                          std::to_string(n) + " / vtkExtractGrid",
                      base + "/gridlux", base + "/vtkExtractGrid");
#endif
    }
  }
  return 0;
}();

}  // namespace
