// Point probe of unstructured surface meshes: a linear search, the previous cell first.
#pragma once

#include "probe/KxPointProbeUnstructured.h"

// Dead cells are folded into the filter for each query on a topology that has some.
class KxPointProbeSurfaceUnstructured : public KxPointProbeUnstructured {
 public:
  explicit KxPointProbeSurfaceUnstructured(const KiSurfaceMeshUnstructured& mesh);
  ~KxPointProbeSurfaceUnstructured() override;

  bool probe(const KbVec3<double>& point, const KiCellFilterI* cellFilter = nullptr) override;
  const KiSurfaceCell* getCell() const override;

 protected:
  const KiCell* getCellOf(std::size_t id) const override;

 private:
  const KiSurfaceMeshUnstructured* m_surfaceMesh;
};
