// Cell extraction of unstructured-ijk and hexahedron-ijk meshes and their factories.
#include "surface/KxCellExtractUnstructuredIjk.h"

#include "structured/KxBindingCheck.h"

// Extracts cells of both ijk mesh kinds through the structured extractor, adding a binding check
// ahead of each data set. Sets of the Ijk types continue through the KxCellExtractIjk overloads.
// Plain sets go straight to the inner engine.
KiCellExtractUnstructuredIjk* KiCellExtractUnstructuredIjk::getNewInstance(
    const KiVolumeMeshUnstructuredIjk& mesh, bool parallel, KiTessellator* tessellator) {
  // The constructor takes the tessellator before parallel, the reverse of this factory and of the
  // KxCellExtractIjk constructor.
  return new KxCellExtractUnstructuredIjk(mesh, tessellator, parallel);
}

KiCellExtractUnstructuredIjk* KiCellExtractUnstructuredIjk::getNewInstance(
    const KiVolumeMeshHexahedronIjk& mesh, bool parallel, KiTessellator* tessellator) {
  return new KxCellExtractUnstructuredIjk(mesh, tessellator, parallel);
}

KxCellExtractUnstructuredIjk::KxCellExtractUnstructuredIjk(const KiVolumeMeshUnstructuredIjk& mesh,
                                                           KiTessellator* tessellator,
                                                           bool parallel)
    : KxCellExtractIjk(mesh, parallel, tessellator) {}

KxCellExtractUnstructuredIjk::KxCellExtractUnstructuredIjk(const KiVolumeMeshHexahedronIjk& mesh,
                                                           KiTessellator* tessellator,
                                                           bool parallel)
    : KxCellExtractIjk(mesh, parallel, tessellator) {}

const KiScalardSetI& KxCellExtractUnstructuredIjk::extractScalarSet(
    const KiScalardSetIjk& scalarSet) {
  checkBindingOf(scalarSet);
  return KxCellExtractIjk::extractScalarSet(scalarSet);
}

const KiVec3dSetI& KxCellExtractUnstructuredIjk::extractVec3Set(const KiVec3dSetIjk& vec3Set) {
  checkBindingOf(vec3Set);
  return KxCellExtractIjk::extractVec3Set(vec3Set);
}

const KiScalardSetI& KxCellExtractUnstructuredIjk::extractScalarSet(
    const KiScalardSetI& scalarSet) {
  // Has to come first: the engine adds a set of this name and binding to its result before it
  // fills in the values.
  checkBindingOf(scalarSet);
  return inner().extractScalarSet(scalarSet);
}

const KiVec3dSetI& KxCellExtractUnstructuredIjk::extractVec3Set(const KiVec3dSetI& vec3Set) {
  checkBindingOf(vec3Set);
  // No index translation is needed for per-node values: the view keeps the mesh's own node ids, so
  // the engine reads the set by them directly.
  return inner().extractVec3Set(vec3Set);
}
