// Point probe of curvilinear surface meshes, through an unstructured view of its own.
#pragma once

#include <cstddef>

#include "probe/KxPointProbeIj.h"
#include "probe/KxPointProbeSurfaceUnstructured.h"
#include "structured/KxSurfaceMeshUnstructuredFromMeshIj.h"

// Cell (i, j) is quadrangle i + j ni of the view, searched linearly by an embedded surface probe
// (previous cell first). The view follows the mesh's counts: it is updated before a query whenever
// its counts differ. Weights are 4 zeros until the first success, then the inner probe's (at
// least 27, the first four the corner weights).
class KxPointProbeSurfaceCurvilinear : public KxPointProbeIj {
 public:
  explicit KxPointProbeSurfaceCurvilinear(const KiSurfaceMeshCurvilinear& mesh);
  ~KxPointProbeSurfaceCurvilinear() override;

  bool probe(const KbVec3<double>& point, const KiCellFilterIj* cellFilter = nullptr) override;
  bool probeFromCell(const KbVec3<double>& point, std::size_t i, std::size_t j,
                     const KiCellFilterIj* cellFilter = nullptr) override;
  std::size_t getCellIndex() const override;
  bool probeFromCellIndex(const KbVec3<double>& point, std::size_t index,
                          const KiCellFilterIj* cellFilter) override;
  const KiMeshIj* getMesh() const override;

 private:
  bool probeInner(const KbVec3<double>& point, std::size_t index, const KiCellFilterIj* filter);

  const KiSurfaceMeshCurvilinear* m_mesh;
  KxSurfaceMeshUnstructuredFromCurvilinear m_view;
  KxPointProbeSurfaceUnstructured m_inner;
};
