// Plane slices of regular volume meshes: only the cells the plane crosses are read and cut.
#pragma once

#include "framework/KxExtractor.h"
#include "gridlux/KiPlaneSliceExtractIjk.h"
#include "isovalue/KxPlaneCutRegular.h"
#include "isovalue/KxPlaneFunctor.h"
#include "structured/KxMeshIjkViewKeeper.h"

// The front end of the rectilinear and curvilinear plane slices (view keeper, ijk filters and
// sets through one-id views that live for one call) over the regular grid's own cut, whose
// results, caching and callbacks are theirs. Checks no binding.
class KxPlaneSliceExtractRegular : public virtual KiPlaneSliceExtractIjk, public KxExtractor {
 public:
  // mesh is borrowed; parallel goes to the cut.
  KxPlaneSliceExtractRegular(const KiVolumeMeshRegular& mesh, bool parallel);
  ~KxPlaneSliceExtractRegular() override;

  const KiSurfaceMeshUnstructured& extractPlaneSlice(const KbVec3<double>& normal, double distance,
                                                     const KiCellFilterIjk* cellFilter) override;
  // Per-node sets through node strides, others through cell strides.
  const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& scalarSet) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& vec3Set) override;
  const KiSurfaceMeshUnstructured& getExtract() const override { return m_cut.getExtract(); }
  void setExtractorCallback(KiExtractorCallback* callback) override;

 private:
  KxPlaneFunctor m_functor;
  KxMeshIjkViewKeeper m_keeper;
  KxPlaneCutRegular m_cut;
};
