// Volume mesh views: structured and ijk meshes through the unstructured mesh interface, and the
// landed skin and isosurface engines run on them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BlockMesh.h"
#include "UnitCubeMesh.h"
#include "structured/KxCellFilterIFromIjk.h"
#include "structured/KxVolumeMeshUnstructuredFromMeshIjk.h"

namespace test_kx_volume_mesh_unstructured_from_mesh_ijk {

namespace {

using stubs::nodeIds;

// The indices serve as coordinates, so an expected point can be written down as the node it
// belongs to.
KbVec3d ijkPoint(std::size_t i, std::size_t j, std::size_t k) {
  return KbVec3d(static_cast<double>(i), static_cast<double>(j), static_cast<double>(k));
}

TEST(KxVolumeMeshUnstructuredFromMeshIjk, StructuredKindsNumberNodesAndCellsLinearly) {
  // 2 x 3 x 4 cells have 3 x 4 x 5 = 60 nodes. All three meshes share this topology, so growing it
  // later affects every view.
  stubs::TopologyIjk topo(2, 3, 4);
  const stubs::GeometryRegular regular(KbVec3d(0, 0, 0), KbVec3d(2, 3, 4));
  const app::GeometryIjk curvilinear(ijkPoint);
  const stubs::GeometryRectilinear rectilinear;
  const app::RegularMesh regularMesh(regular, topo);
  const app::CurvilinearMesh curvilinearMesh(curvilinear, topo);
  const app::RectilinearMesh rectilinearMesh(rectilinear, topo);
  KxVolumeMeshUnstructuredFromRegular r(regularMesh);
  KxVolumeMeshUnstructuredFromCurvilinear c(curvilinearMesh);
  KxVolumeMeshUnstructuredFromRectilinear l(rectilinearMesh);
  for (KxVolumeMeshUnstructuredFromMeshIjk* view :
       std::vector<KxVolumeMeshUnstructuredFromMeshIjk*>{&r, &c, &l}) {
    EXPECT_EQ(view->getTopology().getEndNodeId(), 60u);
    EXPECT_EQ(view->getTopology().getNumCells(), 24u);
    EXPECT_EQ(view->getTopology().getBeginNodeId(), 0u);
    // Cell 23 is the last one, (1, 2, 3): 23 % 2 = 1, 23 / 2 % 3 = 2, 23 / 6 = 3. Its first node
    // is 1 + 3 * (2 + 4 * 3) = 43, and the upper four nodes are one layer of 12 further on.
    EXPECT_EQ(nodeIds(view->getTopology().getCell(23)),
              (std::vector<std::size_t>{43, 44, 47, 46, 55, 56, 59, 58}));
    try {
      view->getNewClone();
      ADD_FAILURE() << "getNewClone returned";
    } catch (const KiAbstractMethodError& e) {
      EXPECT_EQ(e.getMessage(),
                "method KiVolumeMeshUnstructured::getNewClone() is not implemented !");
    }
  }
  EXPECT_EQ(r.getGeometry().getCoord(59), KbVec3d(2, 3, 4));
  // Node 59 is (2, 3, 4), and each coordinate comes from the axis array at that index.
  EXPECT_EQ(l.getGeometry().getCoord(59), KbVec3d(4, 13, -4));
  // Undoes the node numbering for rows of 3 and layers of 12, so every id is checked and not just
  // the corners.
  for (std::size_t n = 0; n < 60; ++n)
    EXPECT_EQ(c.getGeometry().getCoord(n), ijkPoint(n % 3, n / 3 % 4, n / 12)) << n;
  EXPECT_EQ(r.getGeometry().getTimeStamp(), regular.stamp);

  // Grown to 3 x 3 x 4 cells: node 4 is (1, 1, 0) until update, (0, 1, 0) after it; the regular
  // grid spreads its I step over 3 cells.
  topo.ni = 3;
  EXPECT_EQ(c.getGeometry().getCoord(4), ijkPoint(1, 1, 0));
  EXPECT_EQ(r.getGeometry().getCoord(4), KbVec3d(1, 1, 0));
  // Topology and geometry must keep the old counts together; if one of them moved ahead, cells
  // would name nodes that the other places elsewhere.
  EXPECT_EQ(r.getTopology().getNumCells(), 24u);
  for (KxVolumeMeshUnstructuredFromMeshIjk* view :
       std::vector<KxVolumeMeshUnstructuredFromMeshIjk*>{&r, &c, &l}) {
    view->update();
    EXPECT_EQ(view->getTopology().getNumCells(), 36u);
    // 4 x 4 x 5 nodes after the growth.
    EXPECT_EQ(view->getTopology().getEndNodeId(), 80u);
  }
  EXPECT_EQ(c.getGeometry().getCoord(4), ijkPoint(0, 1, 0));
  EXPECT_EQ(r.getGeometry().getCoord(4), KbVec3d(0, 1, 0));
  // Node 3 is (3, 0, 0), the end of the first row: three steps of 2 / 3 reach the far side of the
  // unchanged box.
  EXPECT_EQ(r.getGeometry().getCoord(3), KbVec3d(2, 0, 0));
}

TEST(KxVolumeMeshUnstructuredFromMeshIjk, DumpListsTopologyThenEveryNode) {
  stubs::TopologyIjk topo(1, 1, 1);
  const stubs::GeometryRegular regular(KbVec3d(0, 0, 0), KbVec3d(1, 1, 1));
  const app::RegularMesh mesh(regular, topo);
  const KxVolumeMeshUnstructuredFromRegular view(mesh);
  const std::string dump = stubs::dump(static_cast<const KiMesh&>(view));
  EXPECT_EQ(
      dump.rfind("#KiVolumeMeshUnstructured\n#Volume topology explicitI \n# num cells\n1\n", 0), 0u)
      << dump;
  EXPECT_NE(dump.find("#mesh geometry\n0: (0,0,0)\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\n7: (1,1,1)\n"), std::string::npos) << dump;
  // A single cell has nodes 0 to 7, so no line may start with 8. The line break in the search text
  // ties the number to the start of a line.
  EXPECT_EQ(dump.find("\n8: "), std::string::npos) << dump;
}

TEST(KxVolumeMeshUnstructuredFromUnstIjk, KeepsTheMeshsOwnGeometry) {
  // One node is enough although the cells use higher ids, because this test compares addresses and
  // node ids and reads no coordinates.
  const stubs::GeometryI nodes({KbVec3d(0, 0, 0)});
  // The last argument makes the node ids start at 10, an offset the view has to keep.
  app::HexaTopologyIjk hexa(2, 1, 1, 10);
  const app::HexahedronIjkMesh hexaMesh(nodes, hexa);
  KxVolumeMeshUnstructuredFromUnstIjk hexaView(hexaMesh);
  stubs::VolumeTopologyIjk cells(1, 1, 2);
  cells.cells = {stubs::tetrahedron({0, 1, 2, 3}), stubs::tetrahedron({1, 2, 3, 4})};
  // The end of the node ids is set by hand, one past the highest id used by the two tetrahedra.
  cells.endNode = 5;
  const app::UnstructuredIjkMesh cellMesh(nodes, cells);
  KxVolumeMeshUnstructuredFromUnstIjk cellView(cellMesh);

  EXPECT_EQ(&hexaView.getGeometry(), &nodes);
  EXPECT_EQ(&cellView.getGeometry(), &nodes);
  // Cell 1 is (1, 0, 0) and starts at 10 + 1 = 11. Rows have 3 nodes and layers 6.
  EXPECT_EQ(nodeIds(hexaView.getTopology().getCell(1)),
            (std::vector<std::size_t>{11, 12, 15, 14, 17, 18, 21, 20}));
  // The end is 10 + 12 nodes, so it is not the same as the number of nodes.
  EXPECT_EQ(hexaView.getTopology().getEndNodeId(), 22u);
  // The application's own cell object comes back, not a copy. Cell 1 is (0, 0, 1) here.
  EXPECT_EQ(cellView.getTopology().getCell(1), &cells.cells[1]);
  EXPECT_EQ(cellView.getTopology().getEndNodeId(), 5u);

  // The extents become 1 x 1 x 2. The cell count is still 2, but cell 1 is now (0, 0, 1), and with
  // layers of 4 nodes it starts at 10 + 4 = 14.
  hexa.ni = 1;
  hexa.nk = 2;
  hexaView.update();
  cellView.update();
  // The geometry is requested once, when the view is built. Neither update nor getGeometry asks
  // the mesh for it again.
  EXPECT_EQ(hexaMesh.geometryCalls, 1u);
  EXPECT_EQ(cellMesh.geometryCalls, 1u);
  EXPECT_EQ(&hexaView.getGeometry(), &nodes);
  EXPECT_EQ(hexaView.getTopology().getNumCells(), 2u);
  EXPECT_EQ(nodeIds(hexaView.getTopology().getCell(1)),
            (std::vector<std::size_t>{14, 15, 17, 16, 18, 19, 21, 20}));
}

// An application exception during construction passes through; the views built so far are
// freed (LeakSanitizer checks the sanitizer build).
TEST(KxVolumeMeshUnstructuredFromMeshIjk, ApplicationExceptionsDuringConstructionPassThrough) {
  const stubs::GeometryRegular regular(KbVec3d(0, 0, 0), KbVec3d(1, 1, 1));
  const app::GeometryIjk nodes(ijkPoint);
  // The second count request comes after the geometry view exists.
  for (std::size_t failAt = 0; failAt < 2; ++failAt) {
    stubs::ThrowingTopologyIjk topo(failAt);
    const app::RegularMesh mesh(regular, topo);
    EXPECT_THROW(KxVolumeMeshUnstructuredFromRegular view(mesh), std::runtime_error) << failAt;
    // The second view gets a fresh topology, so that its failure is counted from zero and not from
    // the requests already made.
    stubs::ThrowingTopologyIjk again(failAt);
    const app::CurvilinearMesh curvilinear(nodes, again);
    EXPECT_THROW(KxVolumeMeshUnstructuredFromCurvilinear view(curvilinear), std::runtime_error);
  }
}

// --- The engines on the views equal the engines on the application's own hexahedra. ---

struct Snapshot {
  // Node ids of each cell, in the order in which the engine numbered the cells.
  std::vector<std::vector<std::size_t>> cells;
  std::vector<KbVec3d> coords;
};

// Copies the ids and points out of the result, because the same extractor runs again before the
// snapshots are compared.
Snapshot take(const KiSurfaceMeshUnstructured& mesh) {
  Snapshot s;
  const KiSurfaceTopologyExplicitI& t = mesh.getTopology();
  for (std::size_t c = 0; c < t.getNumCells(); ++c) s.cells.push_back(nodeIds(t.getCell(c)));
  for (std::size_t n = 0; n < t.getEndNodeId(); ++n)
    s.coords.push_back(mesh.getGeometry().getCoord(n));
  return s;
}

// Cells and nodes are compared position by position, so the engines must also number their output
// in the same order.
void expectSame(const Snapshot& view, const Snapshot& reference, const std::string& what) {
  // Two empty results would match and prove nothing.
  EXPECT_FALSE(reference.cells.empty()) << what;
  EXPECT_EQ(view.cells, reference.cells) << what;
  // Stops here on different sizes, because the loop below indexes both lists with one counter.
  ASSERT_EQ(view.coords.size(), reference.coords.size()) << what;
  // The ids must match exactly, but points may differ by rounding, since each kind of mesh
  // computes its node coordinates in its own way.
  for (std::size_t n = 0; n < view.coords.size(); ++n)
    EXPECT_LE((view.coords[n] - reference.coords[n]).length(), 1e-14) << what << " node " << n;
}

/// The unit-cube lattice of app::makeHexMesh as unstructured-ijk cells.
struct LatticeTopologyIjk : stubs::IjkTopologyOf<KiVolumeTopologyExplicitIjk> {
  // Held by reference, so the mesh must outlive this topology.
  const app::HexMesh& mesh;
  std::size_t n;
  LatticeTopologyIjk(const app::HexMesh& m, std::size_t cells)
      : IjkTopologyOf<KiVolumeTopologyExplicitIjk>(cells, cells, cells), mesh(m), n(cells) {}
  const KiVolumeCell* getCell(std::size_t i, std::size_t j, std::size_t k) const override {
    // With n = 6, cell (1, 2, 3) is 1 + 6 * (2 + 6 * 3) = 121 in the lattice.
    return mesh.topology.getCell(i + n * (j + n * k));
  }
  std::size_t getEndNodeId() const override { return mesh.topology.getEndNodeId(); }
};

/// Cells (i, j, k) with i + j + k not a multiple of 3.
struct SparseFilterIjk : KiCellFilterIjk {
  bool acceptCell(std::size_t i, std::size_t j, std::size_t k) const override {
    // Rejects (0, 0, 0) and (1, 1, 1) and accepts (1, 0, 0), which leaves holes throughout the
    // block.
    return (i + j + k) % 3 != 0;
  }
  std::size_t getTimeStamp() const override { return 1; }
};

TEST(KxVolumeMeshUnstructuredFromMeshIjk, SkinAndIsosurfaceEqualThoseOfTheHexahedra) {
  const std::size_t n = 6;
  const double h = 1.0 / static_cast<double>(n);
  auto reference = app::makeHexMesh(n);
  // Sampled once on the reference nodes and used for every view, which works because all of them
  // number the nodes alike.
  auto field = app::sampleNodes("bumpy", reference->geometry, app::bumpySphere);
  const SparseFilterIjk ijkFilter;
  // The same choice of cells as ijkFilter, with i, j and k taken back out of the id. Id 121 gives
  // 1, 2 and 3, whose sum of 6 is rejected.
  const app::CellFilter idFilter(
      [n](std::size_t id) { return (id % n + id / n % n + id / (n * n)) % 3 != 0; });

  stubs::TopologyIjk topo(n, n, n);
  const stubs::GeometryRegular box(KbVec3d(0, 0, 0), KbVec3d(1, 1, 1));
  // The same lattice as the box above, but with each node computed by the application, so the
  // curvilinear view has real nodes to pass on.
  const app::GeometryIjk lattice([h](std::size_t i, std::size_t j, std::size_t k) {
    return KbVec3d(static_cast<double>(i) * h, static_cast<double>(j) * h,
                   static_cast<double>(k) * h);
  });
  const LatticeTopologyIjk cells(*reference, n);
  // Numbering starts at 0 to agree with the reference geometry used for this mesh below.
  const app::HexaTopologyIjk hexahedra(n, n, n, 0);
  const app::RegularMesh regularMesh(box, topo);
  const app::CurvilinearMesh curvilinearMesh(lattice, topo);
  const app::UnstructuredIjkMesh unstructuredIjkMesh(reference->geometry, cells);
  const app::HexahedronIjkMesh hexahedronIjkMesh(reference->geometry, hexahedra);

  // The views are of different classes and are kept through pointers to their common base. Growing
  // the vector moves the pointers, not the views.
  std::vector<std::pair<std::string, std::unique_ptr<KxVolumeMeshUnstructuredFromMeshIjk>>> views;
  views.emplace_back("regular", std::make_unique<KxVolumeMeshUnstructuredFromRegular>(regularMesh));
  views.emplace_back("curvilinear",
                     std::make_unique<KxVolumeMeshUnstructuredFromCurvilinear>(curvilinearMesh));
  views.emplace_back("unstructured-ijk",
                     std::make_unique<KxVolumeMeshUnstructuredFromUnstIjk>(unstructuredIjkMesh));
  views.emplace_back("hexahedron-ijk",
                     std::make_unique<KxVolumeMeshUnstructuredFromUnstIjk>(hexahedronIjkMesh));

  std::unique_ptr<KiSkinExtractUnstructured> refSkin(
      KiSkinExtractUnstructured::getNewInstance(*reference, false));
  std::unique_ptr<KiIsosurfExtractUnstructured> refIso(
      KiIsosurfExtractUnstructured::getNewInstance(*reference, false));
  const Snapshot skin = take(refSkin->extractSkin());
  // Runs on the extractor that has just made the unfiltered skin, so a filter must also take
  // effect on a later call.
  const Snapshot filteredSkin = take(refSkin->extractSkin(&idFilter));
  const Snapshot iso = take(refIso->extractIsosurf(0.3, *field));
  const Snapshot filteredIso = take(refIso->extractIsosurf(0.3, *field, &idFilter));

  for (const auto& [name, view] : views) {
    std::unique_ptr<KiSkinExtractUnstructured> s(
        KiSkinExtractUnstructured::getNewInstance(*view, false));
    std::unique_ptr<KiIsosurfExtractUnstructured> i(
        KiIsosurfExtractUnstructured::getNewInstance(*view, false));
    // The row and layer sizes are enough to split an id; k is what remains after the division, so
    // nk is not needed.
    const KxCellFilterIFromIjk filter(ijkFilter, n, n);
    // Each view gets its own pair of extractors and goes through the same four extractions as the
    // reference, in the same order for each engine.
    expectSame(take(s->extractSkin()), skin, name + " skin");
    expectSame(take(s->extractSkin(&filter)), filteredSkin, name + " filtered skin");
    expectSame(take(i->extractIsosurf(0.3, *field)), iso, name + " isosurface");
    expectSame(take(i->extractIsosurf(0.3, *field, &filter)), filteredIso,
               name + " filtered isosurface");
  }
}

}  // namespace

}  // namespace test_kx_volume_mesh_unstructured_from_mesh_ijk
