// Surface cells before tessellation that fetch their parent from the input topology at every use.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "PolygonMesh.h"
#include "results/KeXSurfaceCellBeforeTessellation.h"
#include "surface/KeXCellFacetBeforeTessellation.h"
#include "surface/KeXSurfaceCellBeforeTessellationFromSurface.h"

namespace test_ke_x_surface_cell_before_tessellation {

namespace {

// Topologies that no longer have any cell.
struct NoVolumeCells : KiVolumeTopologyExplicitI {
  std::size_t getNumCells() const override { return 8; }
  const KiVolumeCell* getCell(std::size_t) const override { return nullptr; }
  std::size_t getEndNodeId() const override { return 8; }
  std::size_t getTimeStamp() const override { return 0; }
};
struct NoSurfaceCells : KiSurfaceTopologyExplicitI {
  std::size_t getNumCells() const override { return 8; }
  const KiSurfaceCell* getCell(std::size_t) const override { return nullptr; }
  std::size_t getEndNodeId() const override { return 8; }
  std::size_t getTimeStamp() const override { return 0; }
};

// Every kind says the same when the topology lost the parent, on every use of the parent.
TEST(KeXSurfaceCellBeforeTessellation, ParentLostByTheTopologyThrowsOneMessage) {
  const app::UnitHexCell hex;
  const NoVolumeCells volumes;
  const NoSurfaceCells surfaces;
  const KeXSkinCellBeforeTessellation skin(volumes, &hex, 7, 0);
  const KeXCellFacetBeforeTessellation facet(volumes, hex, 7, 0);
  const KeXSurfaceCellBeforeTessellationFromSurface own(surfaces, 7);
  const KeXSurfaceCellBeforeTessellation* cells[] = {&skin, &facet, &own};
  for (const KeXSurfaceCellBeforeTessellation* cell : cells) {
    SCOPED_TRACE(cell == &skin ? "skin" : (cell == &facet ? "facet" : "surface"));
    try {
      cell->getParentCell();
      ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& e) {
      EXPECT_EQ(std::string(e.what()),
                "KeXSurfaceCellBeforeTessellation: the input topology lost cell 7");
    }
    EXPECT_THROW(cell->getIsoParametricCoord(0), std::logic_error);
  }
}

}  // namespace

}  // namespace test_ke_x_surface_cell_before_tessellation
