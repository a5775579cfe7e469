// Plane slices of regular volume meshes.
#include "isovalue/KxPlaneSliceExtractRegular.h"

#include <memory>

// Slices a regular mesh by handing the front end a factory for its plane cut, then loading the
// functor before each request runs that cut through the filter wrapper.
KxPlaneSliceExtractRegular::KxPlaneSliceExtractRegular(const KiVolumeMeshRegular& mesh,
                                                       bool parallel)
    : KxBlockFrontEnd(
          mesh, parallel,
          [](const KxBlock<3>::View& view, bool parallelCut) {
            return std::make_unique<KxPlaneCutRegular>(view, parallelCut);
          },
          true) {}

KxPlaneSliceExtractRegular::~KxPlaneSliceExtractRegular() = default;

const KiSurfaceMeshUnstructured& KxPlaneSliceExtractRegular::extractPlaneSlice(
    const KbVec3<double>& normal, double distance, const KiCellFilterIjk* cellFilter) {
  m_functor.setPlane(normal, distance);
  const KxBlock<3>::Counts n = refreshCounts();
  // decltype(auto) keeps a reference returned by extractSlice a reference; plain deduction would
  // drop it and yield a copy.
  return withFilter(cellFilter, n, [&](const KiCellFilterI* filter) -> decltype(auto) {
    return inner().extractSlice(m_functor, filter);
  });
}
