// Polyline results: cell counts, clearing, clones and dumps.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "InterfaceStubs.h"
#include "gridlux/KeStreamlineMesh.h"
#include "gridlux/KiAbstractMethodError.h"

namespace test_ke_streamline_mesh {

namespace {

using stubs::dump;
using V = KbVec3<double>;
// The largest std::size_t, given as the cell id of one point to show that such a point still
// counts like the others.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

TEST(KeStreamlineMesh, CellsFollowPoints) {
  // The number of points added, the cells they must give, and the start of the dump.
  struct Case {
    int points;
    std::size_t cells;
    const char* dump;
  };
  const Case cases[] = {
      {0, 0, "# KeStreamlineMesh\n#num cell \n0\n#mesh geometry\n"},
      {1, 0, "# KeStreamlineMesh\n#num cell \n0\n#mesh geometry\n"},
      {3, 2,
       "# KeStreamlineMesh\n#num cell \n2\n#mesh geometry\n0: (0,0,0)\n1: (1,0.5,0)\n"
       "2: (2,1,0)\n"},
  };
  for (const Case& c : cases) {
    KeStreamlineMesh line;
    const std::size_t stamp = line.getTopology().getTimeStamp();
    const std::size_t geometryStamp = line.getGeometry().getTimeStamp();
    // Point i lies at (i, i/2, 0). Its cell id is 10 + i, except for the second point, which gets
    // kNone.
    for (int i = 0; i < c.points; ++i) line.addPoint(V(i, 0.5 * i, 0), i == 1 ? kNone : 10u + i);
    EXPECT_EQ(line.getNumPoints(), static_cast<std::size_t>(c.points));
    // Each point after the first closes one segment, so 3 points give 2 cells, while 0 and 1
    // points both give none.
    EXPECT_EQ(line.getTopology().getNumCells(), c.cells);
    EXPECT_EQ(line.getCellIds().size(), line.getNumPoints());
    EXPECT_EQ(line.getTopology().getTimeStamp(), stamp) << "appending takes no stamp";
    EXPECT_EQ(line.getGeometry().getTimeStamp(), geometryStamp);
    const std::string text = dump(line);
    // Only the beginning is compared, because the dump goes on with the data sets, whose count is
    // looked up in the next check.
    EXPECT_EQ(text.substr(0, std::string(c.dump).size()), c.dump);
    EXPECT_NE(text.find("# num scalar sets\n0\n"), std::string::npos) << text;
  }
}

TEST(KeStreamlineMesh, ClearKeepsSetsAttachedAndTakesNewStamps) {
  KeStreamlineMesh line(16);
  for (int i = 0; i < 3; ++i) line.addPoint(V(i, 0, 0), i);
  auto* s = line.addScalarSet("t", KiDataSet::PER_NODE);
  // The data sets do not grow with the points; the test sizes them itself to one value per point.
  s->resize(3);
  auto* v = line.addVec3Set("u", KiDataSet::PER_NODE);
  v->resize(3);
  const std::size_t topo = line.getTopology().getTimeStamp();
  const std::size_t geo = line.getGeometry().getTimeStamp();
  const std::size_t sStamp = s->getTimeStamp();
  line.clear();
  EXPECT_EQ(line.getNumPoints(), 0u);
  EXPECT_EQ(line.getTopology().getNumCells(), 0u);
  EXPECT_TRUE(line.getCellIds().empty());
  EXPECT_GT(line.getTopology().getTimeStamp(), topo);
  EXPECT_GT(line.getGeometry().getTimeStamp(), geo);
  ASSERT_EQ(line.getNumScalarSets(), 1u);
  ASSERT_EQ(line.getNumVec3Sets(), 1u);
  // Clearing empties the set but keeps the object, so a pointer taken before the clear can still
  // be used.
  EXPECT_EQ(line.getScalarSet(0), s);
  EXPECT_EQ(s->getSize(), 0u);
  EXPECT_EQ(v->getSize(), 0u);
  EXPECT_GT(s->getTimeStamp(), sStamp);
  // Refilled after a clear: the cell count starts again from the first point.
  line.addPoint(V(5, 5, 5), 1);
  // Two points after the clear give one cell. A count carried over from the three earlier points
  // would give more.
  line.addPoint(V(6, 5, 5), 2);
  EXPECT_EQ(line.getTopology().getNumCells(), 1u);
  EXPECT_EQ(line.getGeometry().getMax(), V(6, 5, 5)) << "box follows appended points";
}

TEST(KeStreamlineMesh, ClonesAreDeep) {
  KeStreamlineMesh line;
  for (int i = 0; i < 3; ++i) line.addPoint(V(i, 1, 2), 7u * i);
  auto* s = line.addScalarSet("t", KiDataSet::PER_NODE);
  s->resize(3);
  s->set(2, 4.5);
  // getNewClone hands over ownership, hence the unique_ptr. The second clone is made through the
  // interface and must come out as the same kind of mesh, which equal dumps show.
  std::unique_ptr<KeStreamlineMesh> clone(line.getNewClone());
  std::unique_ptr<KiLineMeshCurvilinear> viaInterface(
      static_cast<const KiLineMeshCurvilinear&>(line).getNewClone());
  EXPECT_EQ(dump(*viaInterface), dump(line));
  EXPECT_EQ(clone->getCellIds(), line.getCellIds());
  EXPECT_EQ(clone->getTopology().getTimeStamp(), line.getTopology().getTimeStamp());
  EXPECT_EQ(clone->getTopology().getNumCells(), 2u);
  EXPECT_EQ(dump(*clone), dump(line));
  ASSERT_EQ(clone->getNumScalarSets(), 1u);
  // The clone has a set object of its own, with the value 4.5 copied into it.
  EXPECT_NE(clone->getScalarSet(0), line.getScalarSet(0));
  EXPECT_EQ(clone->getScalarSet(0)->get(2), 4.5);
  // Emptying the source is the real test of depth: the clone must keep its three points and its
  // set of three values.
  line.clear();
  EXPECT_EQ(clone->getNumPoints(), 3u);
  // The size is read through KeXDataSetI. The cast is to a reference, so a set of another type
  // would raise std::bad_cast instead of giving a null pointer.
  EXPECT_EQ(dynamic_cast<const KeXDataSetI<double>&>(*clone->getScalarSet(0)).getSize(), 3u);
  EXPECT_EQ(clone->getPoint(1), V(1, 1, 2));

  // The same check for KeXtractedLineMeshCurvilinear used directly, whose clone must print the
  // same text.
  KeXtractedLineMeshCurvilinear plain;
  plain.addPoint(V(1, 2, 3), 0);
  std::unique_ptr<KeXtractedLineMeshCurvilinear> plainClone(plain.getNewClone());
  EXPECT_EQ(dump(*plainClone), dump(plain));
}

TEST(KeStreamlineMesh, InterfaceClonesRaise) {
  // Supplies only the topology and geometry accessors, so getNewClone stays the one inherited from
  // the interface. The second struct does the same one level further down.
  struct OnlyInterface : KiLineMeshCurvilinear {
    KeTopologyI topology;
    stubs::GeometryI geometry;
    const KiTopologyI& getTopology() const override { return topology; }
    const KiGeometryI& getGeometry() const override { return geometry; }
  };
  struct OnlyExtension : KeXLineMeshCurvilinear {
    KeTopologyI topology;
    stubs::GeometryI geometry;
    const KiTopologyI& getTopology() const override { return topology; }
    const KiGeometryI& getGeometry() const override { return geometry; }
  };
  const OnlyInterface a;
  const OnlyExtension b;
  // Pairs each object with the class name its message must contain. The two differ, which shows
  // that KeXLineMeshCurvilinear has its own version of the default.
  const std::pair<const KiLineMeshCurvilinear*, const char*> cases[] = {
      {&a, "KiLineMeshCurvilinear::getNewClone()"}, {&b, "KeXLineMeshCurvilinear::getNewClone()"}};
  for (const auto& c : cases) {
    try {
      // The call should throw before delete gets a value. If it returns instead, the object is
      // released and the next line records the failure.
      delete c.first->getNewClone();
      ADD_FAILURE() << c.second;
    } catch (const KiAbstractMethodError& e) {
      EXPECT_EQ(e.getMessage(), std::string("method ") + c.second + " is not implemented !");
    }
  }
}

TEST(KeTopologyI, DefaultsAndCopies) {
  KeTopologyI t;
  // A cell here is no more than a count; two calls give the 2 in the dump.
  t.addCell();
  t.addCell();
  EXPECT_EQ(dump(t), "#mesh topology\n#numCells\n2\n#hasDeadCells\n0\n");
  EXPECT_FALSE(t.isDead(1));
  // The name is the id written in decimal. It is given for 12 although the topology has only two
  // cells.
  EXPECT_EQ(t.getCellName(12), "12");
  const KeTopologyI copy(t);
  EXPECT_EQ(copy.getTimeStamp(), t.getTimeStamp());
  EXPECT_EQ(copy.getNumCells(), 2u);
}

}  // namespace

}  // namespace test_ke_streamline_mesh
