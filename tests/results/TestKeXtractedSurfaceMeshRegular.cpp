// Regular and rectilinear result surfaces: one stamp for topology and geometry, the box, clear,
// clones and the dumps through every interface.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "InterfaceStubs.h"
#include "gridlux/KeXtractedSurfaceMeshRectilinear.h"
#include "gridlux/KeXtractedSurfaceMeshRegular.h"
#include "gridlux/KiAbstractMethodError.h"

namespace test_ke_xtracted_surface_mesh_regular {

namespace {

using stubs::dump;
using V = KbVec3<double>;

// The bounds of an empty box: the minimum is +kBig and the maximum -kBig, so that minimum >
// maximum marks it as empty.
constexpr double kBig = std::numeric_limits<double>::max();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The dump of one surface through the mesh, its topology and its geometry.
template <typename Mesh>
std::vector<std::string> dumpsThroughInterfaces(const Mesh& mesh) {
  return {dump(static_cast<const KiMesh&>(mesh)),
          dump(static_cast<const KiTopology&>(mesh.getTopology())),
          dump(static_cast<const KiGeometry&>(mesh.getGeometry()))};
}

template <typename Mesh>
void expectOneStamp(const Mesh& mesh) {
  // With a single stamp, a change to either part makes both look changed. A consumer may compare
  // just one of them, at the price of some needless updates.
  EXPECT_EQ(mesh.getTopology().getTimeStamp(), mesh.getGeometry().getTimeStamp());
}

// A 2 x 1 surface with cell (1,0) dead and a per-node scalar set "P" holding 1 to 6.
template <typename Mesh>
void build(Mesh& mesh) {
  // The dimensions come first, so that cell (1,0) exists when it is marked. Two by one cells have
  // 3 x 2 nodes, hence the size of the per-node set.
  mesh.setDimensions(2, 1);
  mesh.setDeadCell(1, 0, true);
  KeXtractedScalarSetIj<double>* p = mesh.addScalarSet("P", KiDataSet::PER_NODE);
  p->resize(3, 2);
  // Values start at 1, so an entry that was left at zero would show up in the minimum and in the
  // value lines.
  for (std::size_t i = 0; i < 6; ++i) p->set(i % 3, i / 3, static_cast<double>(i + 1));
}

// Topology and set texts are kept apart because each surface type writes its own geometry section
// between them. They serve the dumps of both types.
const char* const kBuiltTopology =
    "#Mesh topology Ij\n#Num Cells I\n2\n#Num Cells J\n1\n#Has Dead Cells\n1\n"
    "#Dead Cells:\ndeadCell 1 0\n";
const char* const kBuiltSets =
    "# num scalar sets\n1\n# scalar set #0\n"
    "# dataset name\nP\n# min \n1\n# max \n6\n# dataset size\n6\n1\n2\n3\n4\n5\n6\n"
    "# num vector sets\n0\n";

TEST(KeXtractedSurfaceMeshRegular, CornersTakeTheOneStamp) {
  KeXtractedSurfaceMeshRegular mesh;
  // A new regular surface has both corners at the origin, which is a box of one point. The
  // unstructured and rectilinear surfaces report an inverted box while they are empty.
  EXPECT_EQ(mesh.getMin(), V(0, 0, 0));
  EXPECT_EQ(mesh.getMax(), V(0, 0, 0));
  expectOneStamp(mesh);
  mesh.setDimensions(2, 3);
  const std::size_t dimensionsStamp = mesh.getTimeStamp();
  mesh.setMin(V(1, 2, 3));
  // The corner is set on the mesh and read through the geometry view, so the view must not hold a
  // value of its own that could lag behind.
  EXPECT_EQ(mesh.getGeometry().getMin(), V(1, 2, 3));
  EXPECT_GT(mesh.getTimeStamp(), dimensionsStamp);
  expectOneStamp(mesh);
  // A stamp is saved between the two setters to show that setMin and setMax each draw a new one.
  const std::size_t minStamp = mesh.getTimeStamp();
  mesh.setMax(V(4, 5, 6));
  EXPECT_GT(mesh.getGeometry().getTimeStamp(), minStamp);
  expectOneStamp(mesh);

  // The marked cell gives the clear something to reset: corners describe the box and stay, flags
  // describe the content and go.
  mesh.setDeadCell(1, 2, true);
  const std::size_t stamp = mesh.getTimeStamp();
  mesh.clear();  // corners stay
  EXPECT_GT(mesh.getTimeStamp(), stamp);
  expectOneStamp(mesh);
  EXPECT_EQ(mesh.getMin(), V(1, 2, 3));
  EXPECT_EQ(mesh.getMax(), V(4, 5, 6));
  EXPECT_FALSE(mesh.hasDeadCells());
}

TEST(KeXtractedSurfaceMeshRegular, DumpIsTheSameThroughEveryInterface) {
  KeXtractedSurfaceMeshRegular mesh;
  const std::string empty =
      "#SurfaceMeshRegular\n#Mesh topology Ij\n#Num Cells I\n0\n#Num Cells J\n0\n"
      "#Has Dead Cells\n0\n#KiGeometryRegular\n#Min :(0,0,0)\n#Max :(0,0,0)\n"
      "# num scalar sets\n0\n# num vector sets\n0\n";
  for (const std::string& text : dumpsThroughInterfaces(mesh)) EXPECT_EQ(text, empty);

  mesh.setMin(V(0, 0, 1));
  mesh.setMax(V(2, 1, 1));
  build(mesh);
  // The header of the surface is followed by topology, geometry and data sets, in the same order
  // as for the empty surface above.
  const std::string built = std::string("#SurfaceMeshRegular\n") + kBuiltTopology +
                            "#KiGeometryRegular\n#Min :(0,0,1)\n#Max :(2,1,1)\n" + kBuiltSets;
  for (const std::string& text : dumpsThroughInterfaces(mesh)) EXPECT_EQ(text, built);
}

TEST(KeXtractedSurfaceMeshRegular, CloneIsAnIndependentDeepCopy) {
  KeXtractedSurfaceMeshRegular mesh;
  mesh.setMin(V(-1, -1, 0));
  mesh.setMax(V(1, 1, 0));
  build(mesh);
  const KiSurfaceMeshRegular& asInterface = mesh;
  const std::unique_ptr<KiSurfaceMeshRegular> clone(asInterface.getNewClone());
  auto* copy = dynamic_cast<KeXtractedSurfaceMeshRegular*>(clone.get());
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, &mesh);
  EXPECT_EQ(copy->getTimeStamp(), mesh.getTimeStamp());
  EXPECT_EQ(copy->getMax(), V(1, 1, 0));
  EXPECT_TRUE(copy->isDead(1, 0));
  EXPECT_NE(copy->getScalarSet(0), mesh.getScalarSet(0));
  // The text is saved before the source changes, so the copy is compared with the old state and
  // not with the current source.
  const std::vector<std::string> before = dumpsThroughInterfaces(mesh);
  EXPECT_EQ(dumpsThroughInterfaces(*copy), before);

  mesh.clear();
  // Each change hits another part: clear the flags and set values, setDimensions the topology,
  // setMax the geometry. If an accessor of the copy led back to the source, five by five cells or
  // the corner (9,9,9) would appear in its dump.
  mesh.setDimensions(5, 5);
  mesh.setMax(V(9, 9, 9));
  EXPECT_EQ(dumpsThroughInterfaces(*copy), before);
}

TEST(KeXtractedSurfaceMeshRectilinear, DefaultsSettersAndOneStamp) {
  KeXtractedSurfaceMeshRectilinear mesh;
  EXPECT_EQ(mesh.getNormal(), V(0, 0, 1));
  EXPECT_EQ(mesh.getDistance(), 0.0);
  EXPECT_EQ(mesh.getNumXCoords() + mesh.getNumYCoords(), 0u);
  expectOneStamp(mesh);

  mesh.setDimensions(2, 1);
  std::size_t stamp = mesh.getTimeStamp();
  // Each setter is wrapped in a function so that one loop can apply the same checks after every
  // call.
  const std::vector<std::function<void()>> changes = {[&] {
                                                        mesh.setXCoords({0, 1, 3});
                                                      },
                                                      [&] {
                                                        mesh.setYCoords({5, 6});
                                                      },
                                                      [&] { mesh.setNormal(V(1, 0, 0)); },
                                                      [&] { mesh.setDistance(2.5); }};
  for (const auto& change : changes) {
    change();
    EXPECT_GT(mesh.getTimeStamp(), stamp);
    expectOneStamp(mesh);
    // The saved stamp moves along with the loop, so each setter is compared with the one before
    // it. Against a fixed start value, a setter that takes no stamp would go unnoticed after the
    // first.
    stamp = mesh.getTimeStamp();
  }
  const KiSurfaceGeometryRectilinear& g = mesh.getGeometry();
  EXPECT_EQ(g.getX(2), 3.0);
  EXPECT_EQ(g.getY(1), 6.0);
  EXPECT_EQ(g.getNormal(), V(1, 0, 0));
  EXPECT_EQ(g.getDistance(), 2.5);

  mesh.setDeadCell(0, 0, true);
  mesh.clear();  // arrays emptied, plane kept
  EXPECT_GT(mesh.getTimeStamp(), stamp);
  expectOneStamp(mesh);
  EXPECT_EQ(mesh.getNumXCoords() + mesh.getNumYCoords(), 0u);
  EXPECT_EQ(mesh.getNormal(), V(1, 0, 0));
  EXPECT_EQ(mesh.getDistance(), 2.5);
  EXPECT_FALSE(mesh.hasDeadCells());
  // The cell counts survive the clear although the coordinate arrays are now empty. Until they are
  // refilled, code must not derive coordinate indices from the counts.
  EXPECT_EQ(mesh.getNumCellsI(), 2u);
}

TEST(KeXtractedSurfaceMeshRectilinear, DumpIsTheSameThroughEveryInterface) {
  KeXtractedSurfaceMeshRectilinear mesh;
  const std::string empty =
      "#KiSurfaceMeshRectilinear\n#Mesh topology Ij\n#Num Cells I\n0\n#Num Cells J\n0\n"
      "#Has Dead Cells\n0\n#KiSurfaceGeometryRectilinear\n#normal : \n(0,0,1)\n"
      "#distance : \n0\n\n# num scalar sets\n0\n# num vector sets\n0\n";
  for (const std::string& text : dumpsThroughInterfaces(mesh)) EXPECT_EQ(text, empty);

  build(mesh);
  // Two X values and one Y value are fewer than the 3 and 2 that 2 x 1 cells need. The setters
  // accept them, and the dump lists the coordinates held, not the number the cells imply.
  mesh.setXCoords({0, 1});
  mesh.setYCoords({5});
  const std::string built = std::string("#KiSurfaceMeshRectilinear\n") + kBuiltTopology +
                            "#KiSurfaceGeometryRectilinear\n#normal : \n(0,0,1)\n"
                            "#distance : \n0\n#X(0)=0\n#X(1)=1\n#Y(0)=5\n\n" +
                            kBuiltSets;
  for (const std::string& text : dumpsThroughInterfaces(mesh)) EXPECT_EQ(text, built);
}

TEST(KeXtractedSurfaceMeshRectilinear, BoxFollowsThePlaneAxes) {
  struct Case {
    const char* what;
    // The component of largest magnitude picks the axis that takes the distance. X and Y values
    // fill the two remaining axes in ascending order.
    V normal;
    std::vector<double> x, y;
    V min, max;
  };
  // One empty coordinate list empties the whole box, including the distance axis and the axis
  // whose list has values.
  const V empty(kBig, kBig, kBig);
  // X = {3, -1, 2}, Y = {10, 20}, distance 7 throughout.
  const std::vector<double> x = {3, -1, 2}, y = {10, 20};
  // With normal (0,1,0) the distance 7 goes to y, X to x and Y to z, which gives (-1,7,10) to
  // (3,7,20). Sign and length of the normal do not alter the distance: (0,-1,0) and (0.6,0.6,0.2)
  // give the same box. A zero normal is a three-way tie and so falls to z.
  const std::vector<Case> cases = {
      {"normal along z", V(0, 0, 1), x, y, V(-1, 10, 7), V(3, 20, 7)},
      {"normal along x", V(1, 0, 0), x, y, V(7, -1, 10), V(7, 3, 20)},
      {"normal along y", V(0, 1, 0), x, y, V(-1, 7, 10), V(3, 7, 20)},
      {"negative normal", V(0, -1, 0), x, y, V(-1, 7, 10), V(3, 7, 20)},
      {"tie goes to the later axis", V(0.6, 0.6, 0.2), x, y, V(-1, 7, 10), V(3, 7, 20)},
      {"three-way tie gives z", V(1, 1, 1), x, y, V(-1, 10, 7), V(3, 20, 7)},
      {"NaN component counts 0", V(kNaN, 0.5, 0), x, y, V(-1, 7, 10), V(3, 7, 20)},
      {"zero normal gives z", V(0, 0, 0), x, y, V(-1, 10, 7), V(3, 20, 7)},
      {"NaN values are skipped", V(0, 0, 1), {kNaN, 4, kNaN}, {kNaN, -2}, V(4, -2, 7), V(4, -2, 7)},
      {"no X values", V(0, 0, 1), {}, y, empty, -empty},
      {"no Y values", V(1, 0, 0), x, {}, empty, -empty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new surface for each case keeps coordinates or a normal from leaking into the next one.
    KeXtractedSurfaceMeshRectilinear mesh;
    mesh.setNormal(c.normal);
    mesh.setDistance(7);
    mesh.setXCoords(c.x);
    mesh.setYCoords(c.y);
    const KiGeometry& g = mesh.getGeometry();
    EXPECT_EQ(g.getMin(), c.min);
    EXPECT_EQ(g.getMax(), c.max);
  }
  KeXtractedSurfaceMeshRectilinear fresh;
  // The default distance 0 is a valid number, yet without coordinates the box is empty on all
  // three axes.
  EXPECT_EQ(fresh.getMin(), empty);
  EXPECT_EQ(fresh.getMax(), -empty);
  fresh.setXCoords({1});
  fresh.setYCoords({1});
  fresh.setDistance(kNaN);  // NaN never becomes a bound, on the distance axis either
  // A NaN distance leaves just its own axis inverted, while x and y keep their bounds. A test for
  // an empty box that looks at x alone would miss this.
  EXPECT_EQ(fresh.getMin(), V(1, 1, kBig));
  EXPECT_EQ(fresh.getMax(), V(1, 1, -kBig));
}

TEST(KeXtractedSurfaceMeshRectilinear, CloneIsAnIndependentDeepCopy) {
  KeXtractedSurfaceMeshRectilinear mesh;
  build(mesh);
  mesh.setXCoords({0, 0.5, 2});
  mesh.setYCoords({1, 4});
  mesh.setNormal(V(0, 1, 0));
  mesh.setDistance(-3);
  const KiSurfaceMeshRectilinear& asInterface = mesh;
  const std::unique_ptr<KiSurfaceMeshRectilinear> clone(asInterface.getNewClone());
  auto* copy = dynamic_cast<KeXtractedSurfaceMeshRectilinear*>(clone.get());
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, &mesh);
  EXPECT_EQ(copy->getTimeStamp(), mesh.getTimeStamp());
  EXPECT_EQ(copy->getGeometry().getX(1), 0.5);
  EXPECT_EQ(copy->getNormal(), V(0, 1, 0));
  // The normal along y sends the distance -3 to y and the Y values to z, so the minimum is (0, -3,
  // 1). This shows that the copy took over coordinates, normal and distance together.
  EXPECT_EQ(copy->getMin(), V(0, -3, 1));
  EXPECT_NE(copy->getScalarSet(0), mesh.getScalarSet(0));
  const std::vector<std::string> before = dumpsThroughInterfaces(mesh);
  EXPECT_EQ(dumpsThroughInterfaces(*copy), before);

  mesh.clear();
  // Turning the normal changes the dump of the source and the axes of its box, so a plane shared
  // with the copy would show below.
  mesh.setNormal(V(0, 0, 1));
  EXPECT_EQ(dumpsThroughInterfaces(*copy), before);
}

// Result surfaces that do not provide their own clone.
struct NoCloneRegular : KeXSurfaceMeshRegular {
  // The parts are members returned by reference, so they live as long as the surface. Clone is
  // left out and falls back to the base.
  stubs::TopologyIj topology{0, 0};
  stubs::GeometryRegular geometry{V(0, 0, 0), V(1, 1, 1)};
  const KiTopologyIj& getTopology() const override { return topology; }
  const KiGeometryRegular& getGeometry() const override { return geometry; }
};
struct NoCloneRectilinear : KeXSurfaceMeshRectilinear {
  stubs::TopologyIj topology{0, 0};
  stubs::SurfaceGeometryRectilinear geometry;
  const KiTopologyIj& getTopology() const override { return topology; }
  const KiSurfaceGeometryRectilinear& getGeometry() const override { return geometry; }
};

TEST(KeXSurfaceMeshRegular, CloneWithoutOverrideThrows) {
  // The text serves twice, as the trace label and as the middle of the expected message. The
  // temporary surface lives until the end of its statement and is destroyed during unwinding when
  // getNewClone throws.
  const std::vector<std::pair<std::string, std::function<void()>>> calls = {
      {"KeXSurfaceMeshRegular::getNewClone()", [] { delete NoCloneRegular().getNewClone(); }},
      {"KeXSurfaceMeshRectilinear::getNewClone()",
       [] { delete NoCloneRectilinear().getNewClone(); }},
  };
  for (const auto& call : calls) {
    SCOPED_TRACE(call.first);
    try {
      call.second();
      // ADD_FAILURE records the error and goes on, so the second class is still checked. FAIL
      // would return from the test here.
      ADD_FAILURE() << "nothing thrown";
    } catch (const KiAbstractMethodError& e) {
      // The expected name is that of the base class holding the default, not of the struct it was
      // called on.
      EXPECT_EQ(e.getMessage(), "method " + call.first + " is not implemented !");
    }
  }
}

}  // namespace

}  // namespace test_ke_xtracted_surface_mesh_regular
