// Defaults (the ijk row read among them) and byte-exact dumps of the geometry, topology and mesh
// interfaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <stdexcept>
#include <string>
#include <vector>

#include "InterfaceStubs.h"

namespace test_mesh_interfaces {

using stubs::dump;

namespace {

// Three nodes of a triangle and three spare ones, so that node ranges not starting at 0 show.
std::vector<KbVec3d> sixNodes() {
  return {KbVec3d(0, 0, 0), KbVec3d(1, 0, 0),   KbVec3d(0, 1, 0),
          KbVec3d(7, 8, 9), KbVec3d(0, 1.5, 2), KbVec3d(-1, 0, 0.25)};
}

}  // namespace

TEST(GeometryInterfaces, Defaults) {
  // An interface without a dump of its own prints nothing, not even a header.
  stubs::BareGeometry bare;
  EXPECT_EQ(dump(bare), "");

  stubs::SurfaceGeometryRectilinear rect;
  EXPECT_EQ(rect.getNormal(), KbVec3d(0, 0, 1));
  EXPECT_EQ(rect.getDistance(), 0.0);
  // The cast selects the root interface, so the test covers what a caller holding only a
  // KiGeometry gets.
  EXPECT_EQ(dump(static_cast<const KiGeometry&>(rect)), "");
}

TEST(GeometryInterfaces, RegularDump) {
  // The values -0.5 and 3.25 are exact in binary, so the expected text does not depend on
  // rounding.
  stubs::GeometryRegular g(KbVec3d(0, -0.5, 0), KbVec3d(1, 2, 3.25));
  EXPECT_EQ(dump(static_cast<const KiGeometry&>(g)),
            "#KiGeometryRegular\n#Min :(0,-0.5,0)\n#Max :(1,2,3.25)\n");
}

TEST(TopologyInterfaces, DefaultNamesAndFlags) {
  stubs::BareTopology bare;
  EXPECT_FALSE(bare.hasDeadCells());
  EXPECT_EQ(dump(bare), "");

  stubs::TopologyI t1(6);
  EXPECT_FALSE(t1.isDead(5));
  EXPECT_EQ(t1.getCellName(5), "5");
  EXPECT_EQ(t1.getCellName(12), "12");
  EXPECT_EQ(t1.getNodeName(40), "40");

  stubs::TopologyIj t2(6, 1);
  // The qualified call skips virtual dispatch and reaches the interface's own default, whatever
  // the stub overrides.
  EXPECT_FALSE(t2.KiTopologyIj::isDead(5, 0));
  EXPECT_EQ(t2.getCellName(5, 0), "(5,0)");
  EXPECT_EQ(t2.getNodeName(10, 11), "(10,11)");

  stubs::TopologyIjk t3(2, 3, 4);
  EXPECT_FALSE(t3.KiTopologyIjk::isDead(1, 2, 3));
  EXPECT_EQ(t3.getCellName(1, 2, 3), "(1,2,3)");
  EXPECT_EQ(t3.getNodeName(1, 20, 300), "(1,20,300)");

  stubs::VolumeTopologyIjk t4(1, 1, 1);
  EXPECT_EQ(t4.KiVolumeTopologyExplicitIjk::getBeginNodeId(), 0u);
  // The explicit std::size_t picks the overload with one index, which prints a plain number. The
  // overload with three indices below prints a triplet.
  EXPECT_EQ(t4.getNodeName(std::size_t{7}), "7");
  EXPECT_EQ(t4.getNodeName(1, 2, 3), "(1,2,3)");

  stubs::TopologyExplicitNoCells t5(1);
  // With no override, getCell returns a null pointer, so callers have to check it before use.
  EXPECT_EQ(t5.getCell(0), nullptr);
  EXPECT_EQ(t5.getBeginNodeId(), 0u);
}

TEST(TopologyInterfaces, TopologyIDump) {
  stubs::TopologyI t(3);
  EXPECT_EQ(dump(static_cast<const KiTopology&>(t)),
            "#mesh topology\n#numCells\n3\n#hasDeadCells\n0\n");
}

TEST(TopologyInterfaces, TopologyIjkDumpWithDeadCell) {
  stubs::TopologyIjk t(2, 1, 1);
  // The stub keeps the set of dead cells and the flag apart, so a test can make them disagree.
  // Both are needed for the list to be printed.
  t.dead.insert({1, 0, 0});
  t.deadFlag = true;
  const std::string expected =
      "#mesh topology Ijk\n#numCellsI\n2\n#numCellsJ\n1\n#numCellsK\n1\n#hasDeadCells\n1\n"
      "#deadCells:\n#deadCell(1,0,0)\n";
  EXPECT_EQ(dump(static_cast<const KiTopology&>(t)), expected);
  // Guards the expected text itself: nine lines of counts and flags, the list heading and one dead
  // cell.
  EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 11);

  // Dead cells are listed only when the topology says it has some.
  t.deadFlag = false;
  EXPECT_EQ(dump(static_cast<const KiTopology&>(t)),
            "#mesh topology Ijk\n#numCellsI\n2\n#numCellsJ\n1\n#numCellsK\n1\n#hasDeadCells\n0\n");
}

TEST(TopologyInterfaces, TopologyIjkDeadCellsInIjkOrder) {
  stubs::TopologyIjk t(2, 2, 2);
  t.deadFlag = true;
  t.dead = {{1, 0, 1}, {0, 1, 0}, {0, 0, 1}};
  EXPECT_EQ(dump(static_cast<const KiTopology&>(t)),
            "#mesh topology Ijk\n#numCellsI\n2\n#numCellsJ\n2\n#numCellsK\n2\n#hasDeadCells\n1\n"
            "#deadCells:\n#deadCell(0,0,1)\n#deadCell(0,1,0)\n#deadCell(1,0,1)\n");
}

TEST(TopologyInterfaces, TopologyIjDump) {
  stubs::TopologyIj t(2, 3);
  EXPECT_EQ(dump(static_cast<const KiTopology&>(t)),
            "#Mesh topology Ij\n#Num Cells I\n2\n#Num Cells J\n3\n#Has Dead Cells\n0\n");
  t.deadFlag = true;
  t.dead = {{1, 0}, {0, 2}};
  EXPECT_EQ(dump(static_cast<const KiTopology&>(t)),
            "#Mesh topology Ij\n#Num Cells I\n2\n#Num Cells J\n3\n#Has Dead Cells\n1\n"
            "#Dead Cells:\ndeadCell 0 2\ndeadCell 1 0\n");
}

TEST(TopologyInterfaces, ExplicitDumpsWithoutCells) {
  stubs::TopologyExplicitNoCells empty(0);
  EXPECT_EQ(dump(static_cast<const KiTopology&>(empty)), "# num cells\n0\n");

  // The default getCell gives no cell: the dump writes a placeholder instead of crashing.
  stubs::TopologyExplicitNoCells noCells(2);
  // In explicit dumps a dead cell is marked in its own heading and still listed, not collected in
  // a separate list.
  noCells.dead.insert(1);
  EXPECT_EQ(dump(static_cast<const KiTopology&>(noCells)),
            "# num cells\n2\n# cell #0\n(no cell)\n# cell #1 (dead)\n(no cell)\n");
}

TEST(TopologyInterfaces, ExplicitDumpsPerCellKind) {
  // The last two arguments are the node range, with the end excluded: 10 covers node 9. The dump
  // keeps the cell's node order and does not sort it.
  stubs::SurfaceTopology surface({stubs::SurfaceCell({4, 9, 2})}, 0, 10);
  EXPECT_EQ(dump(static_cast<const KiTopology&>(surface)),
            "#Surface topology explicitI \n# num cells\n1\n# cell #0\n"
            "# num cell's nodes\n3\n[4 9 2 ]\n");

  stubs::LineTopology line({stubs::LineCell({0, 1}), stubs::LineCell({1, 2})}, 0, 3);
  line.dead.insert(0);
  EXPECT_EQ(dump(static_cast<const KiTopology&>(line)),
            "#Line topology explicitI \n# num cells\n2\n"
            "# cell #0 (dead)\n# num cell's nodes\n2\n[0 1 ]\n"
            "# cell #1\n# num cell's nodes\n2\n[1 2 ]\n");

  // A tetrahedron has four triangular facets. Each edge is shared by two of them, so 4 * 3 / 2
  // gives the six edges, and every facet is printed with its own node order.
  stubs::VolumeTopology volume({stubs::tetrahedron({0, 1, 2, 3})}, 0, 4);
  EXPECT_EQ(dump(static_cast<const KiTopology&>(volume)),
            "#Volume topology explicitI \n# num cells\n1\n# cell #0\n"
            "# num cell's facets\n4\n# num cell's edges\n6\n# num cell's nodes\n4\n"
            "[0 1 2 ]\n[0 3 1 ]\n[1 3 2 ]\n[0 2 3 ]\n");
}

TEST(MeshInterfaces, SurfaceMeshUnstructuredPrintsOnlyItsNodeRange) {
  stubs::GeometryI g(sixNodes());
  // The range from 2 to 5 excludes its end, so nodes 2, 3 and 4 are printed with their real ids,
  // and nodes 0, 1 and 5 stay out although the geometry holds them.
  stubs::SurfaceTopology t({stubs::SurfaceCell({2, 3, 4})}, 2, 5);
  stubs::SurfaceMesh mesh(g, t);
  EXPECT_EQ(dump(static_cast<const KiMesh&>(mesh)),
            "#SurfaceMeshUnstructured\n#Geometry I\n2: (0,1,0)\n3: (7,8,9)\n4: (0,1.5,2)\n"
            "#Surface topology explicitI \n# num cells\n1\n# cell #0\n"
            "# num cell's nodes\n3\n[2 3 4 ]\n\n");
}

TEST(MeshInterfaces, VolumeAndLineMeshUnstructuredDumps) {
  stubs::GeometryI g(sixNodes());
  stubs::VolumeTopology vt({stubs::tetrahedron({1, 2, 3, 4})}, 1, 5);
  // Volume and line meshes print the topology first and the geometry after it, under its own
  // heading. The surface mesh above does it the other way round.
  stubs::VolumeMesh volume(g, vt);
  EXPECT_EQ(dump(static_cast<const KiMesh&>(volume)),
            "#KiVolumeMeshUnstructured\n#Volume topology explicitI \n# num cells\n1\n# cell #0\n"
            "# num cell's facets\n4\n# num cell's edges\n6\n# num cell's nodes\n4\n"
            "[1 2 3 ]\n[1 4 2 ]\n[2 4 3 ]\n[1 3 4 ]\n\n"
            "#mesh geometry\n1: (1,0,0)\n2: (0,1,0)\n3: (7,8,9)\n4: (0,1.5,2)\n");

  stubs::LineTopology lt({stubs::LineCell({0, 1})}, 0, 2);
  stubs::LineMesh line(g, lt);
  EXPECT_EQ(dump(static_cast<const KiMesh&>(line)),
            "#KiLineMeshUnstructured\n#Line topology explicitI \n# num cells\n1\n# cell #0\n"
            "# num cell's nodes\n2\n[0 1 ]\n\n#mesh geometry\n0: (0,0,0)\n1: (1,0,0)\n");
}

TEST(MeshInterfaces, VolumeMeshUnstructuredIjkDump) {
  stubs::GeometryI g(sixNodes());
  stubs::VolumeTopologyIjk t(1, 1, 1);
  // The tetrahedron does not show up in the dump, because this mesh prints its topology in the Ijk
  // form, which gives only counts and dead cells.
  t.cells.push_back(stubs::tetrahedron({0, 1, 2, 3}));
  // The end is excluded, so nodes 0 to 3 are printed.
  t.endNode = 4;
  stubs::VolumeMeshIjk mesh(g, t);
  EXPECT_EQ(dump(static_cast<const KiMesh&>(mesh)),
            "#KiVolumeMeshUnstructuredIjk\n#mesh topology Ijk\n#numCellsI\n1\n#numCellsJ\n1\n"
            "#numCellsK\n1\n#hasDeadCells\n0\n\n#mesh geometry\n"
            "0: (0,0,0)\n1: (1,0,0)\n2: (0,1,0)\n3: (7,8,9)\n");
}

TEST(MeshInterfaces, MeshIjkDefaultDumpHasNoDeadCellsNorGeometry) {
  stubs::TopologyIjk t(3, 2, 1);
  // The topology does report a dead cell. The expected text without it shows that the default mesh
  // dump leaves dead cells out, unlike the topology's own dump.
  t.deadFlag = true;
  t.dead.insert({0, 0, 0});
  stubs::VolumeMeshCurvilinear mesh(t);
  EXPECT_EQ(dump(static_cast<const KiMesh&>(mesh)),
            "#mesh topology\n#numCellsI\n3\n#numCellsJ\n2\n#numCellsK\n1\n");
}

TEST(MeshInterfaces, StructuredSurfaceMeshDumps) {
  stubs::TopologyIj t(2, 1);
  // All three surface meshes share this text. The extra newline at its end is the separator the
  // mesh writes after the topology.
  const std::string topo =
      "#Mesh topology Ij\n#Num Cells I\n2\n#Num Cells J\n1\n#Has Dead Cells\n0\n\n";

  stubs::GeometryRegular regularGeometry(KbVec3d(0, 0, 0), KbVec3d(2, 1, 0));
  stubs::SurfaceMeshRegular regular(regularGeometry, t);
  EXPECT_EQ(
      dump(static_cast<const KiMesh&>(regular)),
      "#SurfaceMeshRegular\n" + topo + "#KiGeometryRegular\n#Min :(0,0,0)\n#Max :(2,1,0)\n\n");

  // This geometry prints nothing, so only the newline that follows it remains after the topology
  // text. The curvilinear case below behaves the same way.
  stubs::SurfaceGeometryRectilinear rectGeometry;
  stubs::SurfaceMeshRectilinear rectilinear(rectGeometry, t);
  EXPECT_EQ(dump(static_cast<const KiMesh&>(rectilinear)),
            "#SurfaceMeshRectilinear\n" + topo + "\n");

  stubs::GeometryIj curvGeometry;
  stubs::SurfaceMeshCurvilinear curvilinear(curvGeometry, t);
  EXPECT_EQ(dump(static_cast<const KiMesh&>(curvilinear)),
            "#SurfaceMeshCurvilinear\n" + topo + "\n");
}

TEST(MeshInterfaces, LineMeshCurvilinearDumps) {
  stubs::GeometryI g(sixNodes());
  // A polyline of n cells has n + 1 nodes, but with zero cells the dump prints no node at all, not
  // node 0.
  stubs::TopologyI none(0);
  stubs::LineMeshCurvilinear empty(g, none);
  EXPECT_EQ(dump(static_cast<const KiMesh&>(empty)), "#num cell \n0\n#mesh geometry\n");

  // Three cells join four nodes, so ids 0 to 3 are printed.
  stubs::TopologyI three(3);
  stubs::LineMeshCurvilinear polyline(g, three);
  EXPECT_EQ(dump(static_cast<const KiMesh&>(polyline)),
            "#num cell \n3\n#mesh geometry\n0: (0,0,0)\n1: (1,0,0)\n2: (0,1,0)\n3: (7,8,9)\n");
}

TEST(MeshInterfaces, DumpsUseTheStreamFormat) {
  stubs::GeometryI g({KbVec3d(1.0 / 3.0, 2, 0)});
  // No cells but one node in the range, so a coordinate is still printed and the effect of the
  // precision can be seen.
  stubs::LineTopology t({}, 0, 1);
  stubs::LineMesh mesh(g, t);
  std::ostringstream os;
  // The precision is set on the stream before the mesh is written, and 1/3 comes out as 0.33. The
  // dump has to use the caller's stream settings and not its own.
  os << std::setprecision(2) << static_cast<const KiMesh&>(mesh);
  EXPECT_EQ(os.str(),
            "#KiLineMeshUnstructured\n#Line topology explicitI \n# num cells\n0\n\n"
            "#mesh geometry\n0: (0.33,2,0)\n");
}

namespace {

// Node (i, j, k) at values no two nodes share and that no rounding leaves alone.
KbVec3d oddNode(std::size_t i, std::size_t j, std::size_t k) {
  const double x = static_cast<double>(i), y = static_cast<double>(j), z = static_cast<double>(k);
  // Each component depends on a different index, so swapped or shifted indices change the result.
  // Node (0,0,0) gives sqrt(0.1), 1/3 and 1.
  return KbVec3d(std::sqrt(x + 0.1), 1.0 / (y + 3.0), std::exp(-z) + x * y);
}

// Logs the nodes it is asked for, in order; implements no row read of its own.
struct LoggingGeometryIjk : KiGeometryIjk {
  // Mutable because getCoord is const and still has to record the call.
  mutable std::vector<std::array<std::size_t, 3>> reads;
  KbVec3d getCoord(std::size_t i, std::size_t j, std::size_t k) const override {
    reads.push_back({i, j, k});
    return oddNode(i, j, k);
  }
  std::size_t getTimeStamp() const override { return 1; }
};

}  // namespace

// The default row read is getCoord node after node along the axis, bit for bit, writing count
// points and no more; an axis other than 0, 1, 2 throws before any read or write.
TEST(GeometryInterfaces, CoordRowDefaultReadsNodeAfterNode) {
  // A marker value that oddNode cannot produce, since its first two components are positive. A
  // slot that still holds it was not written.
  const KbVec3d untouched(-7, -7, -7);
  for (const stubs::RowCase& r : stubs::kRowCases) {
    SCOPED_TRACE(std::to_string(r.axis) + " from " + std::to_string(r.i) + "," +
                 std::to_string(r.j) + "," + std::to_string(r.k));
    LoggingGeometryIjk g;
    // One slot more than requested, so that a write past count is caught by the last check of the
    // loop.
    std::vector<KbVec3d> out(r.count + 1, untouched);
    static_cast<const KiGeometryIjk&>(g).getCoordRow(r.i, r.j, r.k, r.axis, r.count, out.data());
    // Asserted and not merely expected, because the loop below indexes reads up to count.
    ASSERT_EQ(g.reads.size(), r.count);
    for (std::size_t n = 0; n < r.count; ++n) {
      std::array<std::size_t, 3> v{r.i, r.j, r.k};
      // Only the coordinate along the axis moves. Starting at (2,1,0) with axis 1, the read for n
      // = 2 has to be (2,3,0).
      v[static_cast<std::size_t>(r.axis)] += n;
      EXPECT_EQ(g.reads[n], v);
      const KbVec3d expected = oddNode(v[0], v[1], v[2]);
      // Comparing bytes leaves no tolerance and also tells 0.0 from -0.0.
      EXPECT_EQ(std::memcmp(&out[n], &expected, sizeof expected), 0) << n;
    }
    EXPECT_EQ(out[r.count], untouched);
  }
  // These are the values just outside the valid range of 0 to 2, one on each side.
  for (int axis : {-1, 3}) {
    LoggingGeometryIjk g;
    KbVec3d out = untouched;
    EXPECT_THROW(g.getCoordRow(0, 0, 0, axis, 1, &out), std::invalid_argument);
    EXPECT_TRUE(g.reads.empty());
    EXPECT_EQ(out, untouched);
  }
}

// An application object implementing several interfaces of one family has one root.
namespace {

// Both bases lead to KiGeometry, and the single getTimeStamp here overrides it for both paths.
struct GridGeometry : KiGeometryIjk, KiGeometryRegular {
  // The stamp is taken once at construction, so repeated reads agree until someone assigns a new
  // one.
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  KbVec3d getMin() const override { return KbVec3d(0, 0, 0); }
  KbVec3d getMax() const override { return KbVec3d(1, 1, 1); }
  KbVec3d getCoord(std::size_t i, std::size_t j, std::size_t k) const override {
    return KbVec3d(static_cast<double>(i), static_cast<double>(j), static_cast<double>(k));
  }
  std::size_t getTimeStamp() const override { return stamp; }
};

}  // namespace

TEST(InterfaceRoots, OneObjectSeenThroughTwoInterfacesHasOneRoot) {
  GridGeometry grid;
  const KiGeometryIjk& asIjk = grid;
  const KiGeometryRegular& asRegular = grid;
  const KiGeometry& rootFromIjk = asIjk;
  const KiGeometry& rootFromRegular = asRegular;
  // Equal addresses mean there is one shared root object. With a separate root in each base, the
  // two conversions would lead to different addresses.
  EXPECT_EQ(&rootFromIjk, &rootFromRegular);
  EXPECT_EQ(rootFromIjk.getTimeStamp(), grid.stamp);
  EXPECT_EQ(rootFromRegular.getTimeStamp(), grid.stamp);
  EXPECT_EQ(dump(rootFromIjk), dump(rootFromRegular));
  // The text of the regular geometry appears even when the root was reached through KiGeometryIjk,
  // because the dump is resolved on the whole object.
  EXPECT_EQ(dump(rootFromIjk), "#KiGeometryRegular\n#Min :(0,0,0)\n#Max :(1,1,1)\n");
  // The cast starts from the root reached through KiGeometryIjk and arrives at the sibling
  // interface, so code holding only the root can still find what else the object implements.
  EXPECT_EQ(dynamic_cast<const KiGeometryRegular*>(&rootFromIjk), &asRegular);

  stubs::GeometryI g(sixNodes());
  stubs::VolumeTopologyIjk t(1, 1, 1);
  t.cells.push_back(stubs::tetrahedron({0, 1, 2, 3}));
  t.endNode = 4;
  stubs::VolumeMeshIjk mesh(g, t);
  // The same check for meshes, where the unstructured and the Ijk interface meet in one KiMesh.
  const KiMeshUnstructured& asUnstructured = mesh;
  const KiMeshIjk& asMeshIjk = mesh;
  const KiMesh& meshRoot1 = asUnstructured;
  const KiMesh& meshRoot2 = asMeshIjk;
  EXPECT_EQ(&meshRoot1, &meshRoot2);
  EXPECT_EQ(dump(meshRoot1), dump(meshRoot2));
  // The mesh hands back the very objects it was built from, not copies. The casts convert to the
  // returned interface type, so that addresses of the same subobject are compared.
  EXPECT_EQ(&asMeshIjk.getTopology(), static_cast<const KiTopologyIjk*>(&t));
  EXPECT_EQ(&asUnstructured.getGeometry(), static_cast<const KiGeometryI*>(&g));
}

}  // namespace test_mesh_interfaces
