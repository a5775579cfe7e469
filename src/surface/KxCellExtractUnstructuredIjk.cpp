// Cell extraction of unstructured-ijk and hexahedron-ijk meshes and their factories.
#include "surface/KxCellExtractUnstructuredIjk.h"

#include <iostream>
#include <memory>

#include "gridlux/KxExtractError.h"

namespace {

// Writes the message as a line on standard output, then throws.
[[noreturn]] void refuse(const char* message) {
  std::cout << message << std::endl;
  throw KxExtractError();
}

}  // namespace

KiCellExtractUnstructuredIjk* KiCellExtractUnstructuredIjk::getNewInstance(
    const KiVolumeMeshUnstructuredIjk& mesh, bool, KiTessellator* tessellator) {
  return new KxCellExtractUnstructuredIjk(mesh, tessellator);
}

KiCellExtractUnstructuredIjk* KiCellExtractUnstructuredIjk::getNewInstance(
    const KiVolumeMeshHexahedronIjk& mesh, bool, KiTessellator* tessellator) {
  return new KxCellExtractUnstructuredIjk(mesh, tessellator);
}

KxCellExtractUnstructuredIjk::KxCellExtractUnstructuredIjk(const KiVolumeMeshUnstructuredIjk& mesh,
                                                           KiTessellator* tessellator)
    : KxCellExtractIjk(mesh, mesh.getGeometry(),
                       std::make_unique<KxVolumeMeshUnstructuredFromUnstIjk>(mesh), tessellator) {}

KxCellExtractUnstructuredIjk::KxCellExtractUnstructuredIjk(const KiVolumeMeshHexahedronIjk& mesh,
                                                           KiTessellator* tessellator)
    : KxCellExtractIjk(mesh, mesh.getGeometry(),
                       std::make_unique<KxVolumeMeshUnstructuredFromUnstIjk>(mesh), tessellator) {}

const KiScalardSetI& KxCellExtractUnstructuredIjk::extractScalarSet(
    const KiScalardSetIjk& scalarSet) {
  if (scalarSet.getBinding() != KiDataSet::PER_CELL) {
    refuse("Extraction of dataset of type KiScalardSetIjk must have a binding PER_CELL");
  }
  return KxCellExtractIjk::extractScalarSet(scalarSet);
}

const KiVec3dSetI& KxCellExtractUnstructuredIjk::extractVec3Set(const KiVec3dSetIjk& vec3Set) {
  if (vec3Set.getBinding() != KiDataSet::PER_CELL) {
    refuse("Extraction of dataset of type KiVec3dSetIjk must have a binding PER_CELL");
  }
  return KxCellExtractIjk::extractVec3Set(vec3Set);
}

const KiScalardSetI& KxCellExtractUnstructuredIjk::extractScalarSet(
    const KiScalardSetI& scalarSet) {
  if (scalarSet.getBinding() != KiDataSet::PER_NODE) {
    refuse("Extraction of dataset of type KiScalardSetI must have a binding PER_NODE");
  }
  return inner().extractScalarSet(scalarSet);
}

const KiVec3dSetI& KxCellExtractUnstructuredIjk::extractVec3Set(const KiVec3dSetI& vec3Set) {
  if (vec3Set.getBinding() != KiDataSet::PER_NODE) {
    refuse("Extraction of dataset of type KiVec3dSetI must have a binding PER_NODE");
  }
  return inner().extractVec3Set(vec3Set);
}
