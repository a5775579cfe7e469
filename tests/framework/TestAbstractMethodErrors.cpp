// Every interface default that a concrete class must override throws with its signature text.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "InterfaceStubs.h"

namespace test_abstract_method_errors {

// Checks the error that unimplemented interface defaults throw, from its message text to its place
// among the standard exceptions. A table pairs each signature with a call that reaches the
// default, and two tests walk that table. The first compares messages over repeated calls, the
// second catches the same error through its base classes. The remaining checks cover the message
// layout, copies, and an error raised in the middle of a stream dump.
TEST(AbstractMethodError, MessageLayout) {
  EXPECT_EQ(KiAbstractMethodError("KiCell::getIsoParametricCoord(size_t nodeIndex)").getMessage(),
            "method KiCell::getIsoParametricCoord(size_t nodeIndex) is not implemented !");
  // An empty signature leaves both surrounding spaces in place, hence the double space in the
  // expected text.
  EXPECT_EQ(KiAbstractMethodError("").getMessage(), "method  is not implemented !");

  const KiAbstractMethodError original("KiGeometry::getMin()");
  const KiAbstractMethodError copy = original;
  EXPECT_EQ(copy.getMessage(), original.getMessage());
}

namespace {

// Application meshes that override only their pure operations.
stubs::GeometryI geometry;
// The meshes in the table are built on these namespace-scope objects, so the lambdas capture
// nothing. Empty topologies are enough, because the calls on those meshes only ask for a clone.
stubs::SurfaceTopology surfaceTopology({}, 0, 0);
stubs::VolumeTopology volumeTopology({}, 0, 0);
stubs::LineTopology lineTopology({}, 0, 0);
stubs::VolumeTopologyIjk volumeTopologyIjk(0, 0, 0);
stubs::TopologyIj topologyIj(0, 0);
stubs::TopologyI topologyI(0);
stubs::GeometryRegular regular(KbVec3d(0, 0, 0), KbVec3d(1, 1, 1));
stubs::SurfaceGeometryRectilinear rectilinear;
stubs::GeometryIj geometryIj;

// One default to provoke. The signature is the exact text expected between "method " and " is not
// implemented !", so its spacing and punctuation count too.
struct Default {
  const char* signature;
  std::function<void()> call;
};

// Built on the first call and shared by both tests that walk it. Clone entries delete the returned
// pointer so that a default which wrongly returned would not leak; when it throws, the delete is
// never reached.
const std::vector<Default>& defaults() {
  static const std::vector<Default> table = {
      {"KiGeometry::getMin()", [] { stubs::BareGeometry().getMin(); }},
      {"KiGeometry::getMax()", [] { stubs::BareGeometry().getMax(); }},
      {"KiCell::getWeight(const KbVec3d &, std::vector<double>&)",
       [] {
         // One weight slot for each of the triangle's three nodes.
         std::vector<double> w(3);
         stubs::SurfaceCell({0, 1, 2}).getWeight(KbVec3d(0, 0, 0), w);
       }},
      {"KiCell::getIsoParametricCoord(size_t nodeIndex)",
       [] {
         stubs::SurfaceCell({0, 1, 2}).getIsoParametricCoord(0);
       }},
      {"KiCell::isPointInsideCell(const KbVec3d &point)",
       [] {
         std::vector<double> w(3);
         stubs::SurfaceCell({0, 1, 2}).isPointInsideCell(geometry, KbVec3d(0, 0, 0), w);
       }},
      {"KiVolumeCell::appendLocalNodesIndexOfFacet(size_t facet, std::vector<size_t>& facetNodes)",
       [] {
         std::vector<std::size_t> nodes;
         stubs::tetrahedron({0, 1, 2, 3}).appendLocalNodesIndexOfFacet(0, nodes);
       }},
      {"KiSurfaceMeshUnstructured::getNewClone()",
       [] { delete stubs::SurfaceMesh(geometry, surfaceTopology).getNewClone(); }},
      {"KiVolumeMeshUnstructured::getNewClone()",
       [] { delete stubs::VolumeMesh(geometry, volumeTopology).getNewClone(); }},
      {"KiLineMeshUnstructured::getNewClone()",
       [] { delete stubs::LineMesh(geometry, lineTopology).getNewClone(); }},
      {"KiVolumeMeshUnstructuredIjk::getNewClone()",
       [] { delete stubs::VolumeMeshIjk(geometry, volumeTopologyIjk).getNewClone(); }},
      {"KiSurfaceMeshRegular::getNewClone()",
       [] { delete stubs::SurfaceMeshRegular(regular, topologyIj).getNewClone(); }},
      {"KiSurfaceMeshRectilinear::getNewClone()",
       [] { delete stubs::SurfaceMeshRectilinear(rectilinear, topologyIj).getNewClone(); }},
      {"KiSurfaceMeshCurvilinear::getNewClone()",
       [] { delete stubs::SurfaceMeshCurvilinear(geometryIj, topologyIj).getNewClone(); }},
      {"KiLineMeshCurvilinear::getNewClone()",
       [] { delete stubs::LineMeshCurvilinear(geometry, topologyI).getNewClone(); }},
  };
  return table;
}

}  // namespace

TEST(AbstractMethodError, EveryThrowingDefault) {
  for (const Default& d : defaults()) {
    SCOPED_TRACE(d.signature);
    // Twice: a default throws on every call, nothing is remembered.
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        d.call();
        // Reached only when the call returns normally. The failure is not fatal, so the remaining
        // entries still run.
        ADD_FAILURE() << "no exception";
      } catch (const KiAbstractMethodError& e) {
        EXPECT_EQ(e.getMessage(), std::string("method ") + d.signature + " is not implemented !");
      }
    }
  }
}

// Each entry is called three times because a thrown exception ends in a single handler. The
// handlers go from std::exception through std::logic_error to the concrete type, and what() must
// carry the same text as getMessage().
TEST(AbstractMethodError, CaughtAsStandardExceptionNamingClassAndOperation) {
  // An application catching only standard exceptions learns which operation it left out.
  for (const Default& entry : defaults()) {
    const Default* d = &entry;
    SCOPED_TRACE(d->signature);
    const std::string expected = std::string("method ") + d->signature + " is not implemented !";
    try {
      d->call();
      ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), expected);
    }
    try {
      d->call();
      ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& e) {
      EXPECT_EQ(std::string(e.what()), expected);
    }
    try {
      d->call();
      ADD_FAILURE() << "no exception";
    } catch (const KiAbstractMethodError& e) {
      EXPECT_EQ(e.getMessage(), expected);
    }
  }
  // A copy keeps the text.
  const KiAbstractMethodError original("KiGeometry::getMax()");
  try {
    // Throws a copy and reads it through the base reference, so the text must survive both the
    // copying and the virtual what() call.
    throw KiAbstractMethodError(original);
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "method KiGeometry::getMax() is not implemented !");
  }
}

TEST(AbstractMethodError, GeometryRegularDumpPropagatesMissingBounds) {
  // A regular geometry that forgets getMin cannot be dumped; the error reaches the caller.
  struct NoBounds : KiGeometryRegular {
    std::size_t getTimeStamp() const override { return 0; }
  } g;
  std::ostringstream os;
  // The cast selects the stream operator of the KiGeometry interface. A dump that swallowed the
  // exception, or printed without asking for the bounds, would fail here.
  EXPECT_THROW(os << static_cast<const KiGeometry&>(g), KiAbstractMethodError);
}

}  // namespace test_abstract_method_errors
