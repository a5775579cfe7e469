// Grid-plane slices of the unit-cube meshes against the peer's probe filter.
//
// The plane z = 0.5 (normal (0, 0, 1), distance 0.5) with step sqrt(3) / 511.5, so N = 512 and the
// grid has 513 x 513 nodes centred on (0.5, 0.5, 0.5); each iteration slices and resamples f.
// "cold": a new extractor per iteration, whose one slice reads every cell (no other holder keeps
// the mesh's octree, so it builds none); "steady": one extractor, after two untimed slices (the
// second builds the octree), the distance alternating between 0.5 and 0.5 + 1e-3 so that every
// iteration rebuilds. The peer runs vtkProbeFilter with a vtkStaticCellLocator on exactly the same
// points (a vtkImageData with our origin and spacing), on one thread or on all. On image-data input
// the filter walks the source's cells and finds the image points in each: it builds no locator,
// cell links or point locator (none is built under gdb), and the source keeps only its bounds,
// which every run recomputes on a bare copy of the source made with the timing paused. Before
// timing, both must find the same number of points and sums of f within 1e-8 relative. Besides the
// ratios of times, the ratios per point compare the time per located grid node (Gridlux, "items" =
// nodes found, about a third of the grid) with the peer's time per sampled point ("items" = every
// point it samples). The "section" peer cases sample only the grid's points over the mesh's bounds
// (the same points, an extent of the same image), as an application probing the mesh's part of the
// plane would. The "curvilinear" cases slice the hex cube as a curvilinear grid (every cold
// iteration reads the (i, j, k) cells once, without an octree) with the field per (i, j, k) node,
// against the peer's probe filter on its structured grid of the same points and field. The cold
// cases' peak memory is that of each side's first run in a process of its own (registerColdCase):
// the peer's grid points are computed before it, by a library slice.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>

#include "BenchMeshes.h"
#include "BenchRatios.h"
#include "Peer.h"
#ifdef GRIDLUX_BENCH_HAS_VTK
#include "PeerVtk.h"
#endif
#include "BlockMesh.h"
#include "ProbeTotals.h"
#include "gridlux/KiGridPlaneSliceExtractIjk.h"
#include "gridlux/KiGridPlaneSliceExtractUnstructured.h"

#ifdef GRIDLUX_BENCH_HAS_VTK
#include <vtkCharArray.h>
#include <vtkDataArray.h>
#include <vtkDoubleArray.h>
#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkProbeFilter.h>
#include <vtkSmartPointer.h>
#include <vtkStaticCellLocator.h>
#include <vtkStructuredGrid.h>
#include <vtkUnstructuredGrid.h>
#endif

namespace {

const KbVec3d kNormal(0, 0, 1);
constexpr double kDistance = 0.5;
const double kStep = std::sqrt(3.0) / 511.5;

using Totals = bench::ProbeTotals;

Totals totalsOf(const KeXDataSetIj<double>& set) {
  Totals t;
  for (std::size_t j = 0; j < set.getSizeJ(); ++j)
    for (std::size_t i = 0; i < set.getSizeI(); ++i) t.add(set.get(i, j));
  return t;
}

Totals sliceOnce(KiGridPlaneSliceExtractUnstructured& x, const bench::Case& c, double distance) {
  x.extractGridPlaneSlice(kNormal, distance, kStep);
  return totalsOf(x.extractScalarSet(*c.field));
}

// A new extractor's slice: it reads every cell once and builds no octree.
Totals sliceNew(const bench::Case& c, bool parallel) {
  std::unique_ptr<KiGridPlaneSliceExtractUnstructured> x(
      KiGridPlaneSliceExtractUnstructured::getNewInstance(c.mesh(), parallel));
  return sliceOnce(*x, c, kDistance);
}

// The hex case's cube as a curvilinear grid with the field per (i, j, k) node, built once.
struct Curvilinear {
  app::BlockMesh cube;
  const app::CurvilinearMesh& mesh = cube.curvilinear;
  std::unique_ptr<app::ScalarSetIjk> field;
  explicit Curvilinear(const bench::Case& c)
      : cube(app::BlockMeshOptions::unitCube(c.n)),
        field(app::sampleGridNodes("field", c.geometry(), c.n, app::bumpySphere)) {}
};

const Curvilinear& curvilinearOf(const bench::Case& c) {
  static std::map<const bench::Case*, std::unique_ptr<Curvilinear>> cache;
  auto& slot = cache[&c];
  if (!slot) slot = std::make_unique<Curvilinear>(c);
  return *slot;
}

Totals sliceCurvilinearOnce(const Curvilinear& cube, bool parallel) {
  std::unique_ptr<KiGridPlaneSliceExtractIjk> x(
      KiGridPlaneSliceExtractIjk::getNewInstance(cube.mesh, parallel));
  x->extractGridPlaneSlice(kNormal, kDistance, kStep);
  return totalsOf(x->extractScalarSet(*cube.field));
}

#ifdef GRIDLUX_BENCH_HAS_VTK
vtkUnstructuredGrid* peerGrid(const bench::Case& c) {
  static std::map<const bench::Case*, vtkSmartPointer<vtkUnstructuredGrid>> cache;
  auto& grid = cache[&c];
  if (grid) return grid;
  grid = vtkSmartPointer<vtkUnstructuredGrid>::New();
  peer::fillCaseFieldGrid(c, grid);
  return grid;
}

// The hex case's lattice and field as the peer's structured grid (the lattice's node order is the
// grid's, i fastest).
vtkStructuredGrid* peerStructuredGrid(const bench::Case& c) {
  static std::map<const bench::Case*, vtkSmartPointer<vtkStructuredGrid>> cache;
  auto& grid = cache[&c];
  if (grid) return grid;
  const std::vector<KbVec3d>& coords = c.geometry().coords;
  vtkNew<vtkPoints> points;
  points->SetDataTypeToDouble();
  points->SetNumberOfPoints(static_cast<vtkIdType>(coords.size()));
  for (std::size_t i = 0; i < coords.size(); ++i)
    points->SetPoint(static_cast<vtkIdType>(i), coords[i].x, coords[i].y, coords[i].z);
  vtkNew<vtkDoubleArray> field;
  field->SetName("field");
  field->SetNumberOfValues(static_cast<vtkIdType>(c.field->values.size()));
  for (std::size_t i = 0; i < c.field->values.size(); ++i)
    field->SetValue(static_cast<vtkIdType>(i), c.field->values[i]);
  grid = vtkSmartPointer<vtkStructuredGrid>::New();
  const int nodes = static_cast<int>(c.n + 1);
  grid->SetDimensions(nodes, nodes, nodes);
  grid->SetPoints(points);
  grid->GetPointData()->SetScalars(field);
  return grid;
}

// The peer's source for a run: a bare copy of the case's unstructured grid or, with structured,
// of its structured grid, so that nothing an earlier run computed on the source (its bounds) is
// reused.
vtkSmartPointer<vtkDataSet> peerSource(const bench::Case& c, bool structured) {
  if (structured) return peer::bareCopy(peerStructuredGrid(c));
  return peer::bareCopy(peerGrid(c));
}

// Our grid's points as the peer's image: the origin node (0, 0), spacing |step| along x and y, and
// the image indices along x and y of every node or, with section, of those over the mesh's bounds.
struct PeerPoints {
  KbVec3d origin;
  int first[2];
  int last[2];
  double count() const {
    return static_cast<double>(last[0] - first[0] + 1) *
           static_cast<double>(last[1] - first[1] + 1);
  }
};

PeerPoints peerPointsOf(const bench::Case& c, const KeXSurfaceMeshCurvilinear& ours, bool section) {
  const int nodes = static_cast<int>(ours.getTopology().getNumCellsI() + 1);
  PeerPoints p{ours.getGeometry().getCoord(0, 0), {0, 0}, {nodes - 1, nodes - 1}};
  if (!section) return p;
  double bounds[6];
  peerGrid(c)->GetBounds(bounds);
  const double origin[2] = {p.origin.x, p.origin.y};
  for (int a = 0; a < 2; ++a) {
    p.first[a] = std::max(0, static_cast<int>(std::ceil((bounds[2 * a] - origin[a]) / kStep)));
    p.last[a] =
        std::min(nodes - 1, static_cast<int>(std::floor((bounds[2 * a + 1] - origin[a]) / kStep)));
  }
  return p;
}

// The points of a library slice of the case, by an extractor gone before any peer run.
PeerPoints peerPointsOf(const bench::Case& c, bool section) {
  std::unique_ptr<KiGridPlaneSliceExtractUnstructured> x(
      KiGridPlaneSliceExtractUnstructured::getNewInstance(c.mesh()));
  x->extractGridPlaneSlice(kNormal, kDistance, kStep);
  return peerPointsOf(c, x->getExtract(), section);
}

Totals probePeer(vtkDataSet* source, const PeerPoints& p, bool parallel) {
  peer::useThreads(parallel);
  vtkNew<vtkImageData> image;
  image->SetOrigin(p.origin.x, p.origin.y, p.origin.z);
  image->SetSpacing(kStep, kStep, 1.0);
  image->SetExtent(p.first[0], p.last[0], p.first[1], p.last[1], 0, 0);
  vtkNew<vtkStaticCellLocator> locator;
  vtkNew<vtkProbeFilter> filter;
  filter->SetInputData(image);
  filter->SetSourceData(source);
  filter->SetCellLocatorPrototype(locator);
  filter->Update();
  vtkDataArray* values = filter->GetOutput()->GetPointData()->GetArray("field");
  Totals t;
  for (vtkIdType i = 0; i < values->GetNumberOfTuples(); ++i) t.add(values->GetTuple1(i));
  return t;
}
#endif

// Both sides must agree on the same points before any timing is trusted; with structured, the
// curvilinear slice and the peer's structured grid.
bool checkAgainstPeer(benchmark::State& state, const bench::Case& c, bool structured = false) {
#ifdef GRIDLUX_BENCH_HAS_VTK
  struct Summaries {
    Totals ours, theirs, theirsOverSection;
  };
  static std::map<std::pair<const bench::Case*, bool>, Summaries> cache;
  auto it = cache.find({&c, structured});
  if (it == cache.end()) {
    std::unique_ptr<KiGridPlaneSliceExtractUnstructured> x(
        KiGridPlaneSliceExtractUnstructured::getNewInstance(c.mesh()));
    const Totals ours =
        structured ? sliceCurvilinearOnce(curvilinearOf(c), false) : sliceOnce(*x, c, kDistance);
    if (structured) x->extractGridPlaneSlice(kNormal, kDistance, kStep);
    const Summaries s{
        ours, probePeer(peerSource(c, structured), peerPointsOf(c, x->getExtract(), false), false),
        probePeer(peerSource(c, structured), peerPointsOf(c, x->getExtract(), true), false)};
    it = cache.emplace(std::make_pair(&c, structured), s).first;
  }
  const Summaries& s = it->second;
  if (!bench::agreeWithPeer(state, s.ours, s.theirs)) return false;
  if (!bench::agreeWithPeer(state, s.ours, s.theirsOverSection)) return false;
#else
  (void)state;
  (void)c;
  (void)structured;
#endif
  return true;
}

void sliceCold(benchmark::State& state, bench::Kind kind, std::size_t n, bool parallel) {
  const bench::Case& c = bench::getCase(kind, n);
  if (!checkAgainstPeer(state, c)) return;
  double found = 0.0;
  for (auto _ : state) {
    const Totals t = sliceNew(c, parallel);
    benchmark::DoNotOptimize(t.sum);
    found += static_cast<double>(t.found);
  }
  state.counters["items"] = found / static_cast<double>(state.iterations());
}

std::function<void()> sliceColdFirst(bench::Kind kind, std::size_t n, bool parallel) {
  const bench::Case& c = bench::getCase(kind, n);
  return [&c, parallel] { benchmark::DoNotOptimize(sliceNew(c, parallel).sum); };
}

// A new curvilinear extractor per iteration: its one slice reads every (i, j, k) cell, no octree.
void sliceCurvilinearCold(benchmark::State& state, std::size_t n, bool parallel) {
  const bench::Case& c = bench::getCase(bench::Kind::Hex, n);
  if (!checkAgainstPeer(state, c, true)) return;
  const Curvilinear& cube = curvilinearOf(c);
  double found = 0.0;
  for (auto _ : state) {
    const Totals t = sliceCurvilinearOnce(cube, parallel);
    benchmark::DoNotOptimize(t.sum);
    found += static_cast<double>(t.found);
  }
  state.counters["items"] = found / static_cast<double>(state.iterations());
}

std::function<void()> sliceCurvilinearColdFirst(std::size_t n, bool parallel) {
  const Curvilinear& cube = curvilinearOf(bench::getCase(bench::Kind::Hex, n));
  return [&cube, parallel] { benchmark::DoNotOptimize(sliceCurvilinearOnce(cube, parallel).sum); };
}

void sliceSteady(benchmark::State& state, bench::Kind kind, std::size_t n, bool parallel) {
  const bench::Case& c = bench::getCase(kind, n);
  std::unique_ptr<KiGridPlaneSliceExtractUnstructured> x(
      KiGridPlaneSliceExtractUnstructured::getNewInstance(c.mesh(), parallel));
  // Untimed: the first slice reads the cells without an octree, the second builds it.
  sliceOnce(*x, c, kDistance + 2e-3);
  sliceOnce(*x, c, kDistance + 3e-3);
  bool shifted = false;
  double found = 0.0;
  for (auto _ : state) {
    shifted = !shifted;
    const Totals t = sliceOnce(*x, c, shifted ? kDistance + 1e-3 : kDistance);
    benchmark::DoNotOptimize(t.sum);
    found += static_cast<double>(t.found);
  }
  state.counters["items"] = found / static_cast<double>(state.iterations());
}

#ifdef GRIDLUX_BENCH_HAS_VTK
void slicePeer(benchmark::State& state, bench::Kind kind, std::size_t n, bool parallel,
               bool section, bool structured) {
  const bench::Case& c = bench::getCase(kind, n);
  if (!checkAgainstPeer(state, c, structured)) return;
  const PeerPoints points = peerPointsOf(c, section);
  for (auto _ : state) {
    state.PauseTiming();
    const vtkSmartPointer<vtkDataSet> source = peerSource(c, structured);
    state.ResumeTiming();
    benchmark::DoNotOptimize(probePeer(source, points, parallel).sum);
  }
  state.counters["items"] = points.count();
}

// The peer's first run: its source, back end and the grid's points prepared before it.
std::function<void()> slicePeerFirst(bench::Kind kind, std::size_t n, bool parallel, bool section,
                                     bool structured) {
  const bench::Case& c = bench::getCase(kind, n);
  peer::useThreads(parallel);
  const PeerPoints points = peerPointsOf(c, section);
  return [points, parallel, source = peerSource(c, structured)] {
    benchmark::DoNotOptimize(probePeer(source, points, parallel).sum);
  };
}
#endif

#ifdef GRIDLUX_BENCH_HAS_VTK
// The peer's probe filter on the full grid and over the section, on one thread and on all.
void registerPeers(const std::string& base, bench::Kind kind, std::size_t n, bool structured) {
  bench::registerColdCase(base + "/vtkProbeFilter_1thread", false, slicePeer, slicePeerFirst, kind,
                          n, false, false, structured);
  bench::registerColdCase(base + "/vtkProbeFilter", true, slicePeer, slicePeerFirst, kind, n, true,
                          false, structured);
  bench::registerColdCase(base + "/vtkProbeFilter_section_1thread", false, slicePeer,
                          slicePeerFirst, kind, n, false, true, structured);
  bench::registerColdCase(base + "/vtkProbeFilter_section", true, slicePeer, slicePeerFirst, kind,
                          n, true, true, structured);
}
#endif

// The library's runs at base against the peer's at the same thread count: in times, per point
// and per point over the section.
void addRatios(const std::string& base, const std::string& label,
               std::initializer_list<const char*> runs) {
  for (const char* run : runs) {
    for (bool parallel : {false, true}) {
      const std::string ours = base + "/gridlux_" + run + (parallel ? "_parallel" : "_serial");
      const std::string peer = base + (parallel ? "/vtkProbeFilter" : "/vtkProbeFilter_1thread");
      const std::string what =
          "grid-plane " + label + " " + run +
          (parallel ? " parallel / probe filter" : " serial / probe filter 1 thread");
      bench::addRatio(what, ours, peer);
      bench::addRatioPerItem(what + ", per point", ours, peer);
      const std::string section =
          base + (parallel ? "/vtkProbeFilter_section" : "/vtkProbeFilter_section_1thread");
      bench::addRatioPerItem(what + " over the section, per point", ours, section);
      if (std::string(run) == "cold") bench::addRatioMemory(what, ours, peer);
    }
  }
}

const int registered = [] {
  for (std::size_t n : {64, 128}) {
    for (bench::Kind kind : {bench::Kind::Hex, bench::Kind::Tet}) {
      const std::string base =
          std::string("gridplane/") + bench::kindName(kind) + "/" + std::to_string(n);
      bench::registerColdCase(base + "/gridlux_cold_serial", false, sliceCold, sliceColdFirst, kind,
                              n, false);
      bench::registerColdCase(base + "/gridlux_cold_parallel", true, sliceCold, sliceColdFirst,
                              kind, n, true);
      bench::registerCase(base + "/gridlux_steady_serial", false, sliceSteady, kind, n, false);
      bench::registerCase(base + "/gridlux_steady_parallel", true, sliceSteady, kind, n, true);
#ifdef GRIDLUX_BENCH_HAS_VTK
      registerPeers(base, kind, n, false);
#endif
      addRatios(base, std::string(bench::kindName(kind)) + " " + std::to_string(n),
                {"cold", "steady"});
    }
    // The hex cube as a curvilinear grid, against the peer's structured grid.
    const std::string base = "gridplane/curvilinear/" + std::to_string(n);
    bench::registerColdCase(base + "/gridlux_cold_serial", false, sliceCurvilinearCold,
                            sliceCurvilinearColdFirst, n, false);
    bench::registerColdCase(base + "/gridlux_cold_parallel", true, sliceCurvilinearCold,
                            sliceCurvilinearColdFirst, n, true);
#ifdef GRIDLUX_BENCH_HAS_VTK
    registerPeers(base, bench::Kind::Hex, n, true);
#endif
    addRatios(base, "curvilinear " + std::to_string(n), {"cold"});
  }
  return 0;
}();

}  // namespace
