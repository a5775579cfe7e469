// The plane slice of a regular grid, which cuts only the cells the plane crosses, against the
// general slice of the curvilinear grid of the same nodes: polygons, nodes, edges, factors,
// coordinates, carried sets and callbacks bit for bit, serially and in parallel, for planes
// through nodes, along node layers, through corners and beside the grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "BlockMesh.h"
#include "InterfaceStubs.h"
#include "IsosurfBitIdentical.h"
#include "IsosurfTestSupport.h"

namespace test_kx_plane_slice_extract_regular {

namespace {

using V = KbVec3d;

// A box of ni x nj x nk cells as a regular grid, and the curvilinear grid whose nodes are
// computed as the regular grid computes its own (lower end of each axis plus index times step).
struct Grid {
  stubs::TopologyIjk topology;
  stubs::GeometryRegular box;
  V origin, step;
  app::GeometryIjk nodes;
  app::RegularMesh regular;
  app::CurvilinearMesh curvilinear;

  Grid(std::size_t ni, std::size_t nj, std::size_t nk, const V& lo, const V& hi)
      : topology(ni, nj, nk),
        nodes([this](std::size_t i, std::size_t j, std::size_t k) { return node(i, j, k); }),
        regular(box, topology),
        curvilinear(nodes, topology) {
    box.min = lo;
    box.max = hi;
    origin = V(std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::min(lo.z, hi.z));
    step = V(std::fabs(hi.x - lo.x) / static_cast<double>(ni),
             std::fabs(hi.y - lo.y) / static_cast<double>(nj),
             std::fabs(hi.z - lo.z) / static_cast<double>(nk));
  }
  V node(std::size_t i, std::size_t j, std::size_t k) const {
    return V(static_cast<double>(i) * step.x + origin.x, static_cast<double>(j) * step.y + origin.y,
             static_cast<double>(k) * step.z + origin.z);
  }
  // The distance that puts node (i, j, k) exactly on the plane of normal n, as the plane's
  // function sums it.
  double through(const V& n, std::size_t i, std::size_t j, std::size_t k) const {
    const V p = node(i, j, k);
    return (n.y * p.y + n.x * p.x) + n.z * p.z;
  }
};

struct Plane {
  std::string name;
  V normal;
  double distance;
};

// Planes of every kind the nudge and the row search meet on g.
std::vector<Plane> planesOf(const Grid& g) {
  const std::size_t ni = g.topology.ni, nj = g.topology.nj, nk = g.topology.nk;
  const V centre = (g.node(0, 0, 0) + g.node(ni, nj, nk)) * 0.5;
  const double inf = std::numeric_limits<double>::infinity();
  const double tiny = std::numeric_limits<double>::denorm_min();
  const V oblique = V(1, 1, 1) * (1.0 / std::sqrt(3.0));
  const V mixed(-0.3, 0.8, -0.5);
  const V lines(0, 1, -0.5);
  // Past the bound of the row search: the general path over the plane's node values.
  const V huge(1e300, 2e300, -1e300);
  return {
      {"oblique through the centre", oblique, oblique.dot(centre)},
      {"oblique, negative components", mixed, mixed.dot(centre) + 0.01},
      {"oblique through a node", V(1, 2, -1), g.through(V(1, 2, -1), ni / 2, nj / 2, nk / 2)},
      {"through lines of nodes", lines, g.through(lines, 0, nj / 2, nk / 2)},
      {"along an inner k layer", V(0, 0, 1), g.node(0, 0, nk / 2).z},
      {"along an inner i layer, reversed normal", V(-1, 0, 0), -g.node(ni / 2, 0, 0).x},
      {"along the first j layer", V(0, 1, 0), g.node(0, 0, 0).y},
      {"along the last k layer, reversed normal", V(0, 0, -1), -g.node(0, 0, nk).z},
      {"between two k layers", V(0, 0, 1), 0.5 * (g.node(0, 0, 1).z + g.node(0, 0, 2).z)},
      {"through the first corner only", V(1, 1, 1), g.through(V(1, 1, 1), 0, 0, 0)},
      {"through the last corner only", V(1, 1, 1), g.through(V(1, 1, 1), ni, nj, nk)},
      {"through a middle corner only", V(-1, 1, 1), g.through(V(-1, 1, 1), ni, 0, 0)},
      {"nearly along i", V(1e-12, 0, 1), centre.z},
      {"one zero component", V(0, 0.6, 0.8), V(0, 0.6, 0.8).dot(centre)},
      {"beside the grid", oblique, oblique.dot(g.node(ni, nj, nk)) + 1.0},
      {"beside the grid, reversed", oblique * -1.0, -oblique.dot(g.node(0, 0, 0)) + 1.0},
      {"zero normal and distance", V(0, 0, 0), 0.0},
      {"zero normal", V(0, 0, 0), 1.0},
      {"subnormal normal along a layer", V(0, 0, tiny), 0.0},
      {"infinite normal", V(inf, 0, 0), 0.0},
      {"huge normal through the centre", huge, huge.dot(centre)},
      {"NaN distance", oblique, std::nan("")},
  };
}

// Refuses about a third of the cells.
struct ThirdFilter : KiCellFilterIjk {
  bool acceptCell(std::size_t i, std::size_t j, std::size_t k) const override {
    return (i + 2 * j + k) % 3 != 0;
  }
  std::size_t getTimeStamp() const override { return 7; }
};

const KeIsosurfMeshBeforeTessellationI& polygons(const KiPlaneSliceExtractIjk& x) {
  return dynamic_cast<const KeIsosurfMeshBeforeTessellationI&>(x.getExtract());
}

// The slice of the regular grid and that of the curvilinear grid, bit for bit with their carried
// sets of both bindings.
void expectSameSlice(KiPlaneSliceExtractIjk& regular, KiPlaneSliceExtractIjk& curvilinear) {
  const KeIsosurfMeshBeforeTessellationI& a = polygons(regular);
  const KeIsosurfMeshBeforeTessellationI& b = polygons(curvilinear);
  isotest::expectBitIdentical(a, b, false);
  const stubs::DataSetIjk<double> perNode(KiDataSet::PER_NODE);
  const stubs::DataSetIjk<double> perCell(KiDataSet::PER_CELL);
  const stubs::DataSetIjk<V> vectors(KiDataSet::PER_NODE);
  const std::size_t numNodes = a.getGeometry().getSize();
  const std::size_t numCells = a.getTopology().getNumCells();
  isotest::expectBitIdentical(regular.extractScalarSet(perNode),
                              curvilinear.extractScalarSet(perNode), numNodes);
  isotest::expectBitIdentical(regular.extractScalarSet(perCell),
                              curvilinear.extractScalarSet(perCell), numCells);
  isotest::expectBitIdentical(regular.extractVec3Set(vectors), curvilinear.extractVec3Set(vectors),
                              numNodes);
}

// Grids: odd counts in a box with a reversed axis, one flat in x (every i row constant), and one
// large enough for the rows to be split among threads.
struct GridCase {
  std::size_t ni, nj, nk;
  V lo, hi;
};
const GridCase kGrids[] = {
    {7, 5, 6, V(-1.0, 0.5, 2.0), V(0.4, 1.75, -1.0)},
    {4, 6, 5, V(0.3, 0.0, 0.0), V(0.3, 1.0, 2.5)},
    {41, 33, 29, V(-2.0, -1.0, 0.25), V(1.9, 2.3, 3.0)},
};

TEST(KxPlaneSliceExtractRegular, EqualsTheGeneralSliceOfTheSameNodes) {
  const ThirdFilter filter;
  for (const GridCase& gc : kGrids) {
    Grid g(gc.ni, gc.nj, gc.nk, gc.lo, gc.hi);
    for (bool parallel : {false, true}) {
      std::unique_ptr<KiPlaneSliceExtractIjk> regular(
          KiPlaneSliceExtractIjk::getNewInstance(g.regular, parallel));
      std::unique_ptr<KiPlaneSliceExtractIjk> curvilinear(
          KiPlaneSliceExtractIjk::getNewInstance(g.curvilinear, parallel));
      isotest::CallbackRecorder regularCalls, curvilinearCalls;
      regular->setExtractorCallback(&regularCalls);
      curvilinear->setExtractorCallback(&curvilinearCalls);
      for (const Plane& p : planesOf(g)) {
        for (const KiCellFilterIjk* f : {static_cast<const KiCellFilterIjk*>(nullptr),
                                         static_cast<const KiCellFilterIjk*>(&filter)}) {
          SCOPED_TRACE(std::to_string(gc.ni) + " x " + std::to_string(gc.nj) + " x " +
                       std::to_string(gc.nk) + (parallel ? ", parallel, " : ", serial, ") + p.name +
                       (f != nullptr ? ", filtered" : ""));
          regular->extractPlaneSlice(p.normal, p.distance, f);
          curvilinear->extractPlaneSlice(p.normal, p.distance, f);
          expectSameSlice(*regular, *curvilinear);
          // A repeat changes nothing and announces nothing.
          regular->extractPlaneSlice(p.normal, p.distance, f);
          curvilinear->extractPlaneSlice(p.normal, p.distance, f);
          EXPECT_EQ(regularCalls.take(), curvilinearCalls.take());
        }
      }
    }
  }
}

// Dead cells and moves of the box: the same slices and the same callbacks as the general path.
TEST(KxPlaneSliceExtractRegular, DeadCellsAndMovedBoxes) {
  Grid g(6, 7, 5, V(0, 0, 0), V(1.5, 1.0, 2.0));
  g.topology.deadFlag = true;
  g.topology.dead = {{2, 3, 2}, {3, 3, 2}, {0, 0, 0}, {5, 6, 4}};
  const V normal = V(0.2, -0.7, 0.4);
  for (bool parallel : {false, true}) {
    std::unique_ptr<KiPlaneSliceExtractIjk> regular(
        KiPlaneSliceExtractIjk::getNewInstance(g.regular, parallel));
    std::unique_ptr<KiPlaneSliceExtractIjk> curvilinear(
        KiPlaneSliceExtractIjk::getNewInstance(g.curvilinear, parallel));
    isotest::CallbackRecorder regularCalls, curvilinearCalls;
    regular->setExtractorCallback(&regularCalls);
    curvilinear->setExtractorCallback(&curvilinearCalls);
    for (std::size_t k = 0; k <= 5; ++k) {
      SCOPED_TRACE(std::to_string(k) + (parallel ? ", parallel" : ", serial"));
      const double distance = g.through(normal, 3, 3, k);
      regular->extractPlaneSlice(normal, distance);
      curvilinear->extractPlaneSlice(normal, distance);
      expectSameSlice(*regular, *curvilinear);
      // The box moves: both grids take the new nodes.
      g.box.min = g.box.min + V(0.125, 0, -0.25);
      g.box.max = g.box.max + V(0.125, 0, -0.25);
      g.box.touch();
      g.origin = g.origin + V(0.125, 0, -0.25);
      g.nodes.stamp = KxTimeStamp::getTimeStamp();
      regular->extractPlaneSlice(normal, distance);
      curvilinear->extractPlaneSlice(normal, distance);
      expectSameSlice(*regular, *curvilinear);
      EXPECT_EQ(regularCalls.take(), curvilinearCalls.take());
    }
  }
}

}  // namespace

}  // namespace test_kx_plane_slice_extract_regular
