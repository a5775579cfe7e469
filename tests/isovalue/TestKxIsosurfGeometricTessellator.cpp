// Isosurfaces through the geometric tessellator: parent cells are evaluated on the input mesh's
// nodes, so straight quadratic cells give the basic result and curved ones a surface on their
// shape.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "IsosurfTestSupport.h"
#include "UnitCubeMesh.h"
#include "gridlux/KeXtractedTessellatedSurfaceMeshI.h"
#include "gridlux/KiIsosurfExtractUnstructured.h"
#include "gridlux/KxEdgeErrorMetricGeometry.h"

namespace test_kx_isosurf_geometric_tessellator {

namespace {

using Extractor = std::unique_ptr<KiIsosurfExtractUnstructured>;

// The caller keeps ownership of t and has to keep both it and the mesh alive. The tests declare
// them before the extractor, so the extractor is destroyed first.
Extractor make(const KiVolumeMeshUnstructured& mesh, KiTessellator* t) {
  return Extractor(KiIsosurfExtractUnstructured::getNewInstance(mesh, false, t));
}

// Bends the straight quadratic cube: a quadratic map, so 10-node tetrahedra represent it exactly.
KbVec3d bend(const KbVec3d& p) { return KbVec3d(p.x, p.y, p.z + 0.3 * (p.x * p.x - p.y * p.y)); }

TEST(KxIsosurfGeometricTessellator, StraightQuadraticCellsGiveTheBasicResult) {
  auto mesh = isotest::makeQuadTetMesh(3);
  auto field = app::sampleNodes("f", mesh->geometry, app::bumpySphere);
  // The tessellator is handed this object's address, so the metric is declared first and destroyed
  // last.
  KxEdgeErrorMetricGeometry metric(1e-3);
  std::unique_ptr<KiTessellator> geometric(KiTessellator::getNewTessellatorGeometry(&metric));
  std::unique_ptr<KiTessellator> basic(KiTessellator::getNewTessellatorBasic());
  Extractor a = make(*mesh, geometric.get());
  Extractor b = make(*mesh, basic.get());
  const isotest::Snapshot g = isotest::snapshot(a->extractIsosurf(0.3, *field));
  const isotest::Snapshot s = isotest::snapshot(b->extractIsosurf(0.3, *field));
  // Two empty surfaces would pass every comparison below.
  ASSERT_FALSE(s.cells.empty());
  // Connectivity has to agree exactly, node ids and order included; only coordinates get a
  // tolerance.
  EXPECT_EQ(g.cells, s.cells);
  // Fatal on a mismatch, because the loop indexes both arrays with one counter.
  ASSERT_EQ(g.coords.size(), s.coords.size());
  for (std::size_t i = 0; i < s.coords.size(); ++i) {
    EXPECT_NEAR((g.coords[i] - s.coords[i]).length(), 0.0, 1e-12) << i;
  }
}

TEST(KxIsosurfGeometricTessellator, CurvedCellsPutEveryNodeOnTheirShape) {
  auto mesh = isotest::makeQuadTetMesh(3);
  auto field = app::sampleNodes("f", mesh->geometry, app::bumpySphere);
  // The field is sampled before the nodes move, so its values belong to the straight cube and the
  // surface bends with the cells.
  for (KbVec3d& p : mesh->geometry.coords) p = bend(p);
  mesh->geometry.touch();
  KxEdgeErrorMetricGeometry metric(0.02);
  std::unique_ptr<KiTessellator> geometric(KiTessellator::getNewTessellatorGeometry(&metric));
  Extractor e = make(*mesh, geometric.get());
  // Recomputes each surface node from its parametric coordinates in its source cell and compares
  // the result with the stored position. The mesh is captured by reference, so a later call tests
  // against the nodes as they are then. A failed ASSERT leaves only this lambda, not the test.
  auto check = [&](const KiSurfaceMeshUnstructured& surface) {
    const auto& r = dynamic_cast<const KeXtractedTessellatedSurfaceMeshI&>(surface);
    const KeXTessellationGeometryI& nodes = r.getTessellationGeometry();
    ASSERT_GT(r.getTopology().getNumCells(), 0u);
    EXPECT_TRUE(isotest::isClosed(r.getTopology()));
    // One weight for each node of a quadratic tetrahedron, refilled for every surface node.
    std::vector<double> w(10);
    for (std::size_t i = 0; i < nodes.getSize(); ++i) {
      const KiVolumeCell* parent = mesh->topology.getCell(r.getNodeSourceCells().at(i));
      parent->getWeight(nodes.getParametricCoord(i), w);
      KbVec3d p(0, 0, 0);
      for (std::size_t j = 0; j < 10; ++j)
        p += mesh->geometry.getCoord(parent->getNodeIndex(j)) * w[j];
      ASSERT_NEAR((p - nodes.getCoord(i)).length(), 0.0, 1e-12) << i;
    }
  };
  const KiSurfaceMeshUnstructured& first = e->extractIsosurf(0.3, *field);
  check(first);

  // Moved nodes: the same as a fresh extraction.
  for (KbVec3d& p : mesh->geometry.coords) p = bend(p);
  // Bending leaves x and y alone, so the second pass adds the same offset again: a node from (1,
  // 0, 0) goes from z = 0.3 to 0.6, and the map stays quadratic. Level and field are unchanged,
  // which leaves this stamp to tell the extractor that its previous result is out of date.
  mesh->geometry.touch();
  const isotest::Snapshot moved = isotest::snapshot(e->extractIsosurf(0.3, *field));
  // Looks at the result the reused extractor now holds, without extracting again.
  check(e->getExtract());
  Extractor fresh = make(*mesh, geometric.get());
  const isotest::Snapshot expected = isotest::snapshot(fresh->extractIsosurf(0.3, *field));
  EXPECT_EQ(moved.cells, expected.cells);
  ASSERT_EQ(moved.coords.size(), expected.coords.size());
  for (std::size_t i = 0; i < moved.coords.size(); ++i) {
    EXPECT_NEAR((moved.coords[i] - expected.coords[i]).length(), 0.0, 1e-12) << i;
  }
}

}  // namespace

}  // namespace test_kx_isosurf_geometric_tessellator
