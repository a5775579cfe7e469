// Isosurfaces of meshes of quadratic cells answering through their kernels (20- and 27-node
// hexahedra, 10-node tetrahedra): cut through the kernels' sub-tetrahedra, serial equal to
// parallel.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "IsosurfTestSupport.h"
#include "isovalue/KxIsosurfExtractUnstructured.h"

namespace test_kx_isosurf_extract_unstructured_quadratic {

namespace {

// One row of the table both tests loop over. The make callback takes the block size and whether
// the block is bent, and returns the mesh through its base interface; geometry then recovers the
// node coordinates, which sampling a field needs. The two callbacks of a row must name the same
// concrete mesh type.
struct QuadraticMesh {
  std::string name;
  std::function<std::unique_ptr<KiVolumeMeshUnstructured>(std::size_t, bool)> make;
  std::function<const app::Geometry&(const KiVolumeMeshUnstructured&)> geometry;
};

// The cast is unchecked, so an instance may only be given a mesh whose dynamic type is Mesh or
// derives from it. Pairing it with the matching factory in each row of meshes() ensures that.
template <typename Mesh>
const app::Geometry& geometryOf(const KiVolumeMeshUnstructured& mesh) {
  return static_cast<const Mesh&>(mesh).geometry;
}

std::vector<QuadraticMesh> meshes() {
  return {{"hexahedron20",
           [](std::size_t n, bool bent) {
             return std::unique_ptr<KiVolumeMeshUnstructured>(
                 app::makeQuadraticHexMesh<app::Hex20Cell>(n, bent));
           },
           geometryOf<app::Hex20Mesh>},
          {"hexahedron27",
           [](std::size_t n, bool bent) {
             return std::unique_ptr<KiVolumeMeshUnstructured>(
                 app::makeQuadraticHexMesh<app::Hex27Cell>(n, bent));
           },
           geometryOf<app::Hex27Mesh>},
          {"tetrahedron10",
           [](std::size_t n, bool bent) {
             return std::unique_ptr<KiVolumeMeshUnstructured>(app::makeTet10Mesh(n, bent));
           },
           geometryOf<app::Tet10Mesh>}};
}

std::unique_ptr<KiIsosurfExtractUnstructured> make(const KiVolumeMeshUnstructured& mesh,
                                                   bool parallel) {
  return std::unique_ptr<KiIsosurfExtractUnstructured>(
      KiIsosurfExtractUnstructured::getNewInstance(mesh, parallel));
}

// Polygons before tessellation: every parent is a cell of the mesh crossed by the level.
void expectParentsCrossTheLevel(const KiIsosurfExtractUnstructured& x,
                                const KiVolumeMeshUnstructured& mesh, const KiScalardSetI& field,
                                double level) {
  // Reads the extractor's current result, so extractIsosurf must have run first with this same
  // field and level. A result of another type makes the reference cast throw, which fails the
  // test.
  const auto& before = dynamic_cast<const KeIsosurfMeshBeforeTessellationI&>(x.getExtract());
  const KiVolumeTopologyExplicitI& cells = mesh.getTopology();
  for (std::size_t c = 0; c < before.getTopology().getNumCells(); ++c) {
    const std::size_t parent = before.getTopology().getCell(c)->getParentCellIndex();
    // Checked before the index is used in getCell. A failed ASSERT returns from this helper only;
    // the calling test carries on.
    ASSERT_LT(parent, cells.getNumCells());
    const KiVolumeCell* cell = cells.getCell(parent);
    // Looks at every node of the parent, not just its corners, since a sub-tetrahedron can be cut
    // where only a mid node lies across the level. A value equal to the level counts as above: at
    // level 0.3, nodes of 0.1 and 0.3 are crossed, nodes of 0.3 and 0.5 are not.
    bool below = false, above = false;
    for (std::size_t i = 0; i < cell->getNumNodes(); ++i) {
      const double v = field.get(cell->getNodeIndex(i));
      below = below || v < level;
      above = above || v >= level;
    }
    EXPECT_TRUE(below && above) << "polygon " << c << " parent " << parent;
  }
}

}  // namespace

// On straight-edged blocks a linear field's level is the cube's plane section: every node on
// the level, the section's area.
TEST(QuadraticCellIsosurfaces, LinearFieldGivesThePlaneSection) {
  const auto plane = [](const KbVec3d& p) { return p.x + p.y; };
  for (const QuadraticMesh& m : meshes()) {
    SCOPED_TRACE(m.name);
    const auto mesh = m.make(3, false);
    const auto field = app::sampleNodes("f", m.geometry(*mesh), plane);
    auto serial = make(*mesh, false);
    auto parallel = make(*mesh, true);
    const KiSurfaceMeshUnstructured& s = serial->extractIsosurf(0.8, *field);
    const KiSurfaceMeshUnstructured& p = parallel->extractIsosurf(0.8, *field);
    ASSERT_GT(s.getTopology().getNumCells(), 0u);
    // Interpolating a linear field along a straight edge is exact up to rounding, hence the tight
    // tolerance.
    for (std::size_t i = 0; i < s.getTopology().getEndNodeId(); ++i)
      ASSERT_NEAR(plane(s.getGeometry().getCoord(i)), 0.8, 1e-12);
    // In the unit cube, x + y = 0.8 runs from (0.8, 0) to (0, 0.8), a length of 0.8 * sqrt(2), and
    // spans the full height of 1, giving about 1.131.
    EXPECT_NEAR(isotest::area(s), 0.8 * std::sqrt(2.0), 1e-12);
    EXPECT_TRUE(isotest::snapshot(s) == isotest::snapshot(p));
    expectParentsCrossTheLevel(*serial, *mesh, *field, 0.8);
  }
}

// The bumpy sphere at 0.3, on straight and on bent blocks: closed, the same serially and in
// parallel, every polygon from a quadratic cell the level crosses.
TEST(QuadraticCellIsosurfaces, BumpySphereIsClosed) {
  for (const QuadraticMesh& m : meshes()) {
    for (bool bent : {false, true}) {
      SCOPED_TRACE(m.name + (bent ? " bent" : " straight"));
      const auto mesh = m.make(4, bent);
      const auto field = app::sampleNodes("f", m.geometry(*mesh), app::bumpySphere);
      auto serial = make(*mesh, false);
      auto parallel = make(*mesh, true);
      const KiSurfaceMeshUnstructured& s = serial->extractIsosurf(0.3, *field);
      const KiSurfaceMeshUnstructured& p = parallel->extractIsosurf(0.3, *field);
      // Without this an empty surface would slip through the parent check, whose loop would then
      // run zero times.
      ASSERT_GT(s.getTopology().getNumCells(), 0u);
      EXPECT_TRUE(isotest::isClosed(s.getTopology()));
      EXPECT_TRUE(isotest::snapshot(s) == isotest::snapshot(p));
      // Checks the parallel extractor's parents, where the plane test checks the serial one's.
      expectParentsCrossTheLevel(*parallel, *mesh, *field, 0.3);
    }
  }
}

}  // namespace test_kx_isosurf_extract_unstructured_quadratic
