// Skin result of structured meshes: result faces, faces over input ids, parent cells, clearing
// and clones.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "InterfaceStubs.h"
#include "gridlux/KeSkinMesh.h"

namespace test_ke_skin_mesh {

namespace {

using stubs::dump;

using V = KbVec3<double>;

// The six faces of one unit hexahedron, filled the way the structured skin fills its result:
// four nodes of its own per face, the input node ids of the corners, parent cell 0.
void fillUnitBlock(KeSkinMesh& skin) {
  // The bits of a corner id are its coordinates: bit 0 is x, bit 1 is y, bit 2 is z. Id 6 is 110
  // in binary, so it lies at (0,1,1). The first row 0,4,6,2 has bit 0 clear throughout and is the
  // face x = 0.
  const std::size_t corners[6][4] = {{0, 4, 6, 2}, {1, 5, 7, 3}, {0, 1, 5, 4},
                                     {2, 3, 7, 6}, {0, 2, 3, 1}, {4, 6, 7, 5}};
  skin.getWritableTopology().reserve(6);
  skin.getSkinFaces().reserve(6);
  skin.getWritableGeometry().reserve(24);
  for (std::size_t q = 0; q < 6; ++q) {
    // Each face goes in twice, once over result ids and once over input ids, with its parent cell.
    // Face q owns the result ids 4q to 4q + 3, so the last face has 20 to 23.
    skin.addSkinFace(KePolygonCell(4 * q, 4),
                     KePolygonCell(std::vector<std::size_t>(corners[q], corners[q] + 4)), 0);
    // Coordinates are appended in the same corner order as the ids, which makes result node 4q + k
    // the corner k of face q. Another order here would give the faces wrong positions.
    for (std::size_t id : corners[q])
      skin.getWritableGeometry().addCoord(V(static_cast<double>(id & 1),
                                            static_cast<double>((id >> 1) & 1),
                                            static_cast<double>((id >> 2) & 1)));
  }
  // The two polygon sets count different nodes: 6 * 4 = 24 result nodes, since faces do not share
  // them, against the 8 corners of the input block.
  skin.getWritableTopology().setEndNodeId(24);
  skin.getSkinFaces().setEndNodeId(8);
  KeXtractedScalarSetI<double>* s = skin.addScalarSet("T", KiDataSet::PER_CELL);
  // One value per face, matching the PER_CELL binding.
  s->assign(6, 2.0);
}

TEST(KeSkinMesh, TopologyShowsTheResultFacesAlignedWithInputFacesAndParents) {
  KeSkinMesh skin;
  fillUnitBlock(skin);
  // Held as the mesh interface, so the topology and geometry below come through its virtual
  // accessors.
  const KiSurfaceMeshUnstructured& mesh = skin;
  const KiSurfaceTopologyExplicitI& topology = mesh.getTopology();
  ASSERT_EQ(topology.getNumCells(), 6u);
  EXPECT_EQ(topology.getEndNodeId(), 24u);
  EXPECT_EQ(dump(*topology.getCell(0)), "KePolygonCell (0,1,2,3)");
  EXPECT_EQ(dump(*topology.getCell(5)), "KePolygonCell (20,21,22,23)");
  ASSERT_EQ(skin.getSkinFaces().getNumCells(), 6u);
  EXPECT_EQ(dump(*skin.getSkinFaces().getCell(0)), "KePolygonCell (0,4,6,2)");
  EXPECT_EQ(skin.getSkinSourceCells(), std::vector<std::size_t>(6, 0));
  // Result node 1 is the second corner of face 0, which is input id 4 and lies at (0,0,1).
  EXPECT_EQ(mesh.getGeometry().getCoord(1), V(0, 0, 1));
  EXPECT_EQ(mesh.getGeometry().getMax(), V(1, 1, 1));

  // The mesh, its topology and its geometry must print the same text, whichever of the three
  // interfaces the dump is reached through.
  const std::string text = dump(static_cast<const KiMesh&>(skin));
  EXPECT_EQ(dump(static_cast<const KiTopology&>(topology)), text);
  EXPECT_EQ(dump(static_cast<const KiGeometry&>(mesh.getGeometry())), text);
}

TEST(KeSkinMesh, CloneKeepsItsStampsAndContents) {
  KeSkinMesh skin;
  fillUnitBlock(skin);
  // The caller owns what getNewClone returns, so it goes straight into a unique_ptr. The copy
  // pointer below only borrows it, to reach the skin's own accessors.
  const std::unique_ptr<KiSurfaceMeshUnstructured> clone(
      static_cast<const KiSurfaceMeshUnstructured&>(skin).getNewClone());
  auto* copy = dynamic_cast<KeSkinMesh*>(clone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->getTopology().getTimeStamp(), skin.getTopology().getTimeStamp());
  EXPECT_EQ(copy->getGeometry().getTimeStamp(), skin.getGeometry().getTimeStamp());
  EXPECT_EQ(copy->getSkinFaces().getTimeStamp(), skin.getSkinFaces().getTimeStamp());
  EXPECT_EQ(copy->getScalarSet(0)->getTimeStamp(), skin.getScalarSet(0)->getTimeStamp());
  EXPECT_EQ(dump(copy->getSkinFaces()), dump(skin.getSkinFaces()));
  EXPECT_EQ(copy->getSkinSourceCells(), skin.getSkinSourceCells());
  const std::string text = dump(static_cast<const KiMesh&>(skin));
  EXPECT_EQ(dump(static_cast<const KiMesh&>(*copy)), text);

  // Clearing the source after the text was saved shows that the clone shares no storage with it.
  skin.clear();
  EXPECT_EQ(dump(static_cast<const KiMesh&>(*copy)), text);
  EXPECT_EQ(copy->getSkinFaces().getNumCells(), 6u);
}

TEST(KeSkinMesh, ClearEmptiesBothPolygonSetsAndTheParents) {
  KeSkinMesh skin;
  fillUnitBlock(skin);
  // The set was already added by fillUnitBlock. Asking again for the same name and binding returns
  // that set, which is why the count is still 1 after the clear.
  const KeXtractedScalarSetI<double>* s = skin.addScalarSet("T", KiDataSet::PER_CELL);
  // A stamp taken from the global counter just before the clear. Whatever the clear touches must
  // end up above it.
  const std::size_t before = KxTimeStamp::getTimeStamp();
  skin.clear();
  EXPECT_EQ(skin.getTopology().getNumCells(), 0u);
  EXPECT_GT(skin.getGeometry().getTimeStamp(), before);
  EXPECT_EQ(skin.getSkinFaces().getNumCells(), 0u);
  EXPECT_EQ(skin.getSkinFaces().getEndNodeId(), 0u);
  EXPECT_TRUE(skin.getSkinSourceCells().empty());
  EXPECT_EQ(skin.getNumScalarSets(), 1u);
  EXPECT_EQ(s->getSize(), 0u);
  EXPECT_GT(s->getTimeStamp(), before);
  // The last three checks fix the order in which clear takes stamps: attached sets first, then
  // topology, geometry and finally the input faces. Reordering the steps of clear breaks them.
  EXPECT_GT(skin.getTopology().getTimeStamp(), s->getTimeStamp());
  EXPECT_GT(skin.getGeometry().getTimeStamp(), skin.getTopology().getTimeStamp());
  EXPECT_GT(skin.getSkinFaces().getTimeStamp(), skin.getGeometry().getTimeStamp());
}

TEST(KeSkinMesh, ClearCoordsKeepsCellsFacesParentsAndSets) {
  KeSkinMesh skin;
  fillUnitBlock(skin);
  // Reads the bounding box once before the coordinates go, so a box remembered from this call
  // would show up as a wrong minimum further down.
  ASSERT_EQ(skin.getGeometry().getMin(), V(0, 0, 0));
  const std::size_t topologyStamp = skin.getTopology().getTimeStamp();
  const std::size_t geometryStamp = skin.getGeometry().getTimeStamp();
  const std::size_t setStamp = skin.getScalarSet(0)->getTimeStamp();

  skin.clearCoords();
  EXPECT_EQ(skin.getSize(), 0u);
  EXPECT_GT(skin.getGeometry().getTimeStamp(), geometryStamp);
  // This is the largest finite double. An empty box starts its minimum there, so the first point
  // added is smaller and replaces it.
  EXPECT_EQ(skin.getGeometry().getMin().x, 1.7976931348623157e308);
  EXPECT_EQ(skin.getTopology().getTimeStamp(), topologyStamp);
  EXPECT_EQ(skin.getTopology().getNumCells(), 6u);
  EXPECT_EQ(skin.getSkinFaces().getNumCells(), 6u);
  EXPECT_EQ(skin.getSkinSourceCells().size(), 6u);
  EXPECT_EQ(skin.getScalarSet(0)->getTimeStamp(), setStamp);
  // The name and binding exist already, so this returns the filled set instead of making an empty
  // one.
  EXPECT_EQ(skin.addScalarSet("T", KiDataSet::PER_CELL)->getSize(), 6u);

  // Refilled coordinates show in the box straight away.
  skin.getWritableGeometry().addCoord(V(-1, 2, 3));
  EXPECT_EQ(skin.getGeometry().getMin(), V(-1, 2, 3));
}

// Faces of other sizes or with node ids of their own, added after the cells were first read,
// show in both polygon sets and in the corner mapping.
TEST(KeSkinMesh, FacesOfMixedSizesAndOwnResultIdsKeepTheirNodes) {
  KeSkinMesh skin;
  fillUnitBlock(skin);
  // Reads a cell before more faces are added. Cells made at this point must not hide the two faces
  // that follow.
  ASSERT_EQ(dump(*skin.getCell(5)), "KePolygonCell (20,21,22,23)");
  skin.addSkinFace(KePolygonCell(24, 3), KePolygonCell(std::vector<std::size_t>{0, 1, 2}), 7);
  // The result ids 30 to 33 are not the next free corner numbers, so for this face the result id
  // cannot be worked out from the corner's position.
  skin.addSkinFace(KePolygonCell(std::vector<std::size_t>{30, 31, 32, 33}),
                   KePolygonCell(std::vector<std::size_t>{4, 5, 6, 7}), 8);
  ASSERT_EQ(skin.getNumCells(), 8u);
  EXPECT_EQ(dump(*skin.getCell(0)), "KePolygonCell (0,1,2,3)");
  EXPECT_EQ(dump(*skin.getCell(6)), "KePolygonCell (24,25,26)");
  EXPECT_EQ(dump(*skin.getCell(7)), "KePolygonCell (30,31,32,33)");
  EXPECT_EQ(dump(*skin.getSkinFaces().getCell(6)), "KePolygonCell (0,1,2)");
  EXPECT_EQ(dump(*skin.getSkinFaces().getCell(7)), "KePolygonCell (4,5,6,7)");
  EXPECT_EQ(skin.getCells().size(), 8u);
  EXPECT_EQ(skin.getSkinSourceCells().back(), 8u);
  // Corner c of the flat store: input id and result id of the same polygon corner.
  const std::vector<std::size_t>& in = skin.getSkinFaceNodeIds();
  // Six quadrangles take corners 0 to 23, the triangle 24 to 26 and the last face 27 to 30, which
  // makes 31.
  ASSERT_EQ(in.size(), 31u);
  // Corner 26 ends the triangle, with input id 2 and result id 26. Corner 27 starts the last face,
  // with input id 4 and result id 30, where position and result id part.
  EXPECT_EQ(in[26], 2u);
  EXPECT_EQ(skin.getResultNodeId(26), 26u);
  EXPECT_EQ(in[27], 4u);
  EXPECT_EQ(skin.getResultNodeId(27), 30u);
  EXPECT_EQ(skin.getResultNodeId(5), 5u);
}

// The polygon-set base shows the faces made from the store, also when it is read first and
// after faces are added: the same cells as the skin's own accessors.
TEST(KeSkinMesh, PolygonSetBaseSeesTheFacesOfTheStore) {
  KeSkinMesh skin;
  // Two quadrangles written one after the other, four input ids each, followed by one parent cell
  // per quadrangle.
  const std::size_t inputIds[8] = {0, 1, 3, 2, 4, 5, 7, 6}, parents[2] = {0, 1};
  skin.appendQuads(inputIds, parents, 2);
  const KePolygonsSetI& base = skin.getWritableTopology();
  // Reads the base first and the skin's own accessor second, so the base cannot rely on the skin
  // having made the cells. The ASSERT leaves only the lambda when the sizes differ, and the test
  // goes on.
  const auto expectSameCells = [&](std::size_t n) {
    ASSERT_EQ(base.getCells().size(), n);
    for (std::size_t q = 0; q < n; ++q) {
      EXPECT_EQ(base.getCells()[q].getNodeIndices(), skin.getCells()[q].getNodeIndices());
      EXPECT_EQ(dump(base.getCells()[q]), dump(*skin.getCell(q)));
    }
  };
  expectSameCells(2);
  EXPECT_EQ(dump(base.getCells()[1]), "KePolygonCell (4,5,6,7)");
  // The new face comes after both views were read, so each has to bring its cells up to date. It
  // starts at result id 8, behind the 2 * 4 ids of the quadrangles.
  skin.addSkinFace(KePolygonCell(8, 3), KePolygonCell(std::vector<std::size_t>{0, 1, 2}), 2);
  expectSameCells(3);
  EXPECT_EQ(dump(base.getCells()[2]), "KePolygonCell (8,9,10)");
}

// Readers on several threads see the same cells, made once from the face store.
TEST(KeSkinMesh, ConcurrentReadersSeeTheSameCells) {
  KeSkinMesh skin;
  fillUnitBlock(skin);
  // The threads use a const reference, so they reach only the const accessors. Nothing reads a
  // cell before they start, which lets the first reads meet.
  const KeSkinMesh& shared = skin;
  std::vector<std::string> seen(4);
  std::vector<std::thread> readers;
  for (std::size_t t = 0; t < seen.size(); ++t) {
    // The index t is captured by value because the loop goes on changing it. Each thread writes to
    // its own string in a vector that was sized beforehand, so the strings need no lock.
    readers.emplace_back([&, t] {
      for (std::size_t q = 0; q < shared.getNumCells(); ++q) {
        seen[t] += dump(*shared.getCell(q)) + dump(*shared.getSkinFaces().getCell(q));
      }
    });
  }
  // The strings may be compared only after every thread has ended.
  for (std::thread& r : readers) r.join();
  for (const std::string& s : seen) EXPECT_EQ(s, seen[0]);
  // Face 5 as each reader writes it: the polygon over result ids, directly followed by the one
  // over input ids.
  EXPECT_NE(seen[0].find("KePolygonCell (20,21,22,23)KePolygonCell (4,6,7,5)"), std::string::npos);
}

}  // namespace

}  // namespace test_ke_skin_mesh
