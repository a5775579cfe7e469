// Skins of the unit cube as block meshes (regular, curvilinear, hexahedron-ijk, vertex
// hexahedra) against the peer's surface and geometry filters on its image, structured and
// unstructured grids. Every iteration builds a new extractor and deletes it with its result.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "BenchMemory.h"
#include "BenchRatios.h"
#include "BlockMesh.h"
#include "Peer.h"

#ifdef GRIDLUX_BENCH_HAS_VTK
#include <vtkDataSetSurfaceFilter.h>
#include <vtkGeometryFilter.h>
#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkStructuredGrid.h>
#endif

namespace {

// FilteredRegular is not a fifth mesh: it extracts the regular mesh again with the ball filter
// applied. A value added here needs a case in extractOnce, which has no default and would
// otherwise leave its skin pointer null.
enum class Block { Regular, Curvilinear, HexahedronIjk, Vertex, FilteredRegular };

const char* blockName(Block b) {
  switch (b) {
    case Block::Regular:
      return "regular";
    case Block::Curvilinear:
      return "curvilinear";
    case Block::HexahedronIjk:
      return "hexahedron_ijk";
    case Block::Vertex:
      return "vertex";
    default:
      // Reached by FilteredRegular. A new enumerator without its own case would share this name,
      // and so its benchmark names too.
      return "regular_ball_refused";
  }
}

// Sums each polygon as a fan of triangles around its node 0, taking half the length of the cross
// product of two edges. A quad 0,1,2,3 gives the triangles (0,1,2) and (0,2,3). The result is
// exact, up to rounding, for flat convex polygons.
double polygonArea(const KiSurfaceMeshUnstructured& skin) {
  double area = 0;
  const KiSurfaceTopologyExplicitI& t = skin.getTopology();
  for (std::size_t c = 0; c < t.getNumCells(); ++c) {
    const KiSurfaceCell* cell = t.getCell(c);
    const KbVec3d p0 = skin.getGeometry().getCoord(cell->getNodeIndex(0));
    // Written as n + 1 < count so that the unsigned arithmetic cannot wrap; a cell of one or two
    // nodes adds no area.
    for (std::size_t n = 1; n + 1 < cell->getNumNodes(); ++n) {
      const KbVec3d a = skin.getGeometry().getCoord(cell->getNodeIndex(n)) - p0;
      const KbVec3d b = skin.getGeometry().getCoord(cell->getNodeIndex(n + 1)) - p0;
      const KbVec3d x(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
      area += 0.5 * std::sqrt(x.x * x.x + x.y * x.y + x.z * x.z);
    }
  }
  return area;
}

// The block meshes of one size, built once.
struct Blocks {
  explicit Blocks(std::size_t n) : cube(app::BlockMeshOptions::unitCube(n)), ball(n, 0.3) {}
  app::BlockMesh cube;
  // These references point into this object's own cube, so cube must stay declared before them,
  // and a copied Blocks would still refer to the meshes of its source.
  const app::RegularMesh& regular = cube.regular;
  const app::CurvilinearMesh& curvilinear = cube.curvilinear;
  const app::HexahedronIjkMesh& hexahedronIjk = cube.hexahedronIjk;
  const app::VertexMesh& vertex = cube.vertex;
  app::BallCellFilterIjk ball;  // refuses the cells inside the ball of radius 0.3
};

// The first call for a size builds its meshes and later calls return the same object, which stays
// alive until the process exits.
Blocks& getBlocks(std::size_t n) {
  static std::map<std::size_t, std::unique_ptr<Blocks>> cache;
  auto& slot = cache[n];
  if (!slot) slot = std::make_unique<Blocks>(n);
  return *slot;
}

// One full extraction; returns the polygon count and, when asked, the area.
std::size_t extractOnce(Block b, std::size_t n, double* area = nullptr) {
  Blocks& blocks = getBlocks(n);
  const KiSurfaceMeshUnstructured* skin = nullptr;
  // Both owners sit outside the switch because skin refers to a result that goes with its
  // extractor; the area and the count must be read before they leave scope.
  std::unique_ptr<KiSkinExtractIjk> ijk;
  std::unique_ptr<KiSkinExtractUnstructuredIjk> unst;
  switch (b) {
    case Block::Regular:
    case Block::FilteredRegular:
      ijk.reset(KiSkinExtractIjk::getNewInstance(blocks.regular));
      // Regular passes a null filter and gets the whole skin, the same path as the filtered case
      // otherwise.
      skin = &ijk->extractSkin(b == Block::FilteredRegular ? &blocks.ball : nullptr);
      break;
    case Block::Curvilinear:
      ijk.reset(KiSkinExtractIjk::getNewInstance(blocks.curvilinear));
      skin = &ijk->extractSkin();
      break;
    case Block::Vertex:
      ijk.reset(KiSkinExtractIjk::getNewInstance(blocks.vertex));
      skin = &ijk->extractSkin();
      break;
    case Block::HexahedronIjk:
      unst.reset(KiSkinExtractUnstructuredIjk::getNewInstance(blocks.hexahedronIjk));
      skin = &unst->extractSkin();
      break;
  }
  if (area != nullptr) *area = polygonArea(*skin);
  return skin->getTopology().getNumCells();
}

void skinGridlux(benchmark::State& state, Block b, std::size_t n) {
  for (auto _ : state) benchmark::DoNotOptimize(extractOnce(b, n));
  double area = 0;
  // One more extraction, outside the timed loop, supplies the area so that polygonArea is never
  // part of the measured time.
  const std::size_t polygons = extractOnce(b, n, &area);
  // Each of the six sides has n by n quads of area 1/n^2: for n = 64 that is 24576 polygons of
  // 1/4096 each, 6 in total. The filtered block is exempt because refusing cells changes the skin.
  if (b != Block::FilteredRegular && (polygons != 6 * n * n || std::fabs(area - 6.0) > 1e-9)) {
    state.SkipWithError(("skin of " + std::to_string(polygons) + " polygons and area " +
                         std::to_string(area) + ", expected 6 N^2 and 6")
                            .c_str());
  }
  state.counters["polygons"] = static_cast<double>(polygons);
  // The rate counts all n^3 cells of the block, also those the ball filter refuses.
  state.counters["cells/s"] = benchmark::Counter(
      static_cast<double>(n * n * n) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["peak MB"] =
      bench::peakHeapMegabytes([&] { benchmark::DoNotOptimize(extractOnce(b, n)); });
}

#ifdef GRIDLUX_BENCH_HAS_VTK
// Only Regular becomes an image; any other block would get the structured grid. Both have n + 1
// points per axis, so n = 64 gives 65^3 = 274625 points and 64^3 cells.
vtkSmartPointer<vtkDataSet> peerGrid(Block b, std::size_t n) {
  const int p = static_cast<int>(n) + 1;
  if (b == Block::Regular) {
    auto image = vtkSmartPointer<vtkImageData>::New();
    image->SetDimensions(p, p, p);
    image->SetSpacing(1.0 / n, 1.0 / n, 1.0 / n);
    return image;
  }
  auto grid = vtkSmartPointer<vtkStructuredGrid>::New();
  grid->SetDimensions(p, p, p);
  vtkNew<vtkPoints> points;
  // vtkPoints stores floats by default.
  points->SetDataTypeToDouble();
  points->Allocate(static_cast<vtkIdType>(p) * p * p);
  // i runs fastest, then j, then k, the point order a structured grid takes from its dimensions.
  for (std::size_t k = 0; k <= n; ++k)
    for (std::size_t j = 0; j <= n; ++j)
      for (std::size_t i = 0; i <= n; ++i)
        points->InsertNextPoint(static_cast<double>(i) / n, static_cast<double>(j) / n,
                                static_cast<double>(k) / n);
  grid->SetPoints(points);
  return grid;
}

void skinPeer(benchmark::State& state, Block b, std::size_t n, bool geometryFilter) {
  const vtkSmartPointer<vtkDataSet> grid = peerGrid(b, n);
  vtkIdType polygons = 0;
  // The geometry filter on every thread, the surface filter (serial only) on one.
  peer::useThreads(geometryFilter);
  // The filter is created inside the lambda because a kept one would find its input unchanged and
  // skip the work on Update. The same lambda serves the timed loop and the heap measurement.
  const auto run = [&] {
    if (geometryFilter) {
      vtkNew<vtkGeometryFilter> f;
      f->SetInputData(grid);
      f->MergingOff();
      f->Update();
      polygons = f->GetOutput()->GetNumberOfPolys();
    } else {
      vtkNew<vtkDataSetSurfaceFilter> f;
      f->SetInputData(grid);
      f->Update();
      polygons = f->GetOutput()->GetNumberOfPolys();
    }
  };
  for (auto _ : state) run();
  state.counters["polygons"] = static_cast<double>(polygons);
  state.counters["cells/s"] = benchmark::Counter(
      static_cast<double>(n * n * n) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["peak MB"] = bench::peakHeapMegabytes(run);
}
#endif

// Initialising this constant runs the lambda before main, which registers the cases; the value 0
// itself carries nothing.
const int registered = [] {
  for (std::size_t n : {64, 128}) {
    for (Block b : {Block::Regular, Block::Curvilinear, Block::HexahedronIjk, Block::Vertex,
                    Block::FilteredRegular}) {
      const std::string base = std::string("skin_ijk/") + blockName(b) + "/" + std::to_string(n);
      bench::registerCase(base + "/gridlux", false, skinGridlux, b, n);
#ifdef GRIDLUX_BENCH_HAS_VTK
      const std::string label = std::string(blockName(b)) + " " + std::to_string(n);
      // The ball-filtered block matches neither branch, so it is timed without a peer or a ratio.
      if (b == Block::Regular || b == Block::Curvilinear) {
        for (bool geometryFilter : {false, true}) {
          // The peer's geometry filter (9.1) crashes in its structured-grid path on this grid;
          // the surface filter is the peer's serial filter for the job there.
          if (geometryFilter && b == Block::Curvilinear) continue;
          const std::string peerName =
              base + (geometryFilter ? "/vtkGeometryFilter" : "/vtkDataSetSurfaceFilter");
          // geometryFilter is passed twice: first as the case's parallel flag, then as skinPeer's
          // choice of filter, which also sets its threads.
          bench::registerCase(peerName, geometryFilter, skinPeer, b, n, geometryFilter);
          // The text after the last slash is the filter's name:
          // "skin_ijk/regular/64/vtkGeometryFilter" yields "vtkGeometryFilter".
          bench::addRatio("skin " + label + " / " + peerName.substr(peerName.rfind('/') + 1),
                          base + "/gridlux", peerName);
        }
      } else if (b == Block::HexahedronIjk || b == Block::Vertex) {
        // The peers on the hexahedral unstructured grid, registered by the unstructured skin.
        const std::string hex = "skin/hex/" + std::to_string(n);
        // Ratios refer to cases by name, so these strings and the sizes 64 and 128 must stay in
        // step with the registrations in BenchSkin.cpp, for example
        // "skin/hex/64/vtkDataSetSurfaceFilter".
        bench::addRatio("skin " + label + " / vtkDataSetSurfaceFilter", base + "/gridlux",
                        hex + "/vtkDataSetSurfaceFilter");
        bench::addRatio("skin " + label + " / vtkGeometryFilter", base + "/gridlux",
                        hex + "/vtkGeometryFilter_parallel");
      }
#endif
    }
  }
  return 0;
}();

}  // namespace
