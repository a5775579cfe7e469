// NaN and infinite shrink factors of the cell extractors: refused with std::invalid_argument, and
// the next valid request gives what a fresh extractor gives.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../framework/ParameterRecovery.h"
#include "BlockMesh.h"
#include "InterfaceStubs.h"
#include "UnitCubeMesh.h"

namespace test_non_finite_parameters {

namespace {

using V = KbVec3d;
using recovery::Outcome;
using recovery::Params;
using recovery::Run;
using recovery::Subject;

// Both forms of one cell extractor: every cell, and a list of cells.
template <typename X, typename Mesh, typename List>
void addCellExtracts(std::vector<Subject>& subjects, const std::string& kind, const Mesh& mesh,
                     const List& list) {
  // The expected outcome is the same for whichever parameter is replaced and whichever non-finite
  // value it gets.
  const auto refused = [](std::size_t, double) { return Outcome::InvalidArgument; };
  // A subject holds its name, a factory, the valid parameters and the expected outcome. The
  // factory builds a new extractor on each call, so the results of a used extractor can be
  // compared with those of a fresh one.
  subjects.push_back(
      {kind + " cells",
       [&mesh] {
         // The returned function keeps a copy of this pointer, so the extractor lives as long as
         // the function does.
         std::shared_ptr<X> x(X::getNewInstance(mesh));
         return Run([x](const Params& p) { return recovery::fingerprint(x->extractCells(p[0])); });
       },
       {0.8},
       refused});
  subjects.push_back({kind + " listed cells",
                      [&mesh, &list] {
                        // The mesh and the list are captured by reference here, so both must
                        // outlive the subjects.
                        std::shared_ptr<X> x(X::getNewInstance(mesh));
                        return Run([x, &list](const Params& p) {
                          return recovery::fingerprint(x->extractCells(list, p[0]));
                        });
                      },
                      {0.8},
                      refused});
}

TEST(NonFiniteParameters, CellExtractsRefuseNonFiniteShrinkFactorsAndRecover) {
  const auto tet = app::makeTetMesh(3);
  stubs::GeometryI squares(
      {V(0, 0, 0), V(1, 0, 0), V(2, 0, 0), V(0, 1, 0), V(1, 1, 0), V(2, 1, 0)});
  // Two unit squares that share the edge between nodes 1 and 4.
  stubs::SurfaceTopology squareCells(
      {stubs::SurfaceCell({0, 1, 4, 3}), stubs::SurfaceCell({1, 2, 5, 4})}, 0, 6);
  stubs::SurfaceMesh surface(squares, squareCells);
  stubs::TopologyIj topologyIj(3, 2);
  stubs::GeometryRegular geometryIj(V(0, 0, 0), V(3, 2, 0));
  stubs::SurfaceMeshRegular surfaceIj(geometryIj, topologyIj);
  const app::BlockMesh cube(app::BlockMeshOptions::unitCube(3));
  const app::BlockMesh bentCube(app::BlockMeshOptions::unitCube(3, true));
  const auto& regular = cube.regular;
  const auto& curvilinear = bentCube.curvilinear;
  const auto& hexahedronIjk = cube.hexahedronIjk;

  // Every id or index below names an existing cell, which leaves the shrink factor as the only
  // reason for a refusal.
  const std::vector<std::size_t> ids = {0, 5, 17, 40};
  const std::vector<std::size_t> surfaceIds = {1};
  const std::vector<KiCellExtractIj::CellIj> cellsIj = {{0, 0}, {2, 1}};
  const std::vector<KiCellExtractIjk::CellIjk> cellsIjk = {{0, 0, 0}, {1, 2, 1}};

  // Declared after the meshes and lists, so it is destroyed before the objects its functions refer
  // to.
  std::vector<Subject> subjects;
  // The same extractor class is run on a volume mesh and on a surface mesh, through its two
  // overloads of the factory.
  addCellExtracts<KiCellExtractUnstructured>(subjects, "volume", *tet, ids);
  addCellExtracts<KiCellExtractUnstructured>(subjects, "surface", surface, surfaceIds);
  addCellExtracts<KiCellExtractIj>(subjects, "regular surface", surfaceIj, cellsIj);
  addCellExtracts<KiCellExtractIjk>(subjects, "regular", regular, cellsIjk);
  addCellExtracts<KiCellExtractIjk>(subjects, "curvilinear", curvilinear, cellsIjk);
  addCellExtracts<KiCellExtractUnstructuredIjk>(subjects, "hexahedron-ijk", hexahedronIjk,
                                                cellsIjk);
  for (const Subject& s : subjects) recovery::checkRecovery(s);
}

}  // namespace

}  // namespace test_non_finite_parameters
