// Point probe of curvilinear surface meshes, through an unstructured view of its own.
#pragma once

#include <cstddef>

#include "probe/KxPointProbeIj.h"
#include "probe/KxPointProbeOf.h"
#include "probe/KxPointProbeSurfaceUnstructured.h"
#include "structured/KxSurfaceMeshUnstructuredFromMeshIj.h"

// Cell (i, j) is quadrangle i + j ni of the view, searched linearly by an embedded surface probe
// (previous cell first). The view follows the mesh's counts: it is updated before a query whenever
// its counts differ. Weights are 4 zeros until the first success, then the inner probe's (at
// least 27, the first four the corner weights). Nothing runs in parallel: `parallel` is kept only.
class KxPointProbeSurfaceCurvilinear
    : public KxPointProbeOf<KxPointProbeIj, KiSurfaceMeshCurvilinear> {
 public:
  explicit KxPointProbeSurfaceCurvilinear(const KiSurfaceMeshCurvilinear& mesh,
                                          bool parallel = false);

  bool probeFromCell(const KbVec3<double>& point, std::size_t i, std::size_t j,
                     const KiCellFilterIj* cellFilter = nullptr) override;
  std::size_t getCellIndex() const override;
  bool probeFromCellIndex(const KbVec3<double>& point, std::size_t index,
                          const KiCellFilterIj* cellFilter) override;

 protected:
  bool locate(const KbVec3<double>& point, const KiCellFilterIj* cellFilter) override;

 private:
  bool probeInner(const KbVec3<double>& point, std::size_t index, const KiCellFilterIj* filter);

  KxSurfaceMeshUnstructuredFromCurvilinear m_view;
  KxPointProbeSurfaceUnstructured m_inner;
};
