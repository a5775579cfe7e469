// A hexahedron-ijk mesh seen as an unstructured-ijk mesh.
#include <gtest/gtest.h>

#include <string>

#include "BlockMesh.h"
#include "structured/KxVolumeMeshHexahedronIjk.h"

namespace test_kx_volume_mesh_hexahedron_ijk {

namespace {

TEST(KxVolumeMeshHexahedronIjk, ServesTheApplicationsCellsAndGeometry) {
  // 2 x 1 x 1 cells have 3 x 2 x 2 = 12 nodes, numbered from the last argument, 0.
  app::HexaTopologyIjk topology(2, 1, 1, 0);
  stubs::GeometryI geometry;
  // Each node has its own id as x, which lets the dump check below recognise it. The topology must
  // exist first, since it gives the number of nodes.
  for (std::size_t n = 0; n < topology.getEndNodeId(); ++n) {
    geometry.coords.emplace_back(static_cast<double>(n), 0.0, 0.0);
  }
  const app::HexahedronIjkMesh mesh(geometry, topology);
  const KxVolumeMeshHexahedronIjk view(mesh);
  const KiVolumeMeshUnstructuredIjk& asIjk = view;
  EXPECT_EQ(&asIjk.getGeometry(), &geometry);
  const KiVolumeTopologyExplicitIjk& t = asIjk.getTopology();
  EXPECT_EQ(t.getNumCellsI(), 2u);
  EXPECT_EQ(t.getEndNodeId(), 12u);
  // The low face uses nodes 1, 2, 5, 4 in rows of 3, and the high face the same nodes one layer of
  // 6 further on.
  EXPECT_EQ(stubs::nodeIds(t.getCell(1, 0, 0)),
            (std::vector<std::size_t>{1, 2, 5, 4, 7, 8, 11, 10}));
  // One cell object, refilled by every getCell.
  EXPECT_EQ(t.getCell(0, 0, 0), t.getCell(1, 0, 0));
  try {
    // The delete frees a clone if one is returned after all.
    delete asIjk.getNewClone();
    ADD_FAILURE() << "no exception";
  } catch (const KiAbstractMethodError& e) {
    EXPECT_EQ(e.getMessage(),
              "method KiVolumeMeshUnstructuredIjk::getNewClone() is not implemented !");
  }
  const std::string dump = stubs::dump(static_cast<const KiMesh&>(view));
  EXPECT_EQ(dump.rfind("#KiVolumeMeshUnstructuredIjk", 0), 0u);
  EXPECT_NE(dump.find("11: (11,0,0)"), std::string::npos) << dump;
  // Node 11 is the last one, so the dump must stop before 12.
  EXPECT_EQ(dump.find("12: "), std::string::npos);
}

}  // namespace

}  // namespace test_kx_volume_mesh_hexahedron_ijk
