// Clip line of structured surface meshes and its factories.
#include "isovalue/KxClipLineExtractIj.h"

// Adapts structured surface meshes to the unstructured clip line. The factories pick the class for
// the mesh kind and ignore the tessellator, while extractClipLine brings the block counts up to
// date, wraps the (i, j) filter for the length of the call and lets the inner extractor cut.
KiClipLineExtractIj* KiClipLineExtractIj::getNewInstance(const KiSurfaceMeshRegular& mesh,
                                                         bool parallel, KiTessellator*) {
  return new KxClipLineExtractRegular(mesh, parallel);
}

KiClipLineExtractIj* KiClipLineExtractIj::getNewInstance(const KiSurfaceMeshCurvilinear& mesh,
                                                         bool parallel, KiTessellator*) {
  return new KxClipLineExtractCurvilinear(mesh, parallel);
}

KiClipLineExtractIj* KiClipLineExtractIj::getNewInstance(const KiSurfaceMeshRectilinear& mesh,
                                                         bool parallel, KiTessellator*) {
  return new KxClipLineExtractRectilinear(mesh, parallel);
}

KxClipLineExtractIj::~KxClipLineExtractIj() = default;

std::unique_ptr<KxClipLineExtractUnstructured> KxClipLineExtractIj::makeEngine(
    const KxBlock<2>::View& view, bool parallel) {
  return std::make_unique<KxClipLineExtractUnstructured>(view, parallel);
}

const KiLineMeshUnstructured& KxClipLineExtractIj::extractClipLine(
    const KbVec3<double>& normal, double distance, const KiCellFilterIj* cellFilter) {
  // Must come first: the filter is wrapped with these counts.
  const KxBlock<2>::Counts n = refreshCounts();
  // decltype(auto) passes the inner result on as a reference; plain deduction would make the
  // lambda return the mesh by value.
  return withFilter(cellFilter, n, [&](const KiCellFilterI* filter) -> decltype(auto) {
    return inner().extractClipLine(normal, distance, filter);
  });
}
