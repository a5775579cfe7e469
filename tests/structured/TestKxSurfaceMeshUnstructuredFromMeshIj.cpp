// Surface mesh views: structured surface meshes through the unstructured surface interface.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "BlockMesh.h"
#include "structured/KxSurfaceMeshUnstructuredFromMeshIj.h"

namespace test_kx_surface_mesh_unstructured_from_mesh_ij {

namespace {

using stubs::nodeIds;

// Doubling j makes swapped indices visible: node (1, 2) is at (1, 4, 1) and node (2, 1) at (2, 2,
// 1).
KbVec3d ijPoint(std::size_t i, std::size_t j) {
  return KbVec3d(static_cast<double>(i), 2.0 * static_cast<double>(j), 1.0);
}

TEST(KxSurfaceMeshUnstructuredFromMeshIj, KindsNumberNodesAndCellsLinearly) {
  // 4 x 2 cells have 5 x 3 = 15 nodes. The topology is not const because the test grows it later.
  stubs::TopologyIj topo(4, 2);
  const stubs::GeometryRegular regular(KbVec3d(0, 0, 5), KbVec3d(4, 2, 5));
  stubs::SurfaceRectilinear rectilinear;
  rectilinear.normal = KbVec3d(0, 1, 0);
  rectilinear.distance = 3;
  const stubs::GeometryIjFn curvilinear(ijPoint);
  const stubs::SurfaceMeshRegular regularMesh(regular, topo);
  const stubs::SurfaceMeshRectilinear rectilinearMesh(rectilinear, topo);
  const stubs::SurfaceMeshCurvilinear curvilinearMesh(curvilinear, topo);
  KxSurfaceMeshUnstructuredFromRegular r(regularMesh);
  KxSurfaceMeshUnstructuredFromRectilinear l(rectilinearMesh);
  KxSurfaceMeshUnstructuredFromCurvilinear c(curvilinearMesh);
  for (KxSurfaceMeshUnstructuredFromMeshIj* view :
       std::vector<KxSurfaceMeshUnstructuredFromMeshIj*>{&r, &l, &c}) {
    EXPECT_EQ(view->getTopology().getEndNodeId(), 15u);
    EXPECT_EQ(view->getTopology().getNumCells(), 8u);
    // Cell 5 is (1, 1) in rows of 4 cells. Its first node is 1 + 5 * 1 = 6, and the upper edge
    // lies 5 ids further on, listed backwards to close the round.
    EXPECT_EQ(nodeIds(view->getTopology().getCell(5)), (std::vector<std::size_t>{6, 7, 12, 11}));
    try {
      // The message checked below names the interface's method and not the view's class.
      view->getNewClone();
      ADD_FAILURE() << "getNewClone returned";
    } catch (const KiAbstractMethodError& e) {
      EXPECT_EQ(e.getMessage(),
                "method KiSurfaceMeshUnstructured::getNewClone() is not implemented !");
    }
  }
  // Node 8 is (3, 1) in rows of 5, and the box has a step of 1 along both axes.
  EXPECT_EQ(r.getGeometry().getCoord(8), KbVec3d(3, 1, 5));
  // Rectilinear with normal (0, 1, 0): node (i, j) at (getX (i), distance, getY (j)).
  EXPECT_EQ(l.getGeometry().getCoord(8), KbVec3d(1.5, 3, 2));
  for (std::size_t n = 0; n < 15; ++n)
    EXPECT_EQ(c.getGeometry().getCoord(n), ijPoint(n % 5, n / 5));
  EXPECT_EQ(r.getGeometry().getTimeStamp(), regular.stamp);
  const std::string dump = stubs::dump(static_cast<const KiMesh&>(r));
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(dump.rfind("#SurfaceMeshUnstructured", 0), 0u) << dump;

  // Grown to 5 x 2 cells: node 6 is (1, 1) until update and (0, 1) after it.
  topo.ni = 5;
  EXPECT_EQ(c.getGeometry().getCoord(6), ijPoint(1, 1));
  EXPECT_EQ(r.getGeometry().getCoord(6), KbVec3d(1, 1, 5));
  for (KxSurfaceMeshUnstructuredFromMeshIj* view :
       std::vector<KxSurfaceMeshUnstructuredFromMeshIj*>{&r, &l, &c}) {
    // After update there are 6 x 3 = 18 nodes.
    view->update();
    EXPECT_EQ(view->getTopology().getNumCells(), 10u);
    EXPECT_EQ(view->getTopology().getEndNodeId(), 18u);
  }
  EXPECT_EQ(c.getGeometry().getCoord(6), ijPoint(0, 1));
  EXPECT_EQ(r.getGeometry().getCoord(6), KbVec3d(0, 1, 5));
  EXPECT_EQ(r.getGeometry().getCoord(1), KbVec3d(0.8, 0, 5));
}

}  // namespace

}  // namespace test_kx_surface_mesh_unstructured_from_mesh_ij
