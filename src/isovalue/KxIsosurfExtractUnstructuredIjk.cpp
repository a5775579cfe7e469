// Isosurfaces of unstructured-ijk and hexahedron-ijk volume meshes.
#include "isovalue/KxIsosurfExtractUnstructuredIjk.h"

// The parallel flag goes to the inner extractor; the tessellator is ignored, as for the structured
// meshes.

KiIsosurfExtractUnstructuredIjk* KiIsosurfExtractUnstructuredIjk::getNewInstance(
    const KiVolumeMeshUnstructuredIjk& mesh, bool parallel, KiTessellator*) {
  return new KxIsosurfExtractUnstructuredIjk(mesh, parallel);
}

KiIsosurfExtractUnstructuredIjk* KiIsosurfExtractUnstructuredIjk::getNewInstance(
    const KiVolumeMeshHexahedronIjk& mesh, bool parallel, KiTessellator*) {
  return new KxIsosurfExtractUnstructuredIjk(mesh, parallel);
}

KxIsosurfExtractUnstructuredIjk::~KxIsosurfExtractUnstructuredIjk() = default;
