// Isolines and clip lines of surface meshes, against the peer on the same polygonal data.
//
// The unit square at z = 0.5 as n x n quadrangles or 2 n^2 triangles. Isolines of the bumpy-sphere
// field at 1, 10 and 100 levels spread over the field's range, and of the many-loops field
// sin(40 pi x) sin(40 pi y) at 0.5 (800 small closed loops), against the peer's contour filter
// with the same values; the clip line of x + y = 1 against the peer's cutter with a plane. Every
// timed Gridlux iteration is a full rebuild (the field or the geometry takes a new stamp); the
// peer builds a new filter per iteration. On triangles the total isoline lengths agree with the
// peer's to 1e-9 relative (both interpolate linearly on the same triangles); the clip line passes
// through nodes, where Gridlux moves the level off the node values by 1% of a step, so its length
// is compared to 1e-3. "peak MB" is the heap taken by one extraction by a new extractor or filter.
// At N = 2048 the Gridlux extractors also run with `parallel` on every thread; the peer has no
// multi-threaded path for contouring or cutting polygons, so those cases are compared with its
// one-thread time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchMemory.h"
#include "BenchRatios.h"
#include "Peer.h"
#include "UnitCubeMesh.h"
#include "gridlux/Gridlux.h"

#ifdef GRIDLUX_BENCH_HAS_VTK
#include <vtkCellArray.h>
#include <vtkContourFilter.h>
#include <vtkCutter.h>
#include <vtkDoubleArray.h>
#include <vtkNew.h>
#include <vtkPlane.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#endif

namespace {

const double kPi = 3.14159265358979323846;

enum class Field { Bumpy, Loops };

// A polygon of the grid, refilled by each getCell of its thread.
class GridPolygon : public KiSurfaceCell {
 public:
  std::size_t ids[4] = {0, 0, 0, 0};
  std::size_t count = 4;
  std::size_t getNumEdges() const override { return count; }
  std::size_t getNumNodes() const override { return count; }
  std::size_t getNodeIndex(std::size_t i) const override { return ids[i]; }
};

// The square as an application mesh that computes its cells and nodes from their ids; getCell
// fills one polygon per thread, so that parallel extractors may call it from several threads.
class SquareMesh : public KiSurfaceMeshUnstructured,
                   public KiSurfaceTopologyExplicitI,
                   public KiGeometryI {
 public:
  SquareMesh(std::size_t n, bool triangles) : m_n(n), m_triangles(triangles) {}

  const KiGeometryI& getGeometry() const override { return *this; }
  const KiSurfaceTopologyExplicitI& getTopology() const override { return *this; }

  std::size_t getNumCells() const override { return (m_triangles ? 2 : 1) * m_n * m_n; }
  std::size_t getEndNodeId() const override { return (m_n + 1) * (m_n + 1); }
  const KiSurfaceCell* getCell(std::size_t id) const override {
    thread_local GridPolygon m_cell;
    const std::size_t q = m_triangles ? id / 2 : id;
    const std::size_t a = q % m_n + (m_n + 1) * (q / m_n), b = a + 1, c = a + m_n + 2,
                      d = a + m_n + 1;
    if (!m_triangles) {
      m_cell.count = 4;
      m_cell.ids[0] = a, m_cell.ids[1] = b, m_cell.ids[2] = c, m_cell.ids[3] = d;
    } else if (id % 2 == 0) {
      m_cell.count = 3;
      m_cell.ids[0] = a, m_cell.ids[1] = b, m_cell.ids[2] = c;
    } else {
      m_cell.count = 3;
      m_cell.ids[0] = a, m_cell.ids[1] = c, m_cell.ids[2] = d;
    }
    return &m_cell;
  }
  KbVec3d getCoord(std::size_t id) const override {
    const double h = 1.0 / static_cast<double>(m_n);
    return KbVec3d(static_cast<double>(id % (m_n + 1)) * h, static_cast<double>(id / (m_n + 1)) * h,
                   0.5);
  }
  std::size_t getTimeStamp() const override { return m_stamp; }
  void touch() { m_stamp = KxTimeStamp::getTimeStamp(); }

  std::size_t n() const { return m_n; }
  bool triangles() const { return m_triangles; }

 private:
  std::size_t m_n;
  bool m_triangles;
  std::size_t m_stamp = KxTimeStamp::getTimeStamp();
};

struct SquareCase {
  SquareMesh mesh;
  app::ScalarSet bumpy{"bumpy", KiDataSet::PER_NODE};
  app::ScalarSet loops{"loops", KiDataSet::PER_NODE};
  SquareCase(std::size_t n, bool triangles) : mesh(n, triangles) {
    for (std::size_t id = 0; id < mesh.getEndNodeId(); ++id) {
      const KbVec3d p = mesh.getCoord(id);
      bumpy.values.push_back(app::bumpySphere(p));
      loops.values.push_back(std::sin(40 * kPi * p.x) * std::sin(40 * kPi * p.y));
    }
  }
  app::ScalarSet& field(Field f) { return f == Field::Bumpy ? bumpy : loops; }
};

SquareCase& getSquare(std::size_t n, bool triangles) {
  static std::map<std::pair<std::size_t, bool>, std::unique_ptr<SquareCase>> cache;
  auto& slot = cache[{n, triangles}];
  if (!slot) slot = std::make_unique<SquareCase>(n, triangles);
  return *slot;
}

// Levels of a case: count levels spread strictly inside the bumpy field's range at the plane, or
// 0.5 for the loops.
std::vector<double> levelsOf(Field f, int count) {
  if (f == Field::Loops) return {0.5};
  // The bumpy field on the plane z = 0.5 ranges over about [0, 0.72]; the levels avoid the
  // round values that node distances take (a level on node values is moved off them).
  std::vector<double> levels;
  for (int k = 0; k < count; ++k) levels.push_back(0.0101 + 0.7 * (k + 0.37) / count);
  return levels;
}

double length(const KiLineMeshUnstructured& lines) {
  double total = 0.0;
  const KiLineTopologyExplicitI& cells = lines.getTopology();
  for (std::size_t c = 0; c < cells.getNumCells(); ++c) {
    const KiLineCell* cell = cells.getCell(c);
    total += (lines.getGeometry().getCoord(cell->getNodeIndex(1)) -
              lines.getGeometry().getCoord(cell->getNodeIndex(0)))
                 .length();
  }
  return total;
}

double totalLength(const std::vector<const KiLineMeshUnstructured*>& meshes) {
  double total = 0.0;
  for (const auto* m : meshes) total += length(*m);
  return total;
}

std::string caseName(const char* what, std::size_t n, bool triangles) {
  return std::string(what) + (triangles ? "/tri/" : "/quad/") + std::to_string(n);
}

#ifdef GRIDLUX_BENCH_HAS_VTK

// The peer's polygonal data of a case, sharing the field values; built once per case.
vtkPolyData* peerPolyData(SquareCase& s, Field f) {
  static std::map<std::pair<SquareCase*, int>, vtkSmartPointer<vtkPolyData>> cache;
  auto& pd = cache[{&s, static_cast<int>(f)}];
  if (pd) return pd;
  pd = vtkSmartPointer<vtkPolyData>::New();
  vtkNew<vtkPoints> points;
  points->SetDataTypeToDouble();
  points->SetNumberOfPoints(static_cast<vtkIdType>(s.mesh.getEndNodeId()));
  for (std::size_t id = 0; id < s.mesh.getEndNodeId(); ++id) {
    const KbVec3d p = s.mesh.getCoord(id);
    points->SetPoint(static_cast<vtkIdType>(id), p.x, p.y, p.z);
  }
  pd->SetPoints(points);
  vtkNew<vtkCellArray> polys;
  polys->AllocateExact(static_cast<vtkIdType>(s.mesh.getNumCells()),
                       static_cast<vtkIdType>(4 * s.mesh.getNumCells()));
  vtkIdType ids[4];
  for (std::size_t c = 0; c < s.mesh.getNumCells(); ++c) {
    const KiSurfaceCell* cell = s.mesh.getCell(c);
    for (std::size_t i = 0; i < cell->getNumNodes(); ++i)
      ids[i] = static_cast<vtkIdType>(cell->getNodeIndex(i));
    polys->InsertNextCell(static_cast<vtkIdType>(cell->getNumNodes()), ids);
  }
  pd->SetPolys(polys);
  vtkNew<vtkDoubleArray> values;
  values->SetName("field");
  std::vector<double>& v = s.field(f).values;
  values->SetArray(v.data(), static_cast<vtkIdType>(v.size()), 1);
  pd->GetPointData()->SetScalars(values);
  return pd;
}

double peerLength(vtkPolyData* pd) {
  double total = 0.0;
  vtkCellArray* lines = pd->GetLines();
  vtkIdType npts = 0;
  const vtkIdType* pts = nullptr;
  double a[3], b[3];
  for (lines->InitTraversal(); lines->GetNextCell(npts, pts);) {
    for (vtkIdType i = 0; i + 1 < npts; ++i) {
      pd->GetPoint(pts[i], a);
      pd->GetPoint(pts[i + 1], b);
      total += (KbVec3d(a[0], a[1], a[2]) - KbVec3d(b[0], b[1], b[2])).length();
    }
  }
  return total;
}

double peerContour(SquareCase& s, Field f, const std::vector<double>& levels, bool summarize) {
  peer::useThreads(false);
  vtkNew<vtkContourFilter> filter;
  filter->SetInputData(peerPolyData(s, f));
  filter->SetNumberOfContours(static_cast<int>(levels.size()));
  for (std::size_t k = 0; k < levels.size(); ++k) filter->SetValue(static_cast<int>(k), levels[k]);
  filter->ComputeScalarsOff();
  filter->ComputeNormalsOff();
  filter->Update();
  return summarize ? peerLength(filter->GetOutput()) : 0.0;
}

double peerCut(SquareCase& s, bool summarize) {
  peer::useThreads(false);
  vtkNew<vtkPlane> plane;
  plane->SetOrigin(0.5, 0.5, 0.5);
  plane->SetNormal(1.0 / std::sqrt(2.0), 1.0 / std::sqrt(2.0), 0.0);
  vtkNew<vtkCutter> filter;
  filter->SetInputData(peerPolyData(s, Field::Bumpy));
  filter->SetCutFunction(plane);
  filter->Update();
  return summarize ? peerLength(filter->GetOutput()) : 0.0;
}

void contourPeer(benchmark::State& state, std::size_t n, bool triangles, Field f, int count) {
  SquareCase& s = getSquare(n, triangles);
  const std::vector<double> levels = levelsOf(f, count);
  peerPolyData(s, f);
  for (auto _ : state) benchmark::DoNotOptimize(peerContour(s, f, levels, false));
  state.counters["length"] = peerContour(s, f, levels, true);
  state.counters["peak MB"] =
      bench::peakHeapMegabytes([&] { benchmark::DoNotOptimize(peerContour(s, f, levels, false)); });
}

void cutPeer(benchmark::State& state, std::size_t n, bool triangles) {
  SquareCase& s = getSquare(n, triangles);
  peerPolyData(s, Field::Bumpy);
  for (auto _ : state) benchmark::DoNotOptimize(peerCut(s, false));
  state.counters["length"] = peerCut(s, true);
  state.counters["peak MB"] =
      bench::peakHeapMegabytes([&] { benchmark::DoNotOptimize(peerCut(s, false)); });
}

#endif

void isolineGridlux(benchmark::State& state, std::size_t n, bool triangles, Field f, int count,
                    bool parallel) {
  SquareCase& s = getSquare(n, triangles);
  app::ScalarSet& field = s.field(f);
  std::unique_ptr<KiIsolineExtractUnstructured> extractor(
      KiIsolineExtractUnstructured::getNewInstance(s.mesh, parallel));
  std::vector<double> levels = levelsOf(f, count);
  for (auto _ : state) {
    field.touch();
    benchmark::DoNotOptimize(&extractor->extractIsoline(levels, field));
  }
  const double ours = totalLength(extractor->getExtract());
  state.counters["length"] = ours;
  std::size_t segments = 0;
  for (const auto* m : extractor->getExtract()) segments += m->getTopology().getNumCells();
  state.counters["segments"] = static_cast<double>(segments);
  state.counters["peak MB"] = bench::peakHeapMegabytes([&] {
    std::unique_ptr<KiIsolineExtractUnstructured> fresh(
        KiIsolineExtractUnstructured::getNewInstance(s.mesh, parallel));
    benchmark::DoNotOptimize(&fresh->extractIsoline(levels, field));
  });
#ifdef GRIDLUX_BENCH_HAS_VTK
  if (triangles) {
    const double theirs = peerContour(s, f, levelsOf(f, count), true);
    if (!(std::fabs(ours - theirs) <= 1e-9 * theirs)) {
      char text[128];
      std::snprintf(text, sizeof text, "length %.12g, the peer's %.12g", ours, theirs);
      state.SkipWithError(text);
    }
  }
#endif
}

void clipGridlux(benchmark::State& state, std::size_t n, bool triangles, bool parallel) {
  SquareCase& s = getSquare(n, triangles);
  std::unique_ptr<KiClipLineExtractUnstructured> extractor(
      KiClipLineExtractUnstructured::getNewInstance(s.mesh, parallel));
  const KbVec3d normal(1, 1, 0);
  for (auto _ : state) {
    s.mesh.touch();
    benchmark::DoNotOptimize(&extractor->extractClipLine(normal, 1.0));
  }
  const double ours = length(extractor->getExtract());
  state.counters["length"] = ours;
  state.counters["peak MB"] = bench::peakHeapMegabytes([&] {
    std::unique_ptr<KiClipLineExtractUnstructured> fresh(
        KiClipLineExtractUnstructured::getNewInstance(s.mesh, parallel));
    benchmark::DoNotOptimize(&fresh->extractClipLine(normal, 1.0));
  });
  if (!(std::fabs(ours - std::sqrt(2.0)) <= 1e-3 * std::sqrt(2.0)))
    state.SkipWithError("the clip line's length is not sqrt(2)");
}

const int registered = [] {
  for (std::size_t n : {512, 2048}) {
    for (bool triangles : {true, false}) {
      const char* shape = triangles ? "tri" : "quad";
      const std::string label = std::string(shape) + " " + std::to_string(n);
      struct Levels {
        Field field;
        int count;
        const char* name;
      };
      for (const Levels& l :
           {Levels{Field::Bumpy, 1, "bumpy1"}, Levels{Field::Bumpy, 10, "bumpy10"},
            Levels{Field::Bumpy, 100, "bumpy100"}, Levels{Field::Loops, 1, "loops"}}) {
        const std::string base = caseName("isoline", n, triangles) + "/" + l.name;
        bench::registerCase(base + "/gridlux", false, isolineGridlux, n, triangles, l.field,
                            l.count, false);
        if (n == 2048) {
          bench::registerCase(base + "/gridlux_parallel", true, isolineGridlux, n, triangles,
                              l.field, l.count, true);
          bench::addRatio("isoline " + label + " " + l.name +
                              " parallel / vtkContourFilter (1 thread, none threaded)",
                          base + "/gridlux_parallel", base + "/vtkContourFilter");
        }
#ifdef GRIDLUX_BENCH_HAS_VTK
        bench::registerCase(base + "/vtkContourFilter", false, contourPeer, n, triangles, l.field,
                            l.count);
#endif
        bench::addRatio("isoline " + label + " " + l.name + " / vtkContourFilter",
                        base + "/gridlux", base + "/vtkContourFilter");
      }
      const std::string clip = caseName("clipline", n, triangles);
      bench::registerCase(clip + "/gridlux", false, clipGridlux, n, triangles, false);
      if (n == 2048) {
        bench::registerCase(clip + "/gridlux_parallel", true, clipGridlux, n, triangles, true);
        bench::addRatio("clip line " + label + " parallel / vtkCutter (1 thread, none threaded)",
                        clip + "/gridlux_parallel", clip + "/vtkCutter");
      }
#ifdef GRIDLUX_BENCH_HAS_VTK
      bench::registerCase(clip + "/vtkCutter", false, cutPeer, n, triangles);
#endif
      bench::addRatio("clip line " + label + " / vtkCutter", clip + "/gridlux",
                      clip + "/vtkCutter");
    }
  }
  return 0;
}();

}  // namespace
