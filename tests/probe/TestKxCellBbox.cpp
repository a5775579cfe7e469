#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <memory>
#include <string>

#include "ProbeTestMeshes.h"
#include "probe/KxCellBboxUnstructuredI.h"

namespace test_kx_cell_bbox {

namespace {

bool sameBox(const KxBox3d& a, const KxBox3d& b) { return std::equal(a.v, a.v + 6, b.v); }

// Both managers give the same boxes; the storing one leaves dead cells at the empty box, the
// computing one computes them on request. A cell without nodes has the inverted box.
TEST(KxCellBbox, ManagersAgreeOnLiveCellsAndKeepTheEmptyAndInvertedBoxes) {
  probetest::Mesh mesh;
  probetest::addTetrahedron(mesh, KbVec3d(0, 0, 0), 1.0);
  probetest::addTetrahedron(mesh, KbVec3d(2, 3, 4), 0.5);
  mesh.topology.add<probetest::NodelessCell>({});
  mesh.topology.dead.insert(1);
  const KxBox3d live{{0, 0, 0, 1, 1, 1}};
  const KxBox3d deadCell{{2, 3, 4, 2.5, 3.5, 4.5}};
  for (bool cacheBoxes : {false, true}) {
    SCOPED_TRACE(cacheBoxes ? "stored" : "computed");
    KxCellBboxUnstructuredI boxes(mesh, cacheBoxes);
    boxes.prepare();
    KxBox3d box = KxBox3d::empty();
    EXPECT_TRUE(sameBox(boxes.getManager()->copyBbox(box, 0), live));
    EXPECT_TRUE(
        sameBox(boxes.getManager()->copyBbox(box, 1), cacheBoxes ? KxBox3d::empty() : deadCell));
    EXPECT_TRUE(sameBox(boxes.getManager()->copyBbox(box, 2), KxBox3d::inverted()));
    EXPECT_TRUE(sameBox(boxes.getManager()->getBbox(0), live));
    // Inclusive on faces and corners; nothing in an inverted or empty box.
    for (const KbVec3d& p : {KbVec3d(0, 0, 0), KbVec3d(1, 1, 1), KbVec3d(0.5, 0, 1)}) {
      EXPECT_TRUE(boxes.isPointInBbox(p, 0));
    }
    EXPECT_FALSE(boxes.isPointInBbox(KbVec3d(1 + 1e-12, 0.5, 0.5), 0));
    EXPECT_FALSE(boxes.isPointInBbox(KbVec3d(0.5, 0.5, std::nan("")), 0));
    EXPECT_FALSE(boxes.isPointInBbox(KbVec3d(0, 0, 0), 2));
    EXPECT_FALSE(boxes.isPointInBbox(KbVec3d(32767, 32767, 32767), cacheBoxes ? 1 : 2));
  }
}

TEST(KxCellBbox, StoredBoxesFollowTheMeshAtEachBuildAndNeverReadPastTheVector) {
  probetest::Mesh mesh;
  probetest::addTetrahedron(mesh, KbVec3d(0, 0, 0), 1.0);
  KxCellBboxUnstructuredI boxes(mesh, true);
  boxes.prepare();
  for (KbVec3d& p : mesh.geometry.coords) p = p * 2.0;
  probetest::addTetrahedron(mesh, KbVec3d(5, 5, 5), 1.0);
  KxBox3d box;
  EXPECT_TRUE(sameBox(boxes.getManager()->copyBbox(box, 0), KxBox3d{{0, 0, 0, 1, 1, 1}}));
  EXPECT_TRUE(sameBox(boxes.getManager()->copyBbox(box, 1), KxBox3d::empty()));
  boxes.prepare();
  EXPECT_TRUE(sameBox(boxes.getManager()->copyBbox(box, 0), KxBox3d{{0, 0, 0, 2, 2, 2}}));
  EXPECT_TRUE(sameBox(boxes.getManager()->copyBbox(box, 1), KxBox3d{{5, 5, 5, 6, 6, 6}}));
}

}  // namespace

}  // namespace test_kx_cell_bbox
