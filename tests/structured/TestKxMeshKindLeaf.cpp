// The factories of the block-mesh extractors return the class named for the mesh's kind.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "BlockMesh.h"
#include "InterfaceStubs.h"
#include "gridlux/Gridlux.h"
#include "isovalue/KxInterpolatedLogicalSliceExtract.h"
#include "results/KxPerCellToPerNodeExtractBlock.h"
#include "surface/KxCellExtractBlock.h"
#include "surface/KxOutlineExtractIj.h"
#include "surface/KxOutlineExtractIjk.h"
#include "surface/KxSkinExtractIjk.h"

namespace test_kx_mesh_kind_leaf {

namespace {

// One block of 2 x 2 (x 2) cells of every structured kind.
struct Meshes {
  // The topologies and geometries come before the meshes because members are initialised in the
  // order of their declaration, and each mesh below is built from two of them.
  stubs::TopologyIj surfaceCells{2, 2};
  stubs::TopologyIjk volumeCells{2, 2, 2};
  // One box serves the regular surface mesh and the regular volume mesh alike.
  stubs::GeometryRegular box{KbVec3d(0, 0, 0), KbVec3d(1, 1, 1)};
  stubs::SurfaceGeometryRectilinear surfaceAxes;
  stubs::GeometryIj surfaceNodes;
  stubs::GeometryRectilinear volumeAxes;
  // The curvilinear volume gets its nodes from a function that places node (i, j, k) at the point
  // with the same coordinates.
  app::GeometryIjk volumeNodes{[](std::size_t i, std::size_t j, std::size_t k) {
    return KbVec3d(static_cast<double>(i), static_cast<double>(j), static_cast<double>(k));
  }};
  // There is one mesh for each pairing of surface or volume with regular, rectilinear or
  // curvilinear. The three surface meshes share one topology and the three volume meshes another,
  // so what varies within each group is the geometry and the mesh type.
  stubs::SurfaceMeshRegular surfaceRegular{box, surfaceCells};
  stubs::SurfaceMeshRectilinear surfaceRectilinear{surfaceAxes, surfaceCells};
  stubs::SurfaceMeshCurvilinear surfaceCurvilinear{surfaceNodes, surfaceCells};
  app::RegularMesh volumeRegular{box, volumeCells};
  app::RectilinearMesh volumeRectilinear{volumeAxes, volumeCells};
  app::CurvilinearMesh volumeCurvilinear{volumeNodes, volumeCells};
};

// One row of the table: make calls a factory and passes ownership of the result to the caller, and
// isNamed tells whether that result has the class expected for the row.
struct Case {
  const char* name;
  // The factories return pointers to different interfaces. Taking them all as KiBaseExtractor
  // pointers behind a std::function lets the rows share one vector and one loop.
  std::function<KiBaseExtractor*(const Meshes&)> make;
  std::function<bool(const KiBaseExtractor&)> isNamed;
};

// Builds a row. Named is given by the caller, since it appears in no parameter and cannot be
// deduced; Make is deduced from the lambda.
template <typename Named, typename Make>
Case named(const char* name, Make make) {
  // The lambda keeps its own copy of make, because the row is used long after this call has
  // returned. The dynamic_cast in isNamed also succeeds for a class derived from Named, so a row
  // proves that the object is a Named, not that this is its most derived type.
  return {name, [make](const Meshes& m) -> KiBaseExtractor* { return make(m); },
          [](const KiBaseExtractor& e) { return dynamic_cast<const Named*>(&e) != nullptr; }};
}

TEST(KxMeshKindLeaf, EachFactoryReturnsTheClassOfItsMeshKind) {
  // Six factories take part with three rows each, one for every mesh kind: skin, cells of surfaces
  // and volumes, outlines of surfaces and volumes, and logical slices. Two per-node rows follow,
  // which makes 20. A new mesh kind or factory needs its rows here and, where required, a member
  // in Meshes.
  const std::vector<Case> cases = {
      named<KxSkinExtractRegular>(
          "skin regular",
          [](const Meshes& m) { return KiSkinExtractIjk::getNewInstance(m.volumeRegular); }),
      named<KxSkinExtractRectilinear>(
          "skin rectilinear",
          [](const Meshes& m) { return KiSkinExtractIjk::getNewInstance(m.volumeRectilinear); }),
      named<KxSkinExtractCurvilinear>(
          "skin curvilinear",
          [](const Meshes& m) { return KiSkinExtractIjk::getNewInstance(m.volumeCurvilinear); }),
      named<KxCellExtractSurfaceRegular>(
          "cells surface regular",
          [](const Meshes& m) { return KiCellExtractIj::getNewInstance(m.surfaceRegular); }),
      named<KxCellExtractSurfaceRectilinear>(
          "cells surface rectilinear",
          [](const Meshes& m) { return KiCellExtractIj::getNewInstance(m.surfaceRectilinear); }),
      named<KxCellExtractSurfaceCurvilinear>(
          "cells surface curvilinear",
          [](const Meshes& m) { return KiCellExtractIj::getNewInstance(m.surfaceCurvilinear); }),
      named<KxCellExtractVolumeRegular>(
          "cells volume regular",
          [](const Meshes& m) { return KiCellExtractIjk::getNewInstance(m.volumeRegular); }),
      named<KxCellExtractVolumeRectilinear>(
          "cells volume rectilinear",
          [](const Meshes& m) { return KiCellExtractIjk::getNewInstance(m.volumeRectilinear); }),
      named<KxCellExtractVolumeCurvilinear>(
          "cells volume curvilinear",
          [](const Meshes& m) { return KiCellExtractIjk::getNewInstance(m.volumeCurvilinear); }),
      named<KxOutlineExtractSurfaceRegular>(
          "outline surface regular",
          [](const Meshes& m) { return KiOutlineExtractIj::getNewInstance(m.surfaceRegular); }),
      named<KxOutlineExtractSurfaceRectilinear>(
          "outline surface rectilinear",
          [](const Meshes& m) { return KiOutlineExtractIj::getNewInstance(m.surfaceRectilinear); }),
      named<KxOutlineExtractSurfaceCurvilinear>(
          "outline surface curvilinear",
          [](const Meshes& m) { return KiOutlineExtractIj::getNewInstance(m.surfaceCurvilinear); }),
      named<KxOutlineExtractVolumeRegular>(
          "outline volume regular",
          [](const Meshes& m) { return KiOutlineExtractIjk::getNewInstance(m.volumeRegular); }),
      named<KxOutlineExtractVolumeRectilinear>(
          "outline volume rectilinear",
          [](const Meshes& m) { return KiOutlineExtractIjk::getNewInstance(m.volumeRectilinear); }),
      named<KxOutlineExtractVolumeCurvilinear>(
          "outline volume curvilinear",
          [](const Meshes& m) { return KiOutlineExtractIjk::getNewInstance(m.volumeCurvilinear); }),
      named<KxInterpolatedLogicalSliceExtractRegular>(
          "logical slice regular",
          [](const Meshes& m) {
            // The second argument is false in all three slice rows, so the mesh kind is what
            // decides the class.
            return KiInterpolatedLogicalSliceExtract::getNewInstance(m.volumeRegular, false);
          }),
      named<KxInterpolatedLogicalSliceExtractRectilinear>(
          "logical slice rectilinear",
          [](const Meshes& m) {
            return KiInterpolatedLogicalSliceExtract::getNewInstance(m.volumeRectilinear, false);
          }),
      named<KxInterpolatedLogicalSliceExtractCurvilinear>(
          "logical slice curvilinear",
          [](const Meshes& m) {
            return KiInterpolatedLogicalSliceExtract::getNewInstance(m.volumeCurvilinear, false);
          }),
      named<KxPerCellToPerNodeExtractIj>("per node ij",
                                         [](const Meshes& m) {
                                           // The per-node extractors have one row for surfaces and
                                           // one for volumes, each tried with a single mesh kind:
                                           // curvilinear here and rectilinear in the row below.
                                           return KiPerCellToPerNodeExtractIj::getNewInstance(
                                               m.surfaceCurvilinear);
                                         }),
      named<KxPerCellToPerNodeExtractIjk>("per node ijk",
                                          [](const Meshes& m) {
                                            return KiPerCellToPerNodeExtractIjk::getNewInstance(
                                                m.volumeRectilinear);
                                          }),
  };
  // Declared outside the loop so that the meshes outlive every extractor made from them; each
  // extractor is destroyed at the end of its pass.
  const Meshes meshes;
  for (const Case& c : cases) {
    // All rows share the expectations below, so the name in the trace is what tells which factory
    // failed.
    SCOPED_TRACE(c.name);
    // The factory result is owned at once and is freed even if the assertion below leaves the
    // test.
    const std::unique_ptr<KiBaseExtractor> made(c.make(meshes));
    // This has to be an ASSERT: isNamed takes a reference, and the next line dereferences the
    // pointer.
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(c.isNamed(*made));
  }
}

}  // namespace

}  // namespace test_kx_mesh_kind_leaf
