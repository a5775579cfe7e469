// Isosurfaces of regular, rectilinear and curvilinear volume meshes.
#include "isovalue/KxIsosurfExtractIjk.h"

// The parallel flag and the tessellator are ignored: the views hand out one shared cell object,
// so the inner extractor runs serially, and the result is the polygons before tessellation.

KiIsosurfExtractIjk* KiIsosurfExtractIjk::getNewInstance(const KiVolumeMeshRegular& mesh, bool,
                                                         KiTessellator*) {
  return new KxIsosurfExtractRegular(mesh);
}

KiIsosurfExtractIjk* KiIsosurfExtractIjk::getNewInstance(const KiVolumeMeshCurvilinear& mesh, bool,
                                                         KiTessellator*) {
  return new KxIsosurfExtractCurvilinear(mesh);
}

KiIsosurfExtractIjk* KiIsosurfExtractIjk::getNewInstance(const KiVolumeMeshRectilinear& mesh, bool,
                                                         KiTessellator*) {
  return new KxIsosurfExtractRectilinear(mesh);
}
