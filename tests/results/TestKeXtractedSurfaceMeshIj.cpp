// Structured result surfaces without geometry: attached two-index sets, cell counts, dead flags,
// stamps, copies and dumps.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "InterfaceStubs.h"
#include "gridlux/KeXtractedSurfaceMeshIj.h"

namespace test_ke_xtracted_surface_mesh_ij {

namespace {

using stubs::dump;
using V = KbVec3<double>;

// The flags of a surface in flat order, read through isDead.
std::vector<bool> deadFlags(const KeXtractedSurfaceMeshIj& mesh) {
  std::vector<bool> flags;
  // The index i runs fastest, so cell (i, j) lands at j * getNumCellsI() + i. In a 3 x 2 surface,
  // cell (2, 1) is entry 1 * 3 + 2 = 5.
  for (std::size_t j = 0; j < mesh.getNumCellsJ(); ++j)
    for (std::size_t i = 0; i < mesh.getNumCellsI(); ++i) flags.push_back(mesh.isDead(i, j));
  return flags;
}

// A per-node scalar set "P" (3 x 2 values 0 to 5) and a per-cell vector set "V".
void attachSets(KeXtractedSurfaceMeshIj& mesh) {
  KeXtractedScalarSetIj<double>* p = mesh.addScalarSet("P", KiDataSet::PER_NODE);
  p->resize(3, 2);
  // The flat index is split into column and row: 5 gives (5 % 3, 5 / 3) = (2, 1). Each value
  // equals its flat index, so a swapped or shifted layout shows at once in the dump.
  for (std::size_t i = 0; i < 6; ++i) p->set(i % 3, i / 3, static_cast<double>(i));
  KeXtractedVec3SetIj<V>* v = mesh.addVec3Set("V", KiDataSet::PER_CELL);
  v->resize(2, 1);
  // The vector sits in the second cell and not the first, so reading it back at (1, 0) also checks
  // the index.
  v->set(1, 0, V(0, 0, 2));
}

// The size line gives the total of 6, not the two counts 3 and 2, and the values follow with i
// running fastest.
const char* const kSetP =
    "# dataset name\nP\n# min \n0\n# max \n5\n# dataset size\n6\n0\n1\n2\n3\n4\n5\n";

TEST(KeXtractedSurfaceMeshIj, NewSurfaceIsEmptyWithItsOwnStamp) {
  const std::size_t before = KxTimeStamp::getTimeStamp();
  const KeXtractedSurfaceMeshIj mesh;
  // Stamps grow with each draw, so a surface that takes its own on construction must fall strictly
  // between one drawn before and one drawn after.
  EXPECT_GT(mesh.getTimeStamp(), before);
  EXPECT_LT(mesh.getTimeStamp(), KxTimeStamp::getTimeStamp());
  EXPECT_EQ(mesh.getNumCellsI() + mesh.getNumCellsJ(), 0u);
  EXPECT_FALSE(mesh.hasDeadCells());
  EXPECT_EQ(mesh.getNumScalarSets() + mesh.getNumVec3Sets(), 0u);
  // The surface is its own topology: the accessor returns the same object, so both views share
  // flags, counts and stamp.
  EXPECT_EQ(&mesh.getTopology(), static_cast<const KiTopologyIj*>(&mesh));
  const std::string empty =
      "#Mesh topology Ij\n#Num Cells I\n0\n#Num Cells J\n0\n#Has Dead Cells\n0\n";
  // The dump of this surface covers the topology alone. The data sets are written by
  // toStreamDataSets, so a caller who wants both has to ask for both.
  EXPECT_EQ(dump(static_cast<const KiMesh&>(mesh)), empty);
  EXPECT_EQ(dump(static_cast<const KiTopology&>(mesh)), empty);
  std::ostringstream os;
  mesh.toStreamDataSets(os);
  EXPECT_EQ(os.str(), "# num scalar sets\n0\n# num vector sets\n0\n");
}

TEST(KeXtractedSurfaceMeshIj, DeadFlagsAndTheirStamp) {
  KeXtractedSurfaceMeshIj mesh;
  mesh.setDimensions(3, 2);
  // The stamp is read after setDimensions, which takes a new one, so the comparison below isolates
  // the marking. As marks leave the stamp alone, a consumer that watches only the stamp does not
  // notice them.
  const std::size_t stamp = mesh.getTimeStamp();
  mesh.setDeadCell(2, 1, true);
  EXPECT_TRUE(mesh.isDead(2, 1));
  EXPECT_TRUE(mesh.hasDeadCells());
  EXPECT_EQ(mesh.getTimeStamp(), stamp);                              // marks take no stamp
  EXPECT_EQ(deadFlags(mesh), (std::vector<bool>{0, 0, 0, 0, 0, 1}));  // flag index 5
  const std::string dead =
      "#Mesh topology Ij\n#Num Cells I\n3\n#Num Cells J\n2\n#Has Dead Cells\n1\n"
      "#Dead Cells:\ndeadCell 2 1\n";
  EXPECT_EQ(dump(static_cast<const KiMesh&>(mesh)), dead);
  EXPECT_EQ(dump(static_cast<const KiTopology&>(mesh.getTopology())), dead);

  mesh.setDeadCell(2, 1, false);
  EXPECT_FALSE(mesh.isDead(2, 1));
  // A true answer therefore does not prove that a dead cell exists. Code that needs certainty has
  // to ask isDead for the cells.
  EXPECT_TRUE(mesh.hasDeadCells());  // only rises until clear

  // A flag is set again so that the clear has something to reset. Without it the six false flags
  // below would prove nothing.
  mesh.setDeadCell(0, 1, true);
  mesh.clear();
  EXPECT_GT(mesh.getTimeStamp(), stamp);
  EXPECT_FALSE(mesh.hasDeadCells());
  EXPECT_EQ(deadFlags(mesh), std::vector<bool>(6, false));
  EXPECT_EQ(mesh.getNumCellsI(), 3u);  // clear keeps the cell counts
  EXPECT_EQ(mesh.getNumCellsJ(), 2u);
}

TEST(KeXtractedSurfaceMeshIj, SetDimensionsKeepsFlagsAtTheirFlatPositions) {
  KeXtractedSurfaceMeshIj mesh;
  mesh.setDimensions(3, 2);
  // The two marks lie at flat positions 1 * 3 + 2 = 5 and 0 * 3 + 1 = 1.
  mesh.setDeadCell(2, 1, true);
  mesh.setDeadCell(1, 0, true);
  const std::size_t stamp = mesh.getTimeStamp();
  mesh.setDimensions(4, 2);  // no clear in between
  EXPECT_GT(mesh.getTimeStamp(), stamp);
  EXPECT_TRUE(mesh.hasDeadCells());
  // Old flags stay where they were and the two added entries start false. As the row width is now
  // 4, flat 5 means cell (1, 1) and no longer (2, 1). A caller reusing the surface for another
  // grid has to call clear to drop the old marks.
  EXPECT_EQ(deadFlags(mesh), (std::vector<bool>{0, 1, 0, 0, 0, 1, 0, 0}));
  EXPECT_TRUE(mesh.isDead(1, 1));  // flat 5 in a surface four cells wide
  // Shrinking to two cells keeps the first two flags, so the mark at flat 1 survives and the one
  // at flat 5 is cut off.
  mesh.setDimensions(2, 1);
  EXPECT_EQ(deadFlags(mesh), (std::vector<bool>{0, 1}));
}

TEST(KeXtractedSurfaceMeshIj, AttachedSetsAreFoundOrCreatedAndSurviveClear) {
  KeXtractedSurfaceMeshIj mesh;
  attachSets(mesh);
  KeXtractedScalarSetIj<double>* p = mesh.addScalarSet("P", KiDataSet::PER_NODE);
  EXPECT_EQ(mesh.addScalarSet("P", KiDataSet::PER_NODE), p);
  EXPECT_EQ(p->getSizeI(), 3u);  // found, not refilled
  KeXtractedScalarSetIj<double>* pCell = mesh.addScalarSet("P", KiDataSet::PER_CELL);
  EXPECT_NE(pCell, p);
  mesh.addScalarSet("A", KiDataSet::PER_NODE);
  ASSERT_EQ(mesh.getNumScalarSets(), 3u);
  EXPECT_EQ(mesh.getScalarSet(0)->getName(), "A");
  EXPECT_EQ(mesh.getScalarSet(1), pCell);  // PER_CELL before PER_NODE
  EXPECT_EQ(mesh.getScalarSet(2), p);
  EXPECT_EQ(mesh.getScalarSet(3), nullptr);
  EXPECT_EQ(mesh.getVec3Set(1), nullptr);
  EXPECT_EQ(mesh.getVec3Set(0)->get(1, 0), V(0, 0, 2));

  std::vector<std::size_t> stamps;
  // Two of these three sets were never given values. Clear has to restamp them as well, not just
  // those that hold data.
  for (std::size_t i = 0; i < 3; ++i) stamps.push_back(mesh.getScalarSet(i)->getTimeStamp());
  const std::size_t vStamp = mesh.getVec3Set(0)->getTimeStamp();
  mesh.clear();
  ASSERT_EQ(mesh.getNumScalarSets(), 3u);
  ASSERT_EQ(mesh.getNumVec3Sets(), 1u);
  EXPECT_EQ(mesh.getScalarSet(2), p);
  for (std::size_t i = 0; i < 3; ++i) {
    // The cast back to the concrete type gives access to the value array and the two counts, which
    // have to be reset together.
    const auto* s = dynamic_cast<const KeXtractedScalarSetIj<double>*>(mesh.getScalarSet(i));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getValues().size(), 0u);
    EXPECT_EQ(s->getSizeI() + s->getSizeJ(), 0u);
    EXPECT_GT(s->getTimeStamp(), stamps[i]);
  }
  EXPECT_GT(mesh.getVec3Set(0)->getTimeStamp(), vStamp);

  // Filling again under the same names reaches the sets that survived the clear, so the old
  // pointer p sees the new values.
  attachSets(mesh);
  const std::size_t pStamp = p->getTimeStamp();
  mesh.clearVec3Sets();
  // clearVec3Sets leaves the scalar sets and their stamps alone, while clearDataSets below covers
  // them too.
  EXPECT_EQ(p->getTimeStamp(), pStamp);
  mesh.clearDataSets();
  EXPECT_GT(p->getTimeStamp(), pStamp);
}

TEST(KeXtractedSurfaceMeshIj, DataSetDumpLines) {
  KeXtractedSurfaceMeshIj mesh;
  KeXtractedScalarSetIj<double>* p = mesh.addScalarSet("P", KiDataSet::PER_NODE);
  // The surface has no cells at this point. A set is sized by its own resize and is not checked
  // against the surface, so matching the two is up to the caller.
  p->resize(3, 2);
  for (std::size_t i = 0; i < 6; ++i) p->set(i % 3, i / 3, static_cast<double>(i));
  std::ostringstream os;
  mesh.toStreamDataSets(os);
  EXPECT_EQ(os.str(), std::string("# num scalar sets\n1\n# scalar set #0\n") + kSetP +
                          "# num vector sets\n0\n");
}

TEST(KeXtractedSurfaceMeshIj, CopyIsDeepWithTheSameStampAndFlags) {
  KeXtractedSurfaceMeshIj mesh;
  mesh.setDimensions(3, 2);
  mesh.setDeadCell(0, 1, true);
  attachSets(mesh);
  // "B" sorts before "P", so "P" is found at index 1 below, where get(2, 1) is its last value, 5.
  mesh.addScalarSet("B", KiDataSet::PER_CELL);
  const KeXtractedSurfaceMeshIj copy(mesh);
  EXPECT_EQ(copy.getTimeStamp(), mesh.getTimeStamp());
  EXPECT_EQ(deadFlags(copy), deadFlags(mesh));
  EXPECT_TRUE(copy.hasDeadCells());
  ASSERT_EQ(copy.getNumScalarSets(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    // A different address with the same name and stamp means that the set was duplicated and not
    // shared, and still counts as the same state.
    EXPECT_NE(copy.getScalarSet(i), mesh.getScalarSet(i));
    EXPECT_EQ(copy.getScalarSet(i)->getName(), mesh.getScalarSet(i)->getName());
    EXPECT_EQ(copy.getScalarSet(i)->getTimeStamp(), mesh.getScalarSet(i)->getTimeStamp());
  }
  EXPECT_EQ(copy.getScalarSet(1)->get(2, 1), 5.0);
  EXPECT_NE(copy.getVec3Set(0), mesh.getVec3Set(0));

  mesh.clear();  // the copy keeps what it had
  EXPECT_EQ(copy.getScalarSet(1)->get(2, 1), 5.0);
  EXPECT_TRUE(copy.isDead(0, 1));
}

// The data-set part alone, completed with fixed counts: it dumps its data sets only.
struct DataSetPart : KeXtractedMeshIj<double, KbVec3<double>> {
  std::size_t getNumCellsI() const override { return 2; }
  std::size_t getNumCellsJ() const override { return 1; }
  // Nothing in the test compares stamps of this type, so a constant is enough to make it complete.
  std::size_t getTimeStamp() const override { return 0; }
};

TEST(KeXtractedMeshIj, DumpsItsDataSetsOnlyAndAnswersTheDefaults) {
  DataSetPart part;
  KeXtractedScalarSetIj<double>* p = part.addScalarSet("P", KiDataSet::PER_NODE);
  p->resize(3, 2);
  for (std::size_t i = 0; i < 6; ++i) p->set(i % 3, i / 3, static_cast<double>(i));
  const std::string expected =
      std::string("# num scalar sets\n1\n# scalar set #0\n") + kSetP + "# num vector sets\n0\n";
  EXPECT_EQ(dump(static_cast<const KiMesh&>(part)), expected);
  EXPECT_EQ(dump(static_cast<const KiTopology&>(part)), expected);
  // Without overrides, the base answers that no cell is dead and names a cell by its two indices.
  EXPECT_FALSE(part.hasDeadCells());
  EXPECT_FALSE(part.isDead(1, 0));
  EXPECT_EQ(part.getCellName(1, 0), "(1,0)");

  // DataSetPart declares no copy constructor, so the deep copy of the sets has to come from
  // KeXtractedMeshIj itself.
  const DataSetPart copy(part);
  EXPECT_NE(copy.getScalarSet(0), part.getScalarSet(0));
  EXPECT_EQ(dump(static_cast<const KiMesh&>(copy)), expected);
}

TEST(KeXtractedSurfaceMeshIj, OverflowingCellCountsThrowAndChangeNothing) {
  KeXtractedSurfaceMeshIj mesh;
  mesh.setDimensions(3, 2);
  mesh.setDeadCell(2, 1, true);
  const std::size_t stamp = mesh.getTimeStamp();
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  EXPECT_THROW(mesh.setDimensions(kMax, 2), std::length_error);
  // Both factors are half the range of size_t plus one, a power of two, so their product wraps to
  // exactly 0. A check that looked at the wrapped product would take this for an empty surface.
  // The overflow has to be detected before multiplying.
  EXPECT_THROW(mesh.setDimensions(kMax / 2 + 1, kMax / 2 + 1), std::length_error);
  // The check must come before any change: stamp, counts and flags are all as they were, so the
  // surface stays usable after the exception.
  EXPECT_EQ(mesh.getTimeStamp(), stamp);
  EXPECT_EQ(mesh.getNumCellsI(), 3u);
  EXPECT_EQ(mesh.getNumCellsJ(), 2u);
  EXPECT_EQ(deadFlags(mesh), (std::vector<bool>{0, 0, 0, 0, 0, 1}));
}

}  // namespace

}  // namespace test_ke_xtracted_surface_mesh_ij
