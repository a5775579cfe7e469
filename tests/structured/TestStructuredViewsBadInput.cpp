// Structured views on degenerate input: empty grids, non-finite boxes and coordinates, ids of
// grids without cells. Each case must give a defined result or a clear exception, never a crash.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "BlockMesh.h"
#include "UnitCubeMesh.h"
#include "structured/KxGeometryIFromSurfaceRectilinear.h"
#include "structured/KxGeometryIFromSurfaceRegular.h"
#include "structured/KxSurfaceMeshUnstructuredFromMeshIj.h"
#include "structured/KxVolumeMeshUnstructuredFromMeshIjk.h"

namespace test_structured_views_bad_input {

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// True only if no component is NaN or infinite.
bool finite(const KbVec3d& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

/// Skin and isosurface of a volume view: both run to the end and give `cells` skin polygons.
void runEngines(const KiVolumeMeshUnstructured& mesh, std::size_t skinCells) {
  std::unique_ptr<KiSkinExtractUnstructured> skin(
      KiSkinExtractUnstructured::getNewInstance(mesh, false));
  EXPECT_EQ(skin->extractSkin().getTopology().getNumCells(), skinCells);
  app::ScalarSet field("f", KiDataSet::PER_NODE);
  // One value per node id up to the end id, cycling through 0, 1, 2, so that the iso value 0.5
  // separates the nodes holding 0 from the others. The isosurface itself is not compared with
  // anything; only its completion matters.
  for (std::size_t n = 0; n < mesh.getTopology().getEndNodeId(); ++n)
    field.values.push_back(static_cast<double>(n % 3));
  field.touch();
  std::unique_ptr<KiIsosurfExtractUnstructured> iso(
      KiIsosurfExtractUnstructured::getNewInstance(mesh, false));
  iso->extractIsosurf(0.5, field);
}

TEST(StructuredViewsBadInput, DefinedResultsOrClearErrors) {
  // Each check captures nothing and builds its own topology, box and views, so cases can be added,
  // removed or reordered independently.
  const struct {
    std::string name;
    std::function<void()> check;
  } cases[] = {
      {"volume grid without cells along I: no cells, finite nodes, empty skin",
       [] {
         stubs::TopologyIjk topo(0, 3, 4);
         const stubs::GeometryRegular box(KbVec3d(0, 0, 0), KbVec3d(1, 1, 1));
         const app::RegularMesh mesh(box, topo);
         const KxVolumeMeshUnstructuredFromRegular view(mesh);
         EXPECT_EQ(view.getTopology().getNumCells(), 0u);
         EXPECT_EQ(view.getTopology().getEndNodeId(), 20u);
         for (std::size_t n = 0; n < 20; ++n) EXPECT_TRUE(finite(view.getGeometry().getCoord(n)));
         runEngines(view, 0);
       }},
      {"volume grid of 0 x 0 x 0 cells: one node at the origin",
       [] {
         stubs::TopologyIjk topo(0, 0, 0);
         const stubs::GeometryRegular box(KbVec3d(1, 2, 3), KbVec3d(4, 5, 6));
         const app::RegularMesh mesh(box, topo);
         const KxVolumeMeshUnstructuredFromRegular view(mesh);
         EXPECT_EQ(view.getTopology().getNumCells(), 0u);
         // The single node sits on the first corner of the box, (1, 2, 3), not at (0, 0, 0).
         EXPECT_EQ(view.getGeometry().getCoord(0), KbVec3d(1, 2, 3));
         runEngines(view, 0);
       }},
      {"surface grid without cells: zero steps, finite nodes",
       [] {
         stubs::TopologyIj topo(0, 0);
         const stubs::GeometryRegular box(KbVec3d(0, 0, 0), KbVec3d(2, 3, 0));
         const stubs::SurfaceMeshRegular mesh(box, topo);
         const KxSurfaceMeshUnstructuredFromRegular view(mesh);
         EXPECT_EQ(view.getTopology().getNumCells(), 0u);
         EXPECT_EQ(view.getTopology().getEndNodeId(), 1u);
         EXPECT_EQ(view.getGeometry().getCoord(0), KbVec3d(0, 0, 0));
         const KxGeometryIFromSurfaceRegular plane(box, 0, 4);
         EXPECT_EQ(plane.getStepI(), KbVec3d(0, 0, 0));
         EXPECT_EQ(plane.getStepJ(), KbVec3d(0, 0.75, 0));
       }},
      {"cell id of a grid without cells: out_of_range, not a division by zero",
       [] {
         // One zero count is enough to leave no cells, and splitting an id into (i, j, k) would
         // then divide by a zero row or layer size. The volume has its zero along J, the surface
         // below along I.
         stubs::TopologyIjk topo(2, 0, 3);
         const stubs::GeometryRegular box(KbVec3d(0, 0, 0), KbVec3d(1, 1, 1));
         const app::RegularMesh mesh(box, topo);
         const KxVolumeMeshUnstructuredFromRegular view(mesh);
         stubs::TopologyIj flat(0, 2);
         const stubs::SurfaceMeshRegular surface(box, flat);
         const KxSurfaceMeshUnstructuredFromRegular surfaceView(surface);
#ifdef NDEBUG
         // With NDEBUG defined assertions are compiled out, so the exception is what the caller
         // sees.
         EXPECT_THROW(view.getTopology().getCell(0), std::out_of_range);
         EXPECT_THROW(view.getTopology().isDead(0), std::out_of_range);
         EXPECT_THROW(surfaceView.getTopology().getCell(0), std::out_of_range);
#else
         // With assertions active the process ends instead of throwing. A death test runs the call
         // in a child process and matches the text against its error output.
         EXPECT_DEATH(view.getTopology().getCell(0), "without cells");
         EXPECT_DEATH(surfaceView.getTopology().getCell(0), "without cells");
#endif
       }},
      {"NaN and infinite boxes pass through",
       [] {
         stubs::TopologyIjk topo(2, 1, 1);
         const stubs::GeometryRegular nanBox(KbVec3d(kNaN, 0, 0), KbVec3d(1, kNaN, 1));
         const app::RegularMesh nanMesh(nanBox, topo);
         const KxVolumeMeshUnstructuredFromRegular nanView(nanMesh);
         // Node 1 is one step along I, and a NaN lower x makes both origin and step NaN. The z
         // axis has finite bounds, so node 0 must keep z = 0: NaN must not spread between axes.
         EXPECT_TRUE(std::isnan(nanView.getGeometry().getCoord(1).x));
         EXPECT_EQ(nanView.getGeometry().getCoord(0).z, 0.0);
         // Two hexahedra have 12 faces, and the one they share is counted twice, so 12 - 2 = 10
         // remain on the skin whatever the coordinates are.
         runEngines(nanView, 10);
         const stubs::GeometryRegular infBox(KbVec3d(0, 0, 0), KbVec3d(kInf, 1, 1));
         const app::RegularMesh infMesh(infBox, topo);
         const KxVolumeMeshUnstructuredFromRegular infView(infMesh);
         EXPECT_EQ(infView.getGeometry().getCoord(1).x, kInf);
         EXPECT_TRUE(std::isnan(infView.getGeometry().getCoord(0).x));
         runEngines(infView, 10);
         const stubs::GeometryRegular flatNaN(KbVec3d(0, kNaN, 5), KbVec3d(4, 2, 5));
         const KxGeometryIFromSurfaceRegular plane(flatNaN, 4, 2);
         // The box is flat in z, so the grid spans x and y. The check accepts the NaN in either of
         // these components.
         EXPECT_TRUE(std::isnan(plane.getCoord(1, 1).y) || std::isnan(plane.getCoord(1, 1).x));
       }},
      {"NaN coordinates and normals pass through",
       [] {
         stubs::TopologyIjk topo(1, 1, 1);
         // Nodes with i = 0 have x = 0 and the others have x = NaN, so each I-directed edge of the
         // single cell joins a finite and a NaN node.
         const app::GeometryIjk nanNodes(
             [](std::size_t i, std::size_t, std::size_t) { return KbVec3d(i ? kNaN : 0.0, 0, 0); });
         const app::CurvilinearMesh mesh(nanNodes, topo);
         const KxVolumeMeshUnstructuredFromCurvilinear view(mesh);
         EXPECT_TRUE(std::isnan(view.getGeometry().getCoord(1).x));
         runEngines(view, 6);
         stubs::SurfaceRectilinear plane;
         plane.normal = KbVec3d(kNaN, kNaN, kNaN);
         plane.distance = 7;
         const KxGeometryIFromSurfaceRectilinear rectilinear(plane, 2, 2);
         // A normal of NaN gives no usable direction, yet the result must be finite, with the
         // distance 7 as its z component.
         EXPECT_EQ(rectilinear.getCoord(2, 1), KbVec3d(1, 2, 7));
       }},
  };
  for (const auto& c : cases) {
    // Adds the case name to any failure reported inside the check, which otherwise would show only
    // a line within a lambda.
    SCOPED_TRACE(c.name);
    c.check();
  }
}

}  // namespace

}  // namespace test_structured_views_bad_input
