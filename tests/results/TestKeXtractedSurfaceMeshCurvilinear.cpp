// The curvilinear result surface and its point grid: sizing, stamps, clear, clones and dumps.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "InterfaceStubs.h"
#include "gridlux/KeXtractedSurfaceMeshCurvilinear.h"
#include "gridlux/KiAbstractMethodError.h"

namespace test_ke_xtracted_surface_mesh_curvilinear {

namespace {

using stubs::dump;
using V = KbVec3<double>;

// One more than this wraps to 0, which is what happens to a point count derived from a cell count
// of this size.
constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();

// Gives access to the point counts and indices of the grid inside a mesh. As a cast to a reference
// it throws std::bad_cast on any other geometry and never gives null.
const KeXtractedGeometryIj& pointsOf(const KeXtractedSurfaceMeshCurvilinear& mesh) {
  return dynamic_cast<const KeXtractedGeometryIj&>(mesh.getGeometry());
}

// A 2 x 1 surface: point (i, j) at (i, j, 10), cell (1,0) dead, a per-cell scalar set "C".
void build(KeXtractedSurfaceMeshCurvilinear& mesh) {
  // Starting from a clear makes the result the same for a new mesh and for one used before.
  mesh.clear();
  // This must come before the points and the dead cell, since it sizes both: 2 x 1 cells need 3 x
  // 2 points.
  mesh.setDimensions(2, 1);
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 2; ++j)
      mesh.setCoord(i, j, V(static_cast<double>(i), static_cast<double>(j), 10));
  mesh.setDeadCell(1, 0, true);
  KeXtractedScalarSetIj<double>* c = mesh.addScalarSet("C", KiDataSet::PER_CELL);
  // The data set has its own extents, set here to one value for each cell.
  c->resize(2, 1);
  c->set(0, 0, 7);
  c->set(1, 0, 8);
}

// The empty texts are kept in parts because a mesh dump joins topology, grid and sets.
const char* const kEmptyTopology =
    "#Mesh topology Ij\n#Num Cells I\n0\n#Num Cells J\n0\n#Has Dead Cells\n0\n";
const char* const kEmptyGrid = "#Geometry IJ\n# dataset size I\n0\n# dataset size J\n0\n";
// Points are listed with j running fastest, (0,0), (0,1), (1,0), although i runs fastest in the
// flat index. Data set values follow in flat order.
const char* const kBuilt =
    "#Mesh topology Ij\n#Num Cells I\n2\n#Num Cells J\n1\n#Has Dead Cells\n1\n"
    "#Dead Cells:\ndeadCell 1 0\n"
    "#Geometry IJ\n# dataset size I\n3\n# dataset size J\n2\n"
    "(0,0,10)\n(0,1,10)\n(1,0,10)\n(1,1,10)\n(2,0,10)\n(2,1,10)\n\n"
    "# num scalar sets\n1\n# scalar set #0\n"
    "# dataset name\nC\n# min \n7\n# max \n8\n# dataset size\n2\n7\n8\n"
    "# num vector sets\n0\n";

// Dumps the surface once as a mesh and once through its topology. Tests expect the full text from
// both, so the topology must lead to the dump of the whole surface.
std::vector<std::string> meshDumps(const KeXtractedSurfaceMeshCurvilinear& mesh) {
  return {dump(static_cast<const KiMesh&>(mesh)),
          dump(static_cast<const KiTopology&>(mesh.getTopology()))};
}

TEST(KeXtractedSurfaceMeshCurvilinear, NewSurfaceIsEmptyAndDumpsSo) {
  const KeXtractedSurfaceMeshCurvilinear mesh;
  EXPECT_EQ(mesh.getNumCellsI() + mesh.getNumCellsJ(), 0u);
  EXPECT_FALSE(mesh.hasDeadCells());
  // Zero cells here go with zero points, not with the single point that adding one to each count
  // would give.
  EXPECT_EQ(pointsOf(mesh).getNumPointsI() + pointsOf(mesh).getNumPointsJ(), 0u);
  EXPECT_EQ(dump(mesh.getGeometry()), kEmptyGrid);
  const std::string empty =
      std::string(kEmptyTopology) + kEmptyGrid + "\n# num scalar sets\n0\n# num vector sets\n0\n";
  for (const std::string& text : meshDumps(mesh)) EXPECT_EQ(text, empty);
}

TEST(KeXtractedSurfaceMeshCurvilinear, SetDimensionsSizesCellsAndPoints) {
  KeXtractedSurfaceMeshCurvilinear mesh;
  // Topology and grid carry separate stamps, and setDimensions has to renew both.
  const std::size_t topologyStamp = mesh.getTimeStamp();
  const std::size_t gridStamp = mesh.getGeometry().getTimeStamp();
  mesh.setDimensions(2, 3);
  EXPECT_GT(mesh.getTimeStamp(), topologyStamp);
  EXPECT_GT(mesh.getGeometry().getTimeStamp(), gridStamp);
  EXPECT_EQ(mesh.getNumCellsI(), 2u);
  EXPECT_EQ(mesh.getNumCellsJ(), 3u);
  const KeXtractedGeometryIj& grid = pointsOf(mesh);
  // Each direction has one point more than cells: 2 x 3 cells give 3 x 4 points.
  ASSERT_EQ(grid.getNumPointsI(), 3u);
  ASSERT_EQ(grid.getNumPointsJ(), 4u);
  // Points not yet written lie at the origin.
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 4; ++j) EXPECT_EQ(grid.getCoord(i, j), V(0, 0, 0));

  // Point (i, j) holds its own flat index i + 3 j: (2,3) is the last one, 11.
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 4; ++j)
      mesh.setCoord(i, j, V(static_cast<double>(i + 3 * j), 0, 0));
  // Since every point was given a different number, two index pairs sharing one position would
  // have overwritten each other.
  EXPECT_EQ(grid.getCoord(2, 3), V(11, 0, 0));
  // 2 + 3 x 3 = 11, with the stride being the 3 points along i, not the 2 cells.
  EXPECT_EQ(grid.getIndex(2, 3), 11u);
  EXPECT_EQ(grid.getMax(), V(11, 0, 0));
  EXPECT_EQ(grid.getMin(), V(0, 0, 0));
}

TEST(KeXtractedGeometryIj, PointWritesKeepTheStampButRenewTheBox) {
  KeXtractedGeometryIj grid;
  grid.setDimension(2, 2);
  const std::size_t stamp = grid.getTimeStamp();
  EXPECT_EQ(grid.getMax(), V(0, 0, 0));  // box cached
  // The other three points stay at the origin, so only x and z of the maximum and y of the minimum
  // move.
  grid.setCoord(1, 1, V(5, -1, 2));
  EXPECT_EQ(grid.getTimeStamp(), stamp);
  EXPECT_EQ(grid.getMax(), V(5, 0, 2));
  EXPECT_EQ(grid.getMin(), V(0, -1, 0));

  const KeXtractedGeometryIj copy(grid);
  // The copy keeps the stamp from setDimension, as the point write did not take one.
  EXPECT_EQ(copy.getTimeStamp(), stamp);
  EXPECT_EQ(dump(copy), dump(grid));
  EXPECT_EQ(dump(grid),
            "#Geometry IJ\n# dataset size I\n2\n# dataset size J\n2\n"
            "(0,0,0)\n(0,0,0)\n(0,0,0)\n(5,-1,2)\n");
}

// setLattice writes what setDimension and a setCoord per point write, growing or shrinking the
// grid, with a new stamp; a size past size_t changes nothing.
TEST(KeXtractedGeometryIj, SetLatticeEqualsSetDimensionAndPointWrites) {
  // One starting point for each i. The array must hold at least as many entries as the grid has
  // points along i, at most 3 here.
  const std::vector<V> along = {V(0.5, -1, 2), V(1.25, 0.1, -3), V(7, 3, 0.3)};
  const V step(0.1, 0.7, -0.2);
  KeXtractedGeometryIj lattice;
  // One lattice object goes through all sizes, from 8 points to 6 to 1, so points left over from
  // the previous size would show in the dump.
  for (const auto& size :
       std::vector<std::pair<std::size_t, std::size_t>>{{2, 4}, {3, 2}, {1, 1}}) {
    SCOPED_TRACE(std::to_string(size.first) + " x " + std::to_string(size.second));
    KeXtractedGeometryIj written;
    written.setDimension(size.first, size.second);
    for (std::size_t j = 0; j < size.second; ++j)
      for (std::size_t i = 0; i < size.first; ++i)
        written.setCoord(i, j, along[i] + step * static_cast<double>(j));
    const std::size_t stamp = lattice.getTimeStamp();
    lattice.setLattice(size.first, size.second, along.data(), step);
    EXPECT_NE(lattice.getTimeStamp(), stamp);
    EXPECT_EQ(dump(lattice), dump(written));
    // The dump prints rounded numbers; comparing the maximum exactly also catches a small
    // difference in the arithmetic.
    EXPECT_EQ(lattice.getMax(), written.getMax());
  }
  const std::string before = dump(lattice);
  const std::size_t stamp = lattice.getTimeStamp();
  // There are only three starting points, so the size must be refused before a single one is read.
  EXPECT_THROW(lattice.setLattice(kMax, 2, along.data(), step), std::length_error);
  EXPECT_EQ(dump(lattice), before);
  EXPECT_EQ(lattice.getTimeStamp(), stamp);
}

// Indices outside the grid and sizes past size_t are refused before anything changes.
TEST(KeXtractedGeometryIj, BadIndicesAndSizesAreRefused) {
#ifdef NDEBUG
  KeXtractedGeometryIj grid;
  // Valid indices are i below 3 and j below 2.
  grid.setDimension(3, 2);
  // (3,0) has flat index 3, which is below the count of 6, so each index has to be checked against
  // its own extent. The pairs with kMax could also wrap in the flat index.
  const std::vector<std::pair<std::size_t, std::size_t>> outside = {
      {3, 0}, {0, 2}, {2, 2}, {kMax, 0}, {0, kMax}, {kMax, kMax}};
  for (const auto& ij : outside) {
    SCOPED_TRACE(std::to_string(ij.first) + "," + std::to_string(ij.second));
    EXPECT_THROW(grid.getCoord(ij.first, ij.second), std::out_of_range);
    EXPECT_THROW(grid.setCoord(ij.first, ij.second, V(1, 1, 1)), std::out_of_range);
  }
  const std::string before = dump(grid);
  // The failed call must leave the 3 x 2 grid in place, as the equal dumps show.
  EXPECT_THROW(grid.setDimension(kMax, 2), std::length_error);
  EXPECT_EQ(dump(grid), before);

  KeXtractedSurfaceMeshCurvilinear mesh;
  mesh.setDimensions(1, 1);
  // The first two wrap when one is added to the cell count. In the last, each point count fits as
  // half the range of size_t, but their product wraps to 0.
  for (const auto& size : std::vector<std::pair<std::size_t, std::size_t>>{
           {kMax, 0}, {0, kMax}, {kMax / 2, kMax / 2}}) {
    EXPECT_THROW(mesh.setDimensions(size.first, size.second), std::length_error);
    // Neither half may change: still one cell along i, and two points along j in the grid.
    EXPECT_EQ(mesh.getNumCellsI(), 1u);
    EXPECT_EQ(pointsOf(mesh).getNumPointsJ(), 2u);
  }
#else
  // Reported as skipped, so a debug run does not count as having checked the refusals.
  GTEST_SKIP() << "out-of-range indices assert in debug builds";
#endif
}

// clear also forgets the extents, so nothing reads past the emptied points afterwards.
TEST(KeXtractedSurfaceMeshCurvilinear, ClearEmptiesPointsSetsAndExtents) {
  KeXtractedSurfaceMeshCurvilinear mesh;
  build(mesh);
  const std::size_t topologyStamp = mesh.getTimeStamp();
  const std::size_t gridStamp = mesh.getGeometry().getTimeStamp();
  // After this the mesh is usable again, but has to be given dimensions before points are written.
  mesh.clear();
  EXPECT_GT(mesh.getTimeStamp(), topologyStamp);
  EXPECT_GT(mesh.getGeometry().getTimeStamp(), gridStamp);
  EXPECT_FALSE(mesh.hasDeadCells());
  // Set C stays attached by name, with no values left.
  ASSERT_EQ(mesh.getNumScalarSets(), 1u);
  EXPECT_NE(dump(static_cast<const KiMesh&>(mesh)).find("# dataset name\nC\n# dataset size\n0\n"),
            std::string::npos);
  EXPECT_EQ(dump(mesh.getGeometry()), kEmptyGrid);
#ifdef NDEBUG
  // Even the first point is refused, as both extents are now 0.
  EXPECT_THROW(mesh.getGeometry().getCoord(0, 0), std::out_of_range);
#endif
  // The points are at the origin again and not at the earlier (i, j, 10), so old coordinates do
  // not return with the new size.
  mesh.setDimensions(1, 1);
  for (std::size_t i = 0; i < 2; ++i)
    for (std::size_t j = 0; j < 2; ++j) EXPECT_EQ(mesh.getGeometry().getCoord(i, j), V(0, 0, 0));
}

TEST(KeXtractedSurfaceMeshCurvilinear, DumpAndIndependentClone) {
  KeXtractedSurfaceMeshCurvilinear mesh;
  build(mesh);
  for (const std::string& text : meshDumps(mesh)) EXPECT_EQ(text, kBuilt);

  const KiSurfaceMeshCurvilinear& asInterface = mesh;
  // The caller owns the clone, so it goes straight into a unique_ptr.
  const std::unique_ptr<KiSurfaceMeshCurvilinear> clone(asInterface.getNewClone());
  auto* copy = dynamic_cast<KeXtractedSurfaceMeshCurvilinear*>(clone.get());
  ASSERT_NE(copy, nullptr);
  // The clone takes over both stamps, which marks it as holding the same data as its source.
  EXPECT_EQ(copy->getTimeStamp(), mesh.getTimeStamp());
  EXPECT_EQ(copy->getGeometry().getTimeStamp(), mesh.getGeometry().getTimeStamp());
  // Grid and data sets must be separate objects, or changes to the source would reach the clone.
  EXPECT_NE(&copy->getGeometry(), &mesh.getGeometry());
  EXPECT_NE(copy->getScalarSet(0), mesh.getScalarSet(0));
  EXPECT_EQ(meshDumps(*copy), meshDumps(mesh));

  // The source is emptied and refilled with a larger grid, which would alter the clone if any
  // point or cell were shared.
  mesh.clear();
  mesh.setDimensions(4, 4);
  mesh.setCoord(0, 0, V(9, 9, 9));
  for (const std::string& text : meshDumps(*copy)) EXPECT_EQ(text, kBuilt);
  // A clone of the clone must be complete too, with nothing lost on the second round.
  const std::unique_ptr<KiSurfaceMeshCurvilinear> second(copy->getNewClone());
  for (const std::string& text :
       meshDumps(*dynamic_cast<KeXtractedSurfaceMeshCurvilinear*>(second.get())))
    EXPECT_EQ(text, kBuilt);
}

// Curvilinear result surfaces that do not provide their own clone.
struct NoCloneCurvilinear : KeXSurfaceMeshCurvilinear {
  // Empty members satisfy the pure virtual getters; the test never looks at their content.
  stubs::TopologyIj topology{0, 0};
  stubs::GeometryIj geometry;
  const KiTopologyIj& getTopology() const override { return topology; }
  const KiGeometryIj& getGeometry() const override { return geometry; }
};
// This one derives directly from the interface an application would implement, so it reaches the
// base version of getNewClone, not the one of the result class.
struct NoCloneApplication : KiSurfaceMeshCurvilinear {
  stubs::TopologyIj topology{0, 0};
  stubs::GeometryIj geometry;
  const KiTopologyIj& getTopology() const override { return topology; }
  const KiGeometryIj& getGeometry() const override { return geometry; }
};

TEST(KeXSurfaceMeshCurvilinear, CloneWithoutOverrideThrows) {
  // Each name is used twice, as the trace label and as the text expected inside the message.
  const std::vector<std::pair<std::string, std::function<void()>>> calls = {
      {"KeXSurfaceMeshCurvilinear::getNewClone()",
       [] { delete NoCloneCurvilinear().getNewClone(); }},
      {"KiSurfaceMeshCurvilinear::getNewClone()",
       [] { delete NoCloneApplication().getNewClone(); }},
  };
  for (const auto& call : calls) {
    SCOPED_TRACE(call.first);
    // The message is checked as well as the type, so the exception is caught by hand.
    try {
      call.second();
      // Reached only if a clone was returned; the delete in the lambda has then already released
      // it.
      ADD_FAILURE() << "nothing thrown";
    } catch (const KiAbstractMethodError& e) {
      // The message names the class whose default ran, which tells the two cases apart.
      EXPECT_EQ(e.getMessage(), "method " + call.first + " is not implemented !");
    }
  }
}

}  // namespace

}  // namespace test_ke_xtracted_surface_mesh_curvilinear
