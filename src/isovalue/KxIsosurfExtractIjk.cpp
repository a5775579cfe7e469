// Isosurfaces of regular, rectilinear and curvilinear volume meshes.
#include "isovalue/KxIsosurfExtractIjk.h"

// The parallel flag goes to the inner extractor, whose parallel result is the serial one; the
// tessellator is ignored: the result is the polygons before tessellation.

KiIsosurfExtractIjk* KiIsosurfExtractIjk::getNewInstance(const KiVolumeMeshRegular& mesh,
                                                         bool parallel, KiTessellator*) {
  return new KxIsosurfExtractRegular(mesh, parallel);
}

KiIsosurfExtractIjk* KiIsosurfExtractIjk::getNewInstance(const KiVolumeMeshCurvilinear& mesh,
                                                         bool parallel, KiTessellator*) {
  return new KxIsosurfExtractCurvilinear(mesh, parallel);
}

KiIsosurfExtractIjk* KiIsosurfExtractIjk::getNewInstance(const KiVolumeMeshRectilinear& mesh,
                                                         bool parallel, KiTessellator*) {
  return new KxIsosurfExtractRectilinear(mesh, parallel);
}
