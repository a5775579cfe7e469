// Which way skin faces turn: on every mesh kind and cell kind, the signed volume that a closed
// skin encloses (divergence theorem over the faces' fan triangles) is minus the volume of the
// cells, so every face's right-hand normal points into the cell that owns it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "IjkSkinTestMeshes.h"
#include "MixedCubeMesh.h"
#include "SkinTestMeshes.h"
#include "UnitCubeMesh.h"
#include "gridlux/KiSkinExtractIjk.h"
#include "gridlux/KiSkinExtractUnstructured.h"
#include "gridlux/KiSkinExtractUnstructuredIjk.h"

namespace test_skin_orientation {

namespace {

using app::Ids;

// Sum over the faces' fan triangles of p0 . (p1 x p2) / 6: the enclosed volume for a closed skin
// whose normals point out, minus it when they point in.
double signedVolume(const KiSurfaceMeshUnstructured& skin) {
  double v = 0;
  const KiSurfaceTopologyExplicitI& topo = skin.getTopology();
  for (std::size_t c = 0; c < topo.getNumCells(); ++c) {
    const KiSurfaceCell* cell = topo.getCell(c);
    const KbVec3d p0 = skin.getGeometry().getCoord(cell->getNodeIndex(0));
    for (std::size_t n = 2; n < cell->getNumNodes(); ++n) {
      const KbVec3d p1 = skin.getGeometry().getCoord(cell->getNodeIndex(n - 1));
      const KbVec3d p2 = skin.getGeometry().getCoord(cell->getNodeIndex(n));
      v += p0.dot(p1.cross(p2)) / 6;
    }
  }
  return v;
}

// Cells are placed through this map, of determinant kDet, and then moved off the origin so that
// no face lies in a plane through it (such a face adds nothing to the signed volume).
KbVec3d place(const KbVec3d& p, const KbVec3d& offset) {
  return KbVec3d(2 * p.x + 0.3 * p.y, 1.5 * p.y + 0.2 * p.z, 0.1 * p.x + p.z) + offset;
}
constexpr double kDet = 2 * 1.5 + 0.3 * 0.2 * 0.1;

// One reference cell of a kind as an application lists it: its facets with inward normals (as a
// KiVolumeCell's), optionally split into the given sub-triangles, and its volume.
struct Kind {
  std::string name;
  std::vector<KbVec3d> iso;
  std::vector<Ids> facets;
  std::vector<Ids> subTriangles;
  double volume;
};

// A linear kind with the library's own cell's facets, its nodes at the given corners.
Kind linearKind(const std::string& name, const KiVolumeCell& cell, std::vector<KbVec3d> corners,
                double volume) {
  Kind k{name, std::move(corners), {}, {}, volume};
  for (std::size_t f = 0; f < cell.getNumFacets(); ++f) {
    k.facets.emplace_back();
    cell.appendNodesIndexOfFacet(f, k.facets.back());
  }
  return k;
}

// A quadratic kind from its kernel K: the facets are C's corner lists (turned when the kernel
// lists them outward), split into K's facet triangles.
template <typename K, typename C = K>
Kind quadraticKind(const std::string& name, std::size_t numNodes, std::size_t numFacets,
                   double volume, bool cornersOutward = false) {
  Kind k{name, {}, {}, {}, volume};
  for (std::size_t i = 0; i < numNodes; ++i) k.iso.push_back(K::getIsoParametricCoord(i));
  for (std::size_t f = 0; f < numFacets; ++f) {
    Ids corners, triangles;
    C::getNodesIndexOfFacet(f, corners);
    if (cornersOutward) std::reverse(corners.begin() + 1, corners.end());
    K::getSubTriangleNodesIndex(f, triangles);
    k.facets.push_back(corners);
    k.subTriangles.push_back(triangles);
  }
  return k;
}

// A pentagonal prism of height 1 whose pentagons (and, with fans, every facet) are fanned into
// triangles wound with the facet's list, or against it.
Kind prismKind(bool fans, bool against) {
  Kind k{std::string("pentagonal prism") + (fans ? (against ? ", fans against" : ", fans") : ""),
         {},
         app::pentaPrismFacets(),
         {},
         0};
  const double pi = 3.14159265358979323846;
  for (int z = 0; z < 2; ++z)
    for (int i = 0; i < 5; ++i)
      k.iso.emplace_back(std::cos(2 * pi * i / 5), std::sin(2 * pi * i / 5), z);
  k.volume = 2.5 * std::sin(2 * pi / 5);
  if (fans) {
    for (const Ids& f : k.facets) {
      Ids t;
      for (std::size_t i = 1; i + 1 < f.size(); ++i) {
        t.insert(t.end(), {f[0], against ? f[i + 1] : f[i], against ? f[i] : f[i + 1]});
      }
      k.subTriangles.push_back(t);
    }
  }
  return k;
}

std::vector<Kind> kinds() {
  return {
      linearKind(
          "hexahedron", KeHexahedronCell(0, 1, 2, 3, 4, 5, 6, 7),
          {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
          1.0),
      linearKind("tetrahedron", KeTetrahedronCell(0, 1, 2, 3),
                 {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 1.0 / 6),
      linearKind("pyramid", KePyramidCell(0, 1, 2, 3, 4),
                 {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.5, 1}}, 1.0 / 3),
      linearKind("wedge", KeWedgeCell(0, 1, 2, 3, 4, 5),
                 {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, 0.5),
      quadraticKind<KxTetrahedron10CellExtract>("tetrahedron10", 10, 4, 1.0 / 6),
      quadraticKind<KxHexahedron20CellExtract>("hexahedron20", 20, 6, 1.0),
      quadraticKind<KxHexahedron21CellExtract, KxHexahedron20CellExtract>("hexahedron21", 21, 6,
                                                                          1.0),
      quadraticKind<KxHexahedron27CellExtract>("hexahedron27", 27, 6, 1.0),
      quadraticKind<KxWedge18CellExtract>("wedge18", 18, 5, 0.5, true),
      prismKind(false, false),
      prismKind(true, false),
      prismKind(true, true),
  };
}

// One cell of each kind given, each at its own place, in one mesh.
struct KindsMesh {
  stubs::GeometryI geometry;
  app::ListTopology topology;
  stubs::VolumeMesh mesh{geometry, topology};
  double volume = 0;

  explicit KindsMesh(const std::vector<Kind>& ks) {
    for (std::size_t c = 0; c < ks.size(); ++c) {
      const Kind& k = ks[c];
      const KbVec3d offset(1.5 + 4.0 * static_cast<double>(c), 2.25, 3.125);
      Ids nodes;
      for (const KbVec3d& p : k.iso) {
        nodes.push_back(geometry.coords.size());
        geometry.coords.push_back(place(p, offset));
      }
      topology.cells.emplace_back(nodes, k.facets);
      if (!k.subTriangles.empty()) topology.cells.back().setSubTriangles(k.subTriangles);
      topology.cells.back().setIsoCoords(k.iso);
      volume += k.volume * kDet;
    }
    topology.finish();
  }
};

double unstructuredSkinVolume(const KiVolumeMeshUnstructured& mesh, bool parallel,
                              KiTessellator* tessellator) {
  std::unique_ptr<KiSkinExtractUnstructured> skin(
      KiSkinExtractUnstructured::getNewInstance(mesh, parallel, tessellator));
  return signedVolume(skin->extractSkin());
}

TEST(SkinOrientation, UnstructuredSkinsOfEveryCellKindFaceIntoTheirCells) {
  const std::vector<Kind> all = kinds();
  std::vector<std::vector<Kind>> meshes;
  for (const Kind& k : all) meshes.push_back({k});
  meshes.push_back(all);  // every kind in one mesh
  for (const std::vector<Kind>& ks : meshes) {
    SCOPED_TRACE(ks.size() == 1 ? ks[0].name : "every kind");
    const KindsMesh m(ks);
    for (bool parallel : {false, true}) {
      std::unique_ptr<KiTessellator> basic(KiTessellator::getNewTessellatorBasic());
      EXPECT_NEAR(unstructuredSkinVolume(m.mesh, parallel, basic.get()), -m.volume,
                  1e-12 * m.volume);
    }
  }
}

// The kit's mixed cube (layers of hexahedra, pyramids, wedges and tetrahedra, moved off the origin)
// is conforming and its cells face the way their kinds do: the skin is the cube's boundary alone,
// of area 6 (a face between two cells that do not share it whole would add its area), enclosing
// minus the cube's volume.
TEST(SkinOrientation, MixedCubeSkinIsTheCubesBoundary) {
  auto mesh = app::makeMixedCubeMesh(8);
  for (KbVec3d& p : mesh->geometry.coords) p = p + KbVec3d(0.3, 0.2, 0.1);
  mesh->geometry.touch();
  for (bool parallel : {false, true}) {
    std::unique_ptr<KiSkinExtractUnstructured> skin(
        KiSkinExtractUnstructured::getNewInstance(*mesh, parallel));
    const KiSurfaceMeshUnstructured& faces = skin->extractSkin();
    double area = 0;
    for (std::size_t c = 0; c < faces.getTopology().getNumCells(); ++c)
      area += KxPolygonCellExtract::getArea(faces.getGeometry(), faces.getTopology().getCell(c));
    EXPECT_NEAR(area, 6.0, 1e-12);
    EXPECT_NEAR(signedVolume(faces), -1.0, 1e-12);
  }
}

// Closed blocks of many cells as the example application builds them over a unit cube, moved off
// the origin; bent ones through the geometric tessellator too.
TEST(SkinOrientation, UnstructuredBlocksFaceIntoTheirCellsThroughEveryTessellator) {
  const KbVec3d offset(1.5, 2.25, 3.125);
  auto moved = [&](auto mesh) {
    for (KbVec3d& p : mesh->geometry.coords) p = p + offset;
    mesh->geometry.touch();
    return mesh;
  };
  struct Block {
    std::string name;
    std::function<std::unique_ptr<KiVolumeMeshUnstructured>(bool)> make;
  };
  const Block blocks[] = {
      {"hexahedra", [&](bool) { return moved(app::makeHexMesh(2)); }},
      {"tetrahedra", [&](bool) { return moved(app::makeTetMesh(2)); }},
      {"hexahedra20",
       [&](bool bent) { return moved(app::makeQuadraticHexMesh<app::Hex20Cell>(2, bent)); }},
      {"hexahedra27",
       [&](bool bent) { return moved(app::makeQuadraticHexMesh<app::Hex27Cell>(2, bent)); }},
      {"tetrahedra10", [&](bool bent) { return moved(app::makeTet10Mesh(2, bent)); }},
  };
  for (const Block& b : blocks) {
    for (bool bent : {false, true}) {
      SCOPED_TRACE(b.name + (bent ? " bent" : " straight"));
      const auto mesh = b.make(bent);
      std::unique_ptr<KiTessellator> basic(KiTessellator::getNewTessellatorBasic());
      KxEdgeErrorMetricGeometry metric(0.01);
      std::unique_ptr<KiTessellator> geometric(KiTessellator::getNewTessellatorGeometry(&metric));
      for (KiTessellator* t : {basic.get(), geometric.get()}) {
        for (bool parallel : {false, true}) {
          const double v = unstructuredSkinVolume(*mesh, parallel, t);
          // The bend moves the bottom and top sheets alike: the volume stays near 1.
          if (bent) {
            EXPECT_NEAR(v, -1.0, 0.01);
          } else {
            EXPECT_NEAR(v, -1.0, 1e-12);
          }
        }
      }
    }
  }
}

// Every skin of a block of ni x nj x nk unit cubes off the origin, with refused and dead cells
// (one refused cell leaves a cavity whose faces belong to the cells around it).
TEST(SkinOrientation, IjkSkinsOfEveryMeshKindFaceIntoTheirCells) {
  using namespace ijkskin;
  const std::size_t ni = 3, nj = 3, nk = 4;
  const KbVec3d origin(1.5, 2.25, 3.125);
  const Position position = [&](std::size_t i, std::size_t j, std::size_t k) {
    return identity(i, j, k) + origin;
  };
  struct Case {
    std::string name;
    std::set<Ijk> refused, dead;
  };
  const Case cases[] = {
      {"whole block", {}, {}},
      {"refused cells", {{1, 1, 1}, {1, 1, 2}, {0, 2, 0}, {2, 0, 3}}, {}},
      {"dead cells", {}, {{1, 1, 2}, {2, 2, 0}, {0, 0, 3}}},
      {"both", {{1, 1, 1}, {0, 1, 0}}, {{2, 1, 3}, {1, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double volume = static_cast<double>(ni * nj * nk - c.refused.size() - c.dead.size());
    const FunctionFilterIjk filter([&](std::size_t i, std::size_t j, std::size_t k) {
      return c.refused.count({i, j, k}) == 0;
    });
    const KiCellFilterIjk* userFilter = c.refused.empty() ? nullptr : &filter;

    stubs::TopologyIjk topology(ni, nj, nk);
    topology.dead = c.dead;
    topology.deadFlag = !c.dead.empty();
    const stubs::GeometryRegular box(origin, position(ni, nj, nk));
    const app::UnitAxes axes(origin);
    const app::GeometryIjk curvilinearNodes(position);
    const app::RegularMesh regular(box, topology);
    const app::RectilinearMesh rectilinear(axes, topology);
    const app::CurvilinearMesh curvilinear(curvilinearNodes, topology);
    const VertexGeometry corners(position);
    const VertexMesh vertex(corners, topology);

    const Lattice lattice{ni, nj, nk, 3};
    const LatticeGeometry nodes(lattice, position);
    ListTopologyIjk cells(lattice);
    cells.dead = c.dead;
    cells.deadFlag = !c.dead.empty();
    app::HexaTopologyIjk hexas(ni, nj, nk, 3);
    hexas.dead = c.dead;
    hexas.deadFlag = !c.dead.empty();
    const app::UnstructuredIjkMesh unstructuredIjk(nodes, cells);
    const app::HexahedronIjkMesh hexahedronIjk(nodes, hexas);

    const std::pair<std::string, std::unique_ptr<KiSkinExtractIjk>> structured[] = {
        {"regular", std::unique_ptr<KiSkinExtractIjk>(KiSkinExtractIjk::getNewInstance(regular))},
        {"rectilinear",
         std::unique_ptr<KiSkinExtractIjk>(KiSkinExtractIjk::getNewInstance(rectilinear))},
        {"curvilinear",
         std::unique_ptr<KiSkinExtractIjk>(KiSkinExtractIjk::getNewInstance(curvilinear))},
        {"vertex hexahedra",
         std::unique_ptr<KiSkinExtractIjk>(KiSkinExtractIjk::getNewInstance(vertex))},
    };
    for (const auto& s : structured) {
      EXPECT_NEAR(signedVolume(s.second->extractSkin(userFilter)), -volume, 1e-9) << s.first;
    }
    const std::pair<std::string, std::unique_ptr<KiSkinExtractUnstructuredIjk>> explicitCells[] = {
        {"unstructured-ijk", std::unique_ptr<KiSkinExtractUnstructuredIjk>(
                                 KiSkinExtractUnstructuredIjk::getNewInstance(unstructuredIjk))},
        {"hexahedron-ijk", std::unique_ptr<KiSkinExtractUnstructuredIjk>(
                               KiSkinExtractUnstructuredIjk::getNewInstance(hexahedronIjk))},
    };
    for (const auto& s : explicitCells) {
      EXPECT_NEAR(signedVolume(s.second->extractSkin(userFilter)), -volume, 1e-9) << s.first;
    }
  }
}

}  // namespace

}  // namespace test_skin_orientation
