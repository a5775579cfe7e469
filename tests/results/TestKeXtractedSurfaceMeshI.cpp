// Unstructured surface result and its data-set part: attached sets, clearing, copies, dumps.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "InterfaceStubs.h"
#include "gridlux/KeXtractedSurfaceMeshI.h"
#include "gridlux/KiAbstractMethodError.h"

namespace test_ke_xtracted_surface_mesh_i {

namespace {

using stubs::dump;

using V = KbVec3<double>;

// Two cells over five nodes, a per-node scalar set and a per-cell vector set, filled the way an
// extractor fills its result.
void fill(KeXtractedSurfaceMeshI& mesh) {
  // The cells go in first, then the coordinates, then the two sets. Nothing here ties the sizes
  // together, so the caller has to keep them in step: five coordinates and five "T" values for
  // node ids 0 to 4, two "V" values for the two cells.
  KePolygonsSetI& topology = mesh.getWritableTopology();
  topology.addPolygon(std::vector<std::size_t>{0, 1, 2, 3});
  topology.addPolygon(std::vector<std::size_t>{1, 4, 2});
  // The end id is one past the largest node id in use: the cells refer to nodes 0 to 4, so it is
  // 5.
  topology.setEndNodeId(5);
  topology.updateTimeStamp();
  KeXtractedGeometryI& geometry = mesh.getWritableGeometry();
  for (const V& p : {V(0, 0, 0), V(1, 0, 0), V(1, 1, 0), V(0, 1, 0), V(2, 0, 0)})
    geometry.addCoord(p);
  KeXtractedScalarSetI<double>* t = mesh.addScalarSet("T", KiDataSet::PER_NODE);
  t->resize(5);
  for (std::size_t i = 0; i < 5; ++i) t->set(i, static_cast<double>(i));
  // 7 and 8 are arbitrary marks. The clear and clone tests ask for the same pair again to see
  // whether a set kept its record of the inputs it was filled from.
  t->setInputStamps(7, 8);
  KeXtractedVec3SetI<V>* v = mesh.addVec3Set("V", KiDataSet::PER_CELL);
  // The vectors have lengths 1 and 2, so the "min length" and "max length" lines of the dump can
  // be told apart.
  v->resize(2);
  v->set(0, V(1, 0, 0));
  v->set(1, V(0, 2, 0));
}

// The sections come in a fixed order: geometry, topology, scalar sets, vector sets. The range
// lines are computed from the values: 0 and 4 for "T", lengths 1 and 2 for "V". A set without
// values has no range lines, as the dump after a clear shows.
const char* const kFilledDump =
    "#Geometry I\n# dataset size\n5\n(0,0,0)\n(1,0,0)\n(1,1,0)\n(0,1,0)\n(2,0,0)\n"
    "\n"
    "#Surface topology explicitI \n# num cells\n2\n"
    "# cell #0\nKePolygonCell (0,1,2,3)\n# cell #1\nKePolygonCell (1,4,2)\n"
    "\n"
    "# num scalar sets\n1\n# scalar set #0\n"
    "# dataset name\nT\n# min \n0\n# max \n4\n# dataset size\n5\n0\n1\n2\n3\n4\n"
    "# num vector sets\n1\n# vector set #0\n"
    "# dataset name\nV\n# min length \n1\n# max length\n2\n# dataset size\n2\n(1,0,0)\n(0,2,0)\n";

// The dump of one mesh through each of the interfaces it can be seen by.
std::vector<std::string> dumpsThroughInterfaces(const KiSurfaceMeshUnstructured& mesh) {
  // The static type picks the interface that is dumped. Topology and geometry are taken from the
  // accessors, so this also checks that the part handed out still writes the text of the whole
  // mesh and not just its own section.
  return {dump(static_cast<const KiMesh&>(mesh)),
          dump(static_cast<const KiTopology&>(mesh.getTopology())),
          dump(static_cast<const KiGeometry&>(mesh.getGeometry()))};
}

TEST(KeXtractedSurfaceMeshI, SameDumpAndStampsThroughEveryInterface) {
  KeXtractedSurfaceMeshI mesh;
  // An empty mesh still writes its section headers and zero counts, so the layout of the dump does
  // not depend on the content.
  EXPECT_EQ(dump(static_cast<const KiMesh&>(mesh)),
            "#Geometry I\n# dataset size\n0\n\n#Surface topology explicitI \n# num cells\n0\n\n"
            "# num scalar sets\n0\n# num vector sets\n0\n");
  fill(mesh);
  for (const std::string& text : dumpsThroughInterfaces(mesh)) EXPECT_EQ(text, kFilledDump);

  const KiSurfaceMeshUnstructured& asMesh = mesh;
  // The topology and geometry bases each have a getTimeStamp, so the call on the mesh must be
  // qualified. The accessors have to report the stamp of the matching base.
  EXPECT_EQ(asMesh.getTopology().getTimeStamp(), mesh.KePolygonsSetI::getTimeStamp());
  EXPECT_EQ(asMesh.getGeometry().getTimeStamp(), mesh.KeXtractedGeometry::getTimeStamp());
  // Topology and geometry are stamped separately here, so a consumer has to compare both. The
  // regular and rectilinear surfaces share a single stamp instead.
  EXPECT_NE(asMesh.getTopology().getTimeStamp(), asMesh.getGeometry().getTimeStamp());
  // The maximum is taken per component and need not be a node: x = 2 comes from the fifth node, y
  // = 1 from the third and fourth.
  EXPECT_EQ(asMesh.getGeometry().getMax(), V(2, 1, 0));
  EXPECT_EQ(asMesh.getTopology().getNumCells(), 2u);
  EXPECT_EQ(asMesh.getTopology().getCell(1)->getNumNodes(), 3u);
}

TEST(KeXtractedSurfaceMeshI, SetsAreOrderedByNameThenBinding) {
  KeXtractedSurfaceMeshI mesh;
  // The sets are added out of order on purpose. An index is a position in sorted order, not in
  // order of adding: "T" per node is added first and ends up at index 2. An index kept across a
  // later add can therefore mean another set, while the pointer stays good.
  mesh.addScalarSet("T", KiDataSet::PER_NODE);
  mesh.addScalarSet("P", KiDataSet::PER_CELL);
  mesh.addScalarSet("T", KiDataSet::PER_CELL);
  mesh.addVec3Set("B", KiDataSet::PER_CELL);
  mesh.addVec3Set("A", KiDataSet::PER_NODE);
  ASSERT_EQ(mesh.getNumScalarSets(), 3u);
  const std::vector<std::pair<std::string, KiDataSet::DataBinding>> expected = {
      {"P", KiDataSet::PER_CELL}, {"T", KiDataSet::PER_CELL}, {"T", KiDataSet::PER_NODE}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(mesh.getScalarSet(i)->getName(), expected[i].first);
    EXPECT_EQ(mesh.getScalarSet(i)->getBinding(), expected[i].second);
  }
  // An index equal to the count gives a null pointer, not an exception, so callers can test the
  // result.
  EXPECT_EQ(mesh.getScalarSet(3), nullptr);
  ASSERT_EQ(mesh.getNumVec3Sets(), 2u);
  EXPECT_EQ(mesh.getVec3Set(0)->getName(), "A");
  EXPECT_EQ(mesh.getVec3Set(1)->getName(), "B");
  EXPECT_EQ(mesh.getVec3Set(2), nullptr);
}

TEST(KeXtractedSurfaceMeshI, AddFindsOrCreatesOneSetPerNameAndBinding) {
  KeXtractedSurfaceMeshI mesh;
  KeXtractedScalarSetI<double>* first = mesh.addScalarSet("P", KiDataSet::PER_NODE);
  // Size, time stamp and input stamps are given recognisable values so that the second add can be
  // shown to be a plain lookup. If it touched any of them, an extractor would refill a set that is
  // still up to date.
  first->assign(3, 1.5);
  first->setInputStamps(4, 5);
  const std::size_t stamp = first->getTimeStamp();

  EXPECT_EQ(mesh.addScalarSet("P", KiDataSet::PER_NODE), first);
  EXPECT_EQ(mesh.getNumScalarSets(), 1u);
  EXPECT_EQ(first->getSize(), 3u);
  EXPECT_EQ(first->getTimeStamp(), stamp);
  EXPECT_TRUE(first->matchesInputStamps(4, 5));

  // The binding is part of the key, so the same name per cell gives a second set. The last lookup
  // shows that adding it neither moved nor replaced the first one.
  KeXtractedScalarSetI<double>* perCell = mesh.addScalarSet("P", KiDataSet::PER_CELL);
  EXPECT_NE(perCell, first);
  EXPECT_EQ(mesh.getNumScalarSets(), 2u);
  EXPECT_EQ(mesh.addScalarSet("P", KiDataSet::PER_NODE), first);

  // Scalar and vector collections are apart: the same name and binding gives a vector set.
  KeXtractedVec3SetI<V>* vec = mesh.addVec3Set("P", KiDataSet::PER_NODE);
  EXPECT_EQ(vec->getSize(), 0u);
  EXPECT_EQ(mesh.addVec3Set("P", KiDataSet::PER_NODE), vec);
  EXPECT_EQ(mesh.getNumVec3Sets(), 1u);
  EXPECT_EQ(mesh.getNumScalarSets(), 2u);
}

// How an extractor decides whether an attached set must be refilled.
TEST(KeXtractedSurfaceMeshI, SourceStampsOfAttachedSetsFollowTheTopology) {
  KeXtractedSurfaceMeshI mesh;
  fill(mesh);
  // A call to KxTimeStamp::getTimeStamp() draws a fresh, larger stamp, which serves here as the
  // stamp of the extractor's input.
  const std::size_t inputStamp = KxTimeStamp::getTimeStamp();
  // The stamp is read again at each call, so the check after the clear compares with the new
  // topology stamp and not with a saved one.
  const auto topologyStamp = [&] { return mesh.getTopology().getTimeStamp(); };

  KeXtractedScalarSetI<double>* s = mesh.addScalarSet("S", KiDataSet::PER_CELL);
  EXPECT_FALSE(s->matchesInputStamps(topologyStamp(), inputStamp));  // a new set always fills
  // The order for an extractor is: find or create the set, compare the stamps, fill the values,
  // then record the stamps. Recording comes last, because from then on the set counts as up to
  // date.
  s->assign(2, 3.0);
  s->setInputStamps(topologyStamp(), inputStamp);

  KeXtractedScalarSetI<double>* again = mesh.addScalarSet("S", KiDataSet::PER_CELL);
  ASSERT_EQ(again, s);
  EXPECT_TRUE(again->matchesInputStamps(topologyStamp(), inputStamp));
  // Both stamps must match. A newer input alone makes the set stale, even with an unchanged
  // topology.
  EXPECT_FALSE(again->matchesInputStamps(topologyStamp(), inputStamp + 1));

  mesh.clear();  // a rebuild gives the topology a new stamp: the set is stale and empty
  // Clearing does not erase the recorded pair, so the mismatch comes from the topology's new stamp
  // alone. A clear that left the topology stamp as it was would make this emptied set look up to
  // date.
  EXPECT_FALSE(
      mesh.addScalarSet("S", KiDataSet::PER_CELL)->matchesInputStamps(topologyStamp(), inputStamp));
  EXPECT_EQ(s->getSize(), 0u);
}

TEST(KeXtractedSurfaceMeshI, ClearEmptiesEverythingButKeepsTheSetsAttached) {
  KeXtractedSurfaceMeshI mesh;
  fill(mesh);
  ASSERT_EQ(mesh.getMin(), V(0, 0, 0));
  // The add calls serve as lookups here, since fill has already attached both sets. The counts of
  // 1 after the clear confirm that nothing was created.
  const KeXtractedScalarSetI<double>* t = mesh.addScalarSet("T", KiDataSet::PER_NODE);
  const KeXtractedVec3SetI<V>* v = mesh.addVec3Set("V", KiDataSet::PER_CELL);
  const std::size_t before = KxTimeStamp::getTimeStamp();

  // The call goes through a reference to the geometry base, so it has to dispatch to the mesh's
  // own clear. Otherwise the coordinates would go while cells and set values stayed behind.
  KeXtractedGeometry& geometryPart = mesh.getWritableGeometry();
  geometryPart.clear();  // the geometry part's clear is the mesh's

  EXPECT_EQ(mesh.getNumScalarSets(), 1u);
  EXPECT_EQ(mesh.getNumVec3Sets(), 1u);
  EXPECT_EQ(mesh.getScalarSet(0), t);
  EXPECT_EQ(t->getSize(), 0u);
  EXPECT_EQ(v->getSize(), 0u);
  EXPECT_EQ(t->getName(), "T");
  EXPECT_TRUE(t->matchesInputStamps(7, 8));
  EXPECT_EQ(mesh.getNumCells(), 0u);
  EXPECT_EQ(mesh.getEndNodeId(), 0u);
  EXPECT_EQ(mesh.getSize(), 0u);
  // The minimum of an empty geometry is the largest double in each component, so callers must
  // check the size before using the box.
  EXPECT_EQ(mesh.getMin(),
            V(1.7976931348623157e308, 1.7976931348623157e308, 1.7976931348623157e308));

  // Sets first, then the topology, then the geometry.
  const std::size_t topologyStamp = mesh.getTopology().getTimeStamp();
  // The strict order of the stamps, scalar set < vector set < topology < geometry, fixes the
  // sequence of the steps inside clear. Reordering them there fails these comparisons.
  const std::size_t geometryStamp = mesh.getGeometry().getTimeStamp();
  EXPECT_GT(t->getTimeStamp(), before);
  EXPECT_GT(v->getTimeStamp(), t->getTimeStamp());
  EXPECT_GT(topologyStamp, v->getTimeStamp());
  EXPECT_GT(geometryStamp, topologyStamp);
  EXPECT_EQ(dump(static_cast<const KiMesh&>(mesh)),
            "#Geometry I\n# dataset size\n0\n\n#Surface topology explicitI \n# num cells\n0\n\n"
            "# num scalar sets\n1\n# scalar set #0\n# dataset name\nT\n# dataset size\n0\n"
            "# num vector sets\n1\n# vector set #0\n# dataset name\nV\n# dataset size\n0\n");
}

TEST(KeXtractedSurfaceMeshI, CloneIsDeepAndKeepsTheStamps) {
  KeXtractedSurfaceMeshI mesh;
  fill(mesh);
  // The caller owns the returned clone. The call and the later deletion both go through the
  // interface type, as in client code that does not know the concrete class.
  const std::unique_ptr<KiSurfaceMeshUnstructured> clone(
      static_cast<const KiSurfaceMeshUnstructured&>(mesh).getNewClone());
  // The cast yields null if the clone is not the full concrete class, for example a copy cut down
  // to a base.
  auto* copy = dynamic_cast<KeXtractedSurfaceMeshI*>(clone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->getTopology().getTimeStamp(), mesh.getTopology().getTimeStamp());
  // Equal stamps let a consumer that compares them treat the clone as the same state, so copying
  // must not draw new ones.
  EXPECT_EQ(copy->getGeometry().getTimeStamp(), mesh.getGeometry().getTimeStamp());
  ASSERT_EQ(copy->getNumScalarSets(), 1u);
  EXPECT_NE(copy->getScalarSet(0), mesh.getScalarSet(0));
  EXPECT_EQ(copy->getScalarSet(0)->getTimeStamp(), mesh.getScalarSet(0)->getTimeStamp());
  EXPECT_TRUE(copy->addScalarSet("T", KiDataSet::PER_NODE)->matchesInputStamps(7, 8));
  EXPECT_EQ(dump(static_cast<const KiMesh&>(*copy)), kFilledDump);

  // Emptying the source would show in the copy's dump if cells, coordinates or set values were
  // shared. The loop also proves that the copy's accessors return its own parts and not those of
  // the source.
  mesh.clear();
  EXPECT_EQ(dump(static_cast<const KiMesh&>(*copy)), kFilledDump);
  for (const std::string& text : dumpsThroughInterfaces(*copy)) EXPECT_EQ(text, kFilledDump);
}

// A result surface that does not provide its own clone.
class NoCloneSurface : public KeXSurfaceMeshUnstructured {
 public:
  // The two accessors are all this class supplies, so getNewClone stays the one inherited from
  // KeXSurfaceMeshUnstructured.
  const KiGeometryI& getGeometry() const override { return m_geometry; }
  const KiSurfaceTopologyExplicitI& getTopology() const override { return m_topology; }

 private:
  KeXtractedGeometryI m_geometry;
  KePolygonsSetI m_topology;
};

TEST(KeXSurfaceMeshUnstructured, CloneWithoutOverrideThrows) {
  const NoCloneSurface surface;
  try {
    // The exception leaves getNewClone before there is a pointer, so the delete does not run. If a
    // clone were returned, it would be freed and FAIL would report it.
    delete surface.getNewClone();
    FAIL() << "nothing thrown";
  } catch (const KiAbstractMethodError& e) {
    // The message names the base class that holds the default, not the derived class that lacks
    // the override.
    EXPECT_EQ(e.getMessage(),
              "method KeXSurfaceMeshUnstructured::getNewClone() is not implemented !");
  }
}

}  // namespace

}  // namespace test_ke_xtracted_surface_mesh_i
