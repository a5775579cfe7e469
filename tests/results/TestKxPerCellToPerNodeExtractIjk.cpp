// Per-cell-to-per-node conversion on the logical grids of structured volume and surface meshes:
// node means, dead cells, extents, change detection, callbacks and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "BlockMesh.h"
#include "CellSetsIjk.h"
#include "InterfaceStubs.h"
#include "RecordingCallback.h"
#include "gridlux/Gridlux.h"

namespace test_kx_per_cell_to_per_node_extract_ijk {

namespace {

using Ijk = std::array<std::size_t, 3>;
using cellsets::SetIj;
using cellsets::SetIjk;

// NaN differs from itself, so results that may contain it are compared through sameValues and not
// with ==.
const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Values of a result on three indices, I fastest, after checking its extents.
std::vector<double> valuesOf(const KiScalardSetIjk& set, std::size_t si, std::size_t sj,
                             std::size_t sk) {
  // The extents are read from the concrete set type. A result of another type makes this reference
  // cast throw std::bad_cast, which fails the test.
  const auto& sized = dynamic_cast<const KeXDataSetIjk<double>&>(set);
  EXPECT_EQ(sized.getSizeI(), si);
  EXPECT_EQ(sized.getSizeJ(), sj);
  EXPECT_EQ(sized.getSizeK(), sk);
  std::vector<double> v;
  for (std::size_t k = 0; k < sk; ++k)
    for (std::size_t j = 0; j < sj; ++j)
      for (std::size_t i = 0; i < si; ++i) v.push_back(set.get(i, j, k));
  return v;
}

std::vector<double> valuesOf(const KiScalardSetIj& set, std::size_t si, std::size_t sj) {
  const auto& sized = dynamic_cast<const KeXDataSetIj<double>&>(set);
  EXPECT_EQ(sized.getSizeI(), si);
  EXPECT_EQ(sized.getSizeJ(), sj);
  std::vector<double> v;
  for (std::size_t j = 0; j < sj; ++j)
    for (std::size_t i = 0; i < si; ++i) v.push_back(set.get(i, j));
  return v;
}

std::vector<double> repeat(const std::vector<double>& row, std::size_t times) {
  std::vector<double> v;
  for (std::size_t t = 0; t < times; ++t) v.insert(v.end(), row.begin(), row.end());
  return v;
}

// A regular volume mesh over a settable topology; its geometry calls are counted.
struct VolumeGrid {
  // Declared before the mesh that is built from it and the topology. Tests change both later
  // through these members, and the mesh must see the changes.
  stubs::GeometryRegular geometry{KbVec3d(0, 0, 0), KbVec3d(1, 1, 1)};
  stubs::TopologyIjk topology;
  app::RegularMesh mesh{geometry, topology};
  VolumeGrid(std::size_t ni, std::size_t nj, std::size_t nk) : topology(ni, nj, nk) {}
};

TEST(KxPerCellToPerNodeExtractIjk, GridNodeMeans) {
  struct Case {
    const char* label;
    std::size_t ni, nj, nk;
    std::set<Ijk> dead;
    std::vector<double> cells;
    std::vector<double> nodes;
  };
  // Even without cells there is one more node than cells in each direction: 0 x 0 x 0 gives one
  // node, and 2 x 0 x 1 gives 3 * 1 * 2 = 6, all 0. In the last case the node between 1 and 3
  // still gets 2, so NaN and infinity must not leak through a running sum.
  const Case cases[] = {
      {"one cell", 1, 1, 1, {}, {5}, std::vector<double>(8, 5)},
      {"two cells along I", 2, 1, 1, {}, {1, 3}, repeat({1, 2, 3}, 4)},
      {"cell (1,0,0) dead", 2, 1, 1, {{1, 0, 0}}, {1, 3}, repeat({1, 1, 0}, 4)},
      {"every cell dead", 2, 1, 1, {{0, 0, 0}, {1, 0, 0}}, {1, 3}, std::vector<double>(12, 0)},
      {"two cells along K", 1, 1, 2, {}, {2, 6}, {2, 2, 2, 2, 4, 4, 4, 4, 6, 6, 6, 6}},
      {"no cells", 0, 0, 0, {}, {}, {0}},
      {"no cells along J", 2, 0, 1, {}, {}, std::vector<double>(6, 0)},
      {"NaN and inf reach only their nodes",
       4,
       1,
       1,
       {},
       {kNan, 1, 3, kInf},
       repeat({kNan, kNan, 2, kInf, kInf}, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    VolumeGrid grid(c.ni, c.nj, c.nk);
    grid.topology.dead = c.dead;
    // The flag announces whether there are dead cells at all, so it is kept in step with the set.
    grid.topology.deadFlag = !c.dead.empty();
    std::unique_ptr<KiPerCellToPerNodeExtractIjk> x(
        KiPerCellToPerNodeExtractIjk::getNewInstance(grid.mesh, true));
    const SetIjk<double> input("g", c.ni, c.nj, c.cells);
    const KiScalardSetIjk& out = x->extractScalarSet(input);
    EXPECT_EQ(out.getName(), "g");
    EXPECT_EQ(out.getBinding(), KiDataSet::PER_NODE);
    const std::vector<double> v = valuesOf(out, c.ni + 1, c.nj + 1, c.nk + 1);
    EXPECT_TRUE(cellsets::sameValues(v, c.nodes)) << testing::PrintToString(v);
    // Means depend on the cells' logical positions alone, so the mesh's geometry must not be asked
    // for.
    EXPECT_EQ(grid.mesh.geometryCalls, 0u);
  }
}

TEST(KxPerCellToPerNodeExtractIj, GridNodeMeans) {
  using Ij = std::pair<std::size_t, std::size_t>;
  struct Case {
    const char* label;
    std::size_t ni, nj;
    std::set<Ij> dead;
    std::vector<double> cells;
    // Here the divisor varies within one grid: the centre of the two by two grid averages four
    // cells, (1 + 2 + 3 + 4) / 4 = 2.5. With cell (1,1) dead it divides by three, (1 + 2 + 3) / 3
    // = 2, and the corner touching just the dead cell becomes 0.
    std::vector<double> nodes;
  };
  const Case cases[] = {
      {"one cell", 1, 1, {}, {5}, {5, 5, 5, 5}},
      {"two cells", 2, 1, {}, {1, 3}, repeat({1, 2, 3}, 2)},
      {"cell (1,0) dead", 2, 1, {{1, 0}}, {1, 3}, repeat({1, 1, 0}, 2)},
      {"two by two", 2, 2, {}, {1, 2, 3, 4}, {1, 1.5, 2, 2, 2.5, 3, 3, 3.5, 4}},
      {"two by two, centre's last cell dead",
       2,
       2,
       {{1, 1}},
       {1, 2, 3, 4},
       {1, 1.5, 2, 2, 2, 2, 3, 3, 0}},
      {"no cells", 0, 0, {}, {}, {0}},
      {"NaN reaches only its nodes", 2, 1, {}, {kNan, 4}, repeat({kNan, kNan, 4}, 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    stubs::GeometryRegular geometry(KbVec3d(0, 0, 0), KbVec3d(1, 1, 0));
    stubs::TopologyIj topology(c.ni, c.nj);
    topology.dead = c.dead;
    topology.deadFlag = !c.dead.empty();
    const stubs::SurfaceMeshRegular mesh(geometry, topology);
    std::unique_ptr<KiPerCellToPerNodeExtractIj> x(
        KiPerCellToPerNodeExtractIj::getNewInstance(mesh, true));
    const SetIj<double> input("g", c.ni, c.cells);
    const KiScalardSetIj& out = x->extractScalarSet(input);
    EXPECT_EQ(out.getName(), "g");
    EXPECT_EQ(out.getBinding(), KiDataSet::PER_NODE);
    const std::vector<double> v = valuesOf(out, c.ni + 1, c.nj + 1);
    EXPECT_TRUE(cellsets::sameValues(v, c.nodes)) << testing::PrintToString(v);
  }
}

TEST(KxPerCellToPerNodeExtractIjk, RecomputesOnlyWhatChanged) {
  VolumeGrid grid(2, 1, 1);
  std::unique_ptr<KiPerCellToPerNodeExtractIjk> x(
      KiPerCellToPerNodeExtractIjk::getNewInstance(grid.mesh));
  app::RecordingCallback callback;
  x->setExtractorCallback(&callback);
  // The two callback calls expected from one computation. Later checks count calls, so each
  // computation adds 2 and a reused result adds none.
  const std::vector<app::RecordingCallback::Call> pair = {{true, false, false, true},
                                                          {false, false, false, true}};

  // A per-node input is refused before any set exists; the next good call reports once.
  const SetIjk<double> perNode("g", 3, 2, std::vector<double>(12, 1), KiDataSet::PER_NODE);
  // Capture has to start before the refused call, because the message goes to standard output in
  // addition to the exception.
  testing::internal::CaptureStdout();
  EXPECT_THROW(x->extractScalarSet(perNode), KxExtractError);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Convertion of dataset must have a PER_CELL binding\n");
  // A refusal must leave no trace: no callback ran, and the valid call that follows reports like a
  // first one.
  EXPECT_TRUE(callback.calls.empty());

  SetIjk<double> g("g", 2, 1, {1, 3});
  const KiScalardSetIjk& first = x->extractScalarSet(g);
  EXPECT_EQ(callback.calls, pair);
  const std::size_t stamp = first.getTimeStamp();

  // Unchanged input, or a changed geometry: the same object, no callback, no new stamp.
  EXPECT_EQ(&x->extractScalarSet(g), &first);
  // The result does not depend on the geometry, so a newer geometry stamp must not cause a
  // computation.
  grid.geometry.stamp = KxTimeStamp::getTimeStamp();
  EXPECT_EQ(&x->extractScalarSet(g), &first);
  EXPECT_EQ(first.getTimeStamp(), stamp);
  EXPECT_EQ(callback.calls.size(), 2u);

  // New values give their own mean only, in the same object.
  g.values = {5, 7};
  // Assigning the values does not alter a stamp, so the set has to be touched for the extractor to
  // notice.
  g.touch();
  EXPECT_EQ(&x->extractScalarSet(g), &first);
  // The middle node is (5 + 7) / 2 = 6. Sums left over from the former values 1 and 3 would show
  // up here, because the same result object is filled again.
  EXPECT_EQ(valuesOf(first, 3, 2, 2), repeat({5, 6, 7}, 4));
  EXPECT_GT(first.getTimeStamp(), stamp);
  EXPECT_EQ(callback.calls.size(), 4u);

  // A new topology recomputes with its extents: a grid shrunk to one cell along I loses the
  // values of the old last column.
  grid.topology.ni = 1;
  grid.topology.nj = 2;
  grid.topology.stamp = KxTimeStamp::getTimeStamp();
  // The set's own row length must follow the grid. It is not touched this time: the topology's new
  // stamp alone has to trigger the computation.
  g.ni = 1;
  g.values = {2, 4};
  // Along J the nodes are 2, (2 + 4) / 2 = 3 and 4, each twice along I, and all of it twice along
  // K.
  EXPECT_EQ(valuesOf(x->extractScalarSet(g), 2, 3, 2), repeat({2, 2, 3, 3, 4, 4}, 2));
  EXPECT_EQ(callback.calls.size(), 6u);

  // A vector of the same name is a set of its own; each component is averaged.
  SetIjk<KbVec3d> gv("g", 1, 2, {KbVec3d(1, -2, 0), KbVec3d(3, 2, 8)});
  const KiVec3dSetIjk& vec = x->extractVec3Set(gv);
  EXPECT_EQ(vec.getBinding(), KiDataSet::PER_NODE);
  EXPECT_EQ(vec.get(0, 0, 0), KbVec3d(1, -2, 0));
  // Node (1,1,1) lies between both cells: ((1,-2,0) + (3,2,8)) / 2 = (2,0,4).
  EXPECT_EQ(vec.get(1, 1, 1), KbVec3d(2, 0, 4));
  EXPECT_EQ(vec.get(0, 2, 1), KbVec3d(3, 2, 8));
  // The scalar result with the same name is untouched by the vector extraction.
  EXPECT_EQ(valuesOf(first, 2, 3, 2), repeat({2, 2, 3, 3, 4, 4}, 2));
  EXPECT_EQ(grid.mesh.geometryCalls, 0u);

  // Node counts beyond size_t are refused before any cell is read; nothing changes.
  const std::size_t resultStamp = first.getTimeStamp();
  // Both sizes would slip past an unchecked product. SIZE_MAX + 1 wraps to 0, and SIZE_MAX / 2 + 1
  // is half the range of size_t, whose square wraps to 0 as well. The count must be checked before
  // it is used as a size.
  for (std::size_t ni : {SIZE_MAX, SIZE_MAX / 2}) {
    grid.topology.ni = ni;
    grid.topology.nj = SIZE_MAX / 2;
    grid.topology.stamp = KxTimeStamp::getTimeStamp();
    // The input still has two values, so trying to read cells of such a grid would run far past
    // them.
    EXPECT_THROW(x->extractScalarSet(g), std::length_error);
  }
  EXPECT_EQ(first.getTimeStamp(), resultStamp);
  EXPECT_EQ(valuesOf(first, 2, 3, 2), repeat({2, 2, 3, 3, 4, 4}, 2));
  // Six calls up to the grid change plus two for the vector set. The refused calls added none.
  EXPECT_EQ(callback.calls.size(), 8u);
}

TEST(KxPerCellToPerNodeExtractIj, RefusesPerNodeInputThenRecomputesOnChange) {
  stubs::GeometryRegular geometry(KbVec3d(0, 0, 0), KbVec3d(1, 1, 0));
  stubs::TopologyIj topology(2, 1);
  const stubs::SurfaceMeshRegular mesh(geometry, topology);
  std::unique_ptr<KiPerCellToPerNodeExtractIj> x(KiPerCellToPerNodeExtractIj::getNewInstance(mesh));
  app::RecordingCallback callback;
  x->setExtractorCallback(&callback);
  // Sized for the 3 * 2 nodes of the grid, so the binding alone is the reason for the refusal.
  const SetIj<KbVec3d> perNode("g", 3, std::vector<KbVec3d>(6), KiDataSet::PER_NODE);
  testing::internal::CaptureStdout();
  EXPECT_THROW(x->extractVec3Set(perNode), KxExtractError);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Convertion of dataset must have a PER_CELL binding\n");
  EXPECT_TRUE(callback.calls.empty());

  SetIj<KbVec3d> g("g", 2, {KbVec3d(1, 0, 2), KbVec3d(3, 4, -2)});
  const KiVec3dSetIj& out = x->extractVec3Set(g);
  // The mean of both cells, ((1,0,2) + (3,4,-2)) / 2 = (2,2,0), component by component.
  EXPECT_EQ(out.get(1, 1), KbVec3d(2, 2, 0));
  // An unchanged input returns the same object without a computation, so the count below stays at
  // 2.
  EXPECT_EQ(&x->extractVec3Set(g), &out);
  EXPECT_EQ(callback.calls.size(), 2u);
  g.values = {KbVec3d(0, 0, 0), KbVec3d(0, 0, 4)};
  // Needed for the new values to be noticed, as the assignment itself changes no stamp.
  g.touch();
  EXPECT_EQ(&x->extractVec3Set(g), &out);
  EXPECT_EQ(out.get(1, 0), KbVec3d(0, 0, 2));
  EXPECT_EQ(out.get(2, 1), KbVec3d(0, 0, 4));
  EXPECT_EQ(callback.calls.size(), 4u);

  // Node counts beyond size_t are refused; nothing changes.
  topology.ni = SIZE_MAX / 2;
  topology.nj = SIZE_MAX / 2;
  topology.stamp = KxTimeStamp::getTimeStamp();
  EXPECT_THROW(x->extractVec3Set(g), std::length_error);
  // The earlier result stays readable after the refusal and still holds its last value.
  EXPECT_EQ(out.get(2, 1), KbVec3d(0, 0, 4));
  EXPECT_EQ(callback.calls.size(), 4u);
}

// A cell field sampled from a linear function at the cell centres averages, at every interior
// node, to the function at the node: the cells around such a node are symmetric about it. The
// same holds for every factory, which never reads the geometry.
TEST(KxPerCellToPerNodeExtractIjk, LinearCellFieldGivesNodeValuesInside) {
  const std::size_t ni = 5, nj = 4, nk = 3;
  // Cell sizes used for sampling alone. They differ from the unit spacing of the regular geometry,
  // so an extractor that weighted by real cell sizes would be working from other numbers.
  const KbVec3d h(0.5, 2, 0.25);
  const auto f = [](const KbVec3d& p) { return 0.5 + 2 * p.x - 3 * p.y + 7 * p.z; };
  // Takes fractional indices, so the same function gives nodes at whole numbers and cell centres
  // at halves.
  const auto at = [&](double i, double j, double k) { return KbVec3d(i * h.x, j * h.y, k * h.z); };
  SetIjk<double> g("g", ni, nj, {});
  SetIjk<KbVec3d> gv("gv", ni, nj, {});
  for (std::size_t k = 0; k < nk; ++k)
    for (std::size_t j = 0; j < nj; ++j)
      for (std::size_t i = 0; i < ni; ++i) {
        const KbVec3d c = at(i + 0.5, j + 0.5, k + 0.5);
        g.values.push_back(f(c));
        // Every component is linear in the centre's position, so the argument for scalars holds
        // for each of them.
        gv.values.push_back(KbVec3d(f(c), -c.x + c.z, 4 * c.y));
      }
  stubs::TopologyIjk topology(ni, nj, nk);
  stubs::GeometryRegular regularGeometry(KbVec3d(0, 0, 0), KbVec3d(1, 1, 1));
  stubs::GeometryRectilinear rectilinearGeometry;
  // All points coincide at the origin. Any use of positions would find degenerate cells, so
  // correct means show that the geometry plays no part.
  app::GeometryIjk curvilinearGeometry(
      [](std::size_t, std::size_t, std::size_t) { return KbVec3d(0, 0, 0); });
  const app::RegularMesh regular(regularGeometry, topology);
  const app::RectilinearMesh rectilinear(rectilinearGeometry, topology);
  const app::CurvilinearMesh curvilinear(curvilinearGeometry, topology);
  // A lambda called at once lets the list be const. The pointers cannot be listed in braces,
  // because an initializer list copies its elements and unique_ptr cannot be copied.
  const std::vector<std::unique_ptr<KiPerCellToPerNodeExtractIjk>> extractors = [&] {
    std::vector<std::unique_ptr<KiPerCellToPerNodeExtractIjk>> v;
    v.emplace_back(KiPerCellToPerNodeExtractIjk::getNewInstance(regular));
    v.emplace_back(KiPerCellToPerNodeExtractIjk::getNewInstance(rectilinear, true));
    v.emplace_back(KiPerCellToPerNodeExtractIjk::getNewInstance(curvilinear));
    return v;
  }();
  for (const auto& x : extractors) {
    const KiScalardSetIjk& out = x->extractScalarSet(g);
    const KiVec3dSetIjk& outv = x->extractVec3Set(gv);
    // Runs over inner nodes alone, which have all eight cells around them. Offsets of half a cell
    // to either side cancel there. A boundary node lacks the cells beyond it: node (0,0,0) just
    // gets the value of the first cell's centre.
    for (std::size_t k = 1; k < nk; ++k)
      for (std::size_t j = 1; j < nj; ++j)
        for (std::size_t i = 1; i < ni; ++i) {
          const KbVec3d p = at(i, j, k);
          EXPECT_NEAR(out.get(i, j, k), f(p), 1e-12);
          EXPECT_NEAR((outv.get(i, j, k) - KbVec3d(f(p), -p.x + p.z, 4 * p.y)).length(), 0.0,
                      1e-12);
        }
  }
  EXPECT_EQ(regular.geometryCalls + rectilinear.geometryCalls + curvilinear.geometryCalls, 0u);
}

TEST(KxPerCellToPerNodeExtractIj, LinearCellFieldGivesNodeValuesInside) {
  const std::size_t ni = 5, nj = 4;
  // Works in index units with spacing 1. Around node (1,1) the centres give 0.5, 3.5, 1 and 4,
  // whose mean 2.25 equals -1.25 + 3 + 0.5.
  const auto f = [](double x, double y) { return -1.25 + 3 * x + 0.5 * y; };
  SetIj<double> g("g", ni, {});
  for (std::size_t j = 0; j < nj; ++j)
    for (std::size_t i = 0; i < ni; ++i) g.values.push_back(f(i + 0.5, j + 0.5));
  stubs::TopologyIj topology(ni, nj);
  stubs::GeometryRegular regularGeometry(KbVec3d(0, 0, 0), KbVec3d(1, 1, 0));
  stubs::SurfaceRectilinear rectilinearGeometry;
  // Collapsed to a single point, as in the volume test, so positions cannot contribute to a
  // correct result.
  stubs::GeometryIjFn curvilinearGeometry(
      [](std::size_t, std::size_t) { return KbVec3d(0, 0, 0); });
  const stubs::SurfaceMeshRegular regular(regularGeometry, topology);
  const stubs::SurfaceMeshRectilinear rectilinear(rectilinearGeometry, topology);
  const stubs::SurfaceMeshCurvilinear curvilinear(curvilinearGeometry, topology);
  std::vector<std::unique_ptr<KiPerCellToPerNodeExtractIj>> extractors;
  extractors.emplace_back(KiPerCellToPerNodeExtractIj::getNewInstance(regular));
  extractors.emplace_back(KiPerCellToPerNodeExtractIj::getNewInstance(rectilinear));
  // One of the three is made with the optional second argument, so both ways of creating an
  // extractor meet the same expectations.
  extractors.emplace_back(KiPerCellToPerNodeExtractIj::getNewInstance(curvilinear, true));
  for (const auto& x : extractors) {
    const KiScalardSetIj& out = x->extractScalarSet(g);
    // Inner nodes again, 4 * 3 of them, each with four cells placed symmetrically around it.
    for (std::size_t j = 1; j < nj; ++j)
      for (std::size_t i = 1; i < ni; ++i) EXPECT_NEAR(out.get(i, j), f(i, j), 1e-12);
  }
}

}  // namespace

}  // namespace test_kx_per_cell_to_per_node_extract_ijk
