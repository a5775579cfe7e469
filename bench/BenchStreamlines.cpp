// Streamlines through a swirl on the unit-cube meshes, against the peer's stream tracer.
//
// Field v = (-(y - 0.5), x - 0.5, 0.2) per node; 100 seeds evenly on (0.55, 0.5, 0.05) to
// (0.95, 0.5, 0.05); length limit 10; step factor 0.5, so that each step is half a cell edge like
// the peer's fixed fourth-order Runge-Kutta step of 0.5 cell length. Every timed Gridlux iteration
// recomputes all lines (the vector set takes a new stamp) while the cell octree stays, as the
// peer keeps its cached cell locator between updates; "cold" cases create a new extractor (a new
// tracer) per iteration, so the octree is built inside the loop, as a first run pays it. The
// peer's tracer finds cells through the grid's point locator and cell links, which the grid keeps
// once built: its cold iterations therefore trace a new grid on the same points, cells and field
// (made with the timing paused), so that every run builds both, and frees them, as the first does.
// Both run on one thread. The lines leave the cube through its top; the exact total length is
// 156.49 (each line is a helix of known pitch), which both sides must reach to 1%. The cold cases'
// peak memory is that of each side's first run in a process of its own (registerColdCase).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchMeshes.h"
#include "BenchRatios.h"
#include "Peer.h"
#ifdef GRIDLUX_BENCH_HAS_VTK
#include "PeerVtk.h"
#endif
#include "gridlux/KeStreamlineMesh.h"
#include "gridlux/KiStreamlineExtractUnstructured.h"

#ifdef GRIDLUX_BENCH_HAS_VTK
#include <vtkCellArray.h>
#include <vtkDoubleArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSMPTools.h>
#include <vtkSmartPointer.h>
#include <vtkStreamTracer.h>
#include <vtkUnstructuredGrid.h>
#endif

namespace {

constexpr double kExactLength = 156.49;
constexpr double kMaxLength = 10.0;
constexpr double kStepFactor = 0.5;

KbVec3d swirl(const KbVec3d& p) { return KbVec3d(-(p.y - 0.5), p.x - 0.5, 0.2); }

std::vector<KbVec3d> seeds() {
  std::vector<KbVec3d> out;
  for (int i = 0; i < 100; ++i) out.emplace_back(0.55 + 0.4 * i / 99.0, 0.5, 0.05);
  return out;
}

// The swirl sampled at every node of the case, built once per case.
app::Vec3Set& vectorsOf(const bench::Case& c) {
  static std::map<const bench::Case*, std::unique_ptr<app::Vec3Set>> cache;
  auto& slot = cache[&c];
  if (!slot) {
    slot = std::make_unique<app::Vec3Set>("velocity", KiDataSet::PER_NODE);
    for (const KbVec3d& p : c.geometry().coords) slot->values.push_back(swirl(p));
    slot->touch();
  }
  return *slot;
}

struct Totals {
  std::size_t points = 0;
  double length = 0.0;
};

Totals totalsOf(const std::vector<const KiLineMeshCurvilinear*>& lines) {
  Totals t;
  for (const KiLineMeshCurvilinear* line : lines) {
    const KiGeometryI& g = line->getGeometry();
    const std::size_t n = line->getTopology().getNumCells() + 1;
    t.points += n;
    for (std::size_t i = 1; i < n; ++i) t.length += (g.getCoord(i) - g.getCoord(i - 1)).length();
  }
  return t;
}

void report(benchmark::State& state, const Totals& t) {
  state.counters["points"] = static_cast<double>(t.points);
  state.counters["length"] = t.length;
  if (!(std::fabs(t.length - kExactLength) <= 0.01 * kExactLength)) {
    char text[96];
    std::snprintf(text, sizeof text, "total length %.4f, not %.2f", t.length, kExactLength);
    state.SkipWithError(text);
  }
}

// A new extractor's lines: its octree is built every time.
Totals streamNew(const bench::Case& c, const app::Vec3Set& vectors,
                 const std::vector<KbVec3d>& starts) {
  std::unique_ptr<KiStreamlineExtractUnstructured> extractor(
      KiStreamlineExtractUnstructured::getNewInstance(c.mesh(), false));
  extractor->setMaxLength(kMaxLength);
  extractor->setIntegrationStepLengthFactor(kStepFactor);
  extractor->extractStreamline(vectors, starts);
  return totalsOf(extractor->getExtract());
}

// A new extractor per iteration: its octree is built inside the loop.
void streamGridluxCold(benchmark::State& state, bench::Kind kind, std::size_t n) {
  const bench::Case& c = bench::getCase(kind, n);
  app::Vec3Set& vectors = vectorsOf(c);
  const std::vector<KbVec3d> starts = seeds();
  Totals t;
  for (auto _ : state) t = streamNew(c, vectors, starts);
  report(state, t);
}

std::function<void()> streamGridluxColdFirst(bench::Kind kind, std::size_t n) {
  const bench::Case& c = bench::getCase(kind, n);
  const app::Vec3Set& vectors = vectorsOf(c);
  return [&c, &vectors, starts = seeds()] {
    benchmark::DoNotOptimize(streamNew(c, vectors, starts).length);
  };
}

void streamGridlux(benchmark::State& state, bench::Kind kind, std::size_t n, bool boxCache) {
  const bench::Case& c = bench::getCase(kind, n);
  app::Vec3Set& vectors = vectorsOf(c);
  // The octree reads the setting when it is built: with the first probe of the mesh.
  setenv("GRIDLUX_OCTREE_CACHE_CELLBBOX", boxCache ? "1" : "0", 1);
  std::unique_ptr<KiStreamlineExtractUnstructured> extractor(
      KiStreamlineExtractUnstructured::getNewInstance(c.mesh(), false));
  extractor->setMaxLength(kMaxLength);
  extractor->setIntegrationStepLengthFactor(kStepFactor);
  const std::vector<KbVec3d> starts = seeds();
  extractor->extractStreamline(vectors, starts);  // builds the octree outside the timing
  for (auto _ : state) {
    vectors.touch();
    benchmark::DoNotOptimize(&extractor->extractStreamline(vectors, starts));
  }
  unsetenv("GRIDLUX_OCTREE_CACHE_CELLBBOX");
  report(state, totalsOf(extractor->getExtract()));
}

#ifdef GRIDLUX_BENCH_HAS_VTK

// The case's grid with the swirl as its active point vectors, built once per case.
vtkUnstructuredGrid* peerGrid(const bench::Case& c) {
  static std::map<const bench::Case*, vtkSmartPointer<vtkUnstructuredGrid>> cache;
  auto& grid = cache[&c];
  if (grid) return grid;
  grid = vtkSmartPointer<vtkUnstructuredGrid>::New();
  peer::fillCaseGrid(c, grid);
  const app::Vec3Set& vectors = vectorsOf(c);
  vtkNew<vtkDoubleArray> v;
  v->SetName("velocity");
  v->SetNumberOfComponents(3);
  v->SetNumberOfTuples(static_cast<vtkIdType>(vectors.values.size()));
  for (std::size_t i = 0; i < vectors.values.size(); ++i) {
    const KbVec3d& x = vectors.values[i];
    v->SetTuple3(static_cast<vtkIdType>(i), x.x, x.y, x.z);
  }
  grid->GetPointData()->SetVectors(v);
  return grid;
}

// A tracer set up for the case's grid and the seeds.
vtkSmartPointer<vtkStreamTracer> newTracer(vtkUnstructuredGrid* grid, vtkPolyData* source) {
  auto tracer = vtkSmartPointer<vtkStreamTracer>::New();
  tracer->SetInputData(grid);
  tracer->SetSourceData(source);
  tracer->SetIntegratorTypeToRungeKutta4();
  tracer->SetIntegrationStepUnit(vtkStreamTracer::CELL_LENGTH_UNIT);
  tracer->SetInitialIntegrationStep(kStepFactor);
  tracer->SetMaximumPropagation(kMaxLength);
  tracer->SetMaximumNumberOfSteps(1000000);
  tracer->SetIntegrationDirectionToForward();
  tracer->SetComputeVorticity(false);
  return tracer;
}

Totals totalsOf(vtkPolyData* out) {
  Totals t;
  vtkCellArray* lines = out->GetLines();
  vtkIdType npts = 0;
  const vtkIdType* ids = nullptr;
  double a[3], b[3];
  for (lines->InitTraversal(); lines->GetNextCell(npts, ids);) {
    t.points += static_cast<std::size_t>(npts);
    for (vtkIdType i = 1; i < npts; ++i) {
      out->GetPoint(ids[i - 1], a);
      out->GetPoint(ids[i], b);
      t.length += (KbVec3d(b[0], b[1], b[2]) - KbVec3d(a[0], a[1], a[2])).length();
    }
  }
  return t;
}

// The seeds as the peer's source.
vtkSmartPointer<vtkPolyData> seedSource() {
  auto source = vtkSmartPointer<vtkPolyData>::New();
  vtkNew<vtkPoints> points;
  for (const KbVec3d& s : seeds()) points->InsertNextPoint(s.x, s.y, s.z);
  source->SetPoints(points);
  return source;
}

// A new tracer's lines; the grid keeps the point locator and cell links the tracer builds.
Totals traceNew(vtkUnstructuredGrid* grid, vtkPolyData* source) {
  vtkSmartPointer<vtkStreamTracer> tracer = newTracer(grid, source);
  tracer->Update();
  return totalsOf(tracer->GetOutput());
}

// A new tracer per iteration on a bare copy of the grid, so that every run builds (and frees) the
// point locator and cell links.
void streamPeerCold(benchmark::State& state, bench::Kind kind, std::size_t n) {
  const bench::Case& c = bench::getCase(kind, n);
  vtkUnstructuredGrid* grid = peerGrid(c);
  vtkSMPTools::SetBackend("Sequential");
  const vtkSmartPointer<vtkPolyData> source = seedSource();
  Totals t;
  for (auto _ : state) {
    state.PauseTiming();
    vtkSmartPointer<vtkUnstructuredGrid> bare = peer::bareCopy(grid);
    state.ResumeTiming();
    t = traceNew(bare, source);
  }
  report(state, t);
}

std::function<void()> streamPeerColdFirst(bench::Kind kind, std::size_t n) {
  vtkUnstructuredGrid* grid = peerGrid(bench::getCase(kind, n));
  vtkSMPTools::SetBackend("Sequential");
  return [grid, source = seedSource()] { benchmark::DoNotOptimize(traceNew(grid, source).length); };
}

void streamPeer(benchmark::State& state, bench::Kind kind, std::size_t n) {
  const bench::Case& c = bench::getCase(kind, n);
  vtkUnstructuredGrid* grid = peerGrid(c);
  vtkSMPTools::SetBackend("Sequential");
  const vtkSmartPointer<vtkPolyData> source = seedSource();
  vtkSmartPointer<vtkStreamTracer> tracer = newTracer(grid, source);
  tracer->Update();  // builds the locator outside the timing
  vtkDataArray* v = grid->GetPointData()->GetVectors();
  for (auto _ : state) {
    v->Modified();
    tracer->Update();
    benchmark::DoNotOptimize(tracer->GetOutput());
  }
  const Totals t = totalsOf(tracer->GetOutput());
  report(state, t);
}

#endif

const int registered = [] {
  for (std::size_t n : {64, 128}) {
    for (bench::Kind kind : {bench::Kind::Hex, bench::Kind::Tet}) {
      const std::string name = bench::kindName(kind);
      const std::string base = "streamlines/" + name + "/" + std::to_string(n);
      bench::registerCase(base + "/gridlux_serial", false, streamGridlux, kind, n, false);
      bench::registerCase(base + "/gridlux_serial_boxcache", false, streamGridlux, kind, n, true);
      bench::registerColdCase(base + "/gridlux_cold_serial", false, streamGridluxCold,
                              streamGridluxColdFirst, kind, n);
#ifdef GRIDLUX_BENCH_HAS_VTK
      bench::registerCase(base + "/vtkStreamTracer_1thread", false, streamPeer, kind, n);
      bench::registerColdCase(base + "/vtkStreamTracer_cold_1thread", false, streamPeerCold,
                              streamPeerColdFirst, kind, n);
#endif
      const std::string label = "streamlines " + name + " " + std::to_string(n);
      bench::addRatio(label + " / vtkStreamTracer", base + "/gridlux_serial",
                      base + "/vtkStreamTracer_1thread");
      bench::addRatio(label + " box cache / vtkStreamTracer", base + "/gridlux_serial_boxcache",
                      base + "/vtkStreamTracer_1thread");
      bench::addRatio(label + " cold / vtkStreamTracer cold", base + "/gridlux_cold_serial",
                      base + "/vtkStreamTracer_cold_1thread");
      bench::addRatioMemory(label + " cold / vtkStreamTracer cold", base + "/gridlux_cold_serial",
                            base + "/vtkStreamTracer_cold_1thread");
    }
  }
  return 0;
}();

}  // namespace
