// Skins of meshes of quadratic cells answering through their kernels (20- and 27-node
// hexahedra, 10-node tetrahedra), tessellated by the basic tessellator into the kernels' facet
// triangles; serial equal to parallel.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "UnitCubeMesh.h"
#include "gridlux/KiSkinExtractUnstructured.h"

namespace test_kx_skin_extract_unstructured_quadratic {

namespace {

struct QuadraticMesh {
  std::string name;
  std::function<std::unique_ptr<KiVolumeMeshUnstructured>(std::size_t, bool)> make;
  std::size_t facesPerCubeSide;  // per N^2
  std::size_t trianglesPerFace;
};

std::vector<QuadraticMesh> meshes() {
  return {{"hexahedron20",
           [](std::size_t n, bool bent) {
             return std::unique_ptr<KiVolumeMeshUnstructured>(
                 app::makeQuadraticHexMesh<app::Hex20Cell>(n, bent));
           },
           1, 6},
          {"hexahedron27",
           [](std::size_t n, bool bent) {
             return std::unique_ptr<KiVolumeMeshUnstructured>(
                 app::makeQuadraticHexMesh<app::Hex27Cell>(n, bent));
           },
           1, 8},
          {"tetrahedron10",
           [](std::size_t n, bool bent) {
             return std::unique_ptr<KiVolumeMeshUnstructured>(app::makeTet10Mesh(n, bent));
           },
           2, 4}};
}

double area(const KiSurfaceMeshUnstructured& skin) {
  double a = 0;
  const KiSurfaceTopologyExplicitI& topo = skin.getTopology();
  for (std::size_t c = 0; c < topo.getNumCells(); ++c)
    a += KxPolygonCellExtract::getArea(skin.getGeometry(), topo.getCell(c));
  return a;
}

// Every edge used by exactly two triangles, in opposite directions: closed and consistently
// wound.
bool isClosed(const KiSurfaceMeshUnstructured& skin) {
  std::map<std::pair<std::size_t, std::size_t>, int> uses;
  const KiSurfaceTopologyExplicitI& topo = skin.getTopology();
  for (std::size_t c = 0; c < topo.getNumCells(); ++c) {
    const KiSurfaceCell* cell = topo.getCell(c);
    const std::size_t n = cell->getNumNodes();
    for (std::size_t i = 0; i < n; ++i)
      ++uses[{cell->getNodeIndex(i), cell->getNodeIndex((i + 1) % n)}];
  }
  for (const auto& [edge, n] : uses) {
    if (n != 1) return false;
    if (uses.count({edge.second, edge.first}) != 1) return false;
  }
  return true;
}

// The faces as an application sees them, independent of node and face numbering: each one's
// node coordinates, turned to start at the smallest, so that the winding counts.
std::multiset<std::vector<std::array<double, 3>>> faces(const KiSurfaceMeshUnstructured& skin) {
  std::multiset<std::vector<std::array<double, 3>>> out;
  const KiSurfaceTopologyExplicitI& topo = skin.getTopology();
  for (std::size_t c = 0; c < topo.getNumCells(); ++c) {
    std::vector<std::array<double, 3>> face;
    for (std::size_t i = 0; i < topo.getCell(c)->getNumNodes(); ++i) {
      const KbVec3d p = skin.getGeometry().getCoord(topo.getCell(c)->getNodeIndex(i));
      face.push_back({p.x, p.y, p.z});
    }
    std::rotate(face.begin(), std::min_element(face.begin(), face.end()), face.end());
    out.insert(face);
  }
  return out;
}

}  // namespace

TEST(QuadraticCellSkins, BlocksGiveClosedSkinsOfTheFacetTriangles) {
  for (const QuadraticMesh& m : meshes()) {
    for (std::size_t n : {1, 3}) {
      for (bool bent : {false, true}) {
        SCOPED_TRACE(m.name + " " + std::to_string(n) + (bent ? " bent" : " straight"));
        const auto mesh = m.make(n, bent);
        std::unique_ptr<KiTessellator> t1(KiTessellator::getNewTessellatorBasic());
        std::unique_ptr<KiTessellator> t2(KiTessellator::getNewTessellatorBasic());
        std::unique_ptr<KiSkinExtractUnstructured> serial(
            KiSkinExtractUnstructured::getNewInstance(*mesh, false, t1.get()));
        std::unique_ptr<KiSkinExtractUnstructured> parallel(
            KiSkinExtractUnstructured::getNewInstance(*mesh, true, t2.get()));
        const KiSurfaceMeshUnstructured& s = serial->extractSkin();
        const KiSurfaceMeshUnstructured& p = parallel->extractSkin();
        EXPECT_EQ(s.getTopology().getNumCells(),
                  6 * n * n * m.facesPerCubeSide * m.trianglesPerFace);
        for (std::size_t c = 0; c < s.getTopology().getNumCells(); ++c)
          ASSERT_EQ(s.getTopology().getCell(c)->getNumNodes(), 3u);
        if (bent) {
          // The bend lifts the bottom and top faces into curved sheets, larger than flat ones
          // once nodes inside the border move (always with three cells a side).
          EXPECT_GT(area(s), n > 1 ? 6.001 : 6.0 - 1e-12);
          EXPECT_LT(area(s), 6.2);
        } else {
          EXPECT_NEAR(area(s), 6.0, 1e-12);
        }
        EXPECT_TRUE(isClosed(s));
        EXPECT_TRUE(faces(s) == faces(p));
      }
    }
  }
}

}  // namespace test_kx_skin_extract_unstructured_quadratic
