// Plane slices of regular volume meshes: only the cells the plane crosses are read and cut.
#pragma once

#include "gridlux/KiPlaneSliceExtractIjk.h"
#include "isovalue/KxPlaneCutRegular.h"
#include "isovalue/KxPlaneFunctor.h"
#include "structured/KxBlockFrontEnd.h"

// The front end of the rectilinear and curvilinear plane slices (view keeper, ijk filters and
// sets through one-id views that live for one call) over the regular grid's own cut, whose
// results, caching and callbacks are theirs. Checks no binding.
class KxPlaneSliceExtractRegular : public virtual KiPlaneSliceExtractIjk,
                                   public KxBlockFrontEnd<3, KxPlaneCutRegular> {
 public:
  // mesh is borrowed; parallel goes to the cut.
  KxPlaneSliceExtractRegular(const KiVolumeMeshRegular& mesh, bool parallel);
  ~KxPlaneSliceExtractRegular() override;

  const KiSurfaceMeshUnstructured& extractPlaneSlice(const KbVec3<double>& normal, double distance,
                                                     const KiCellFilterIjk* cellFilter) override;
  // Per-node sets through node strides, others through cell strides.
  const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& scalarSet) override {
    return extractSet<double>(scalarSet);
  }
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& vec3Set) override {
    return extractSet<KbVec3<double>>(vec3Set);
  }
  const KiSurfaceMeshUnstructured& getExtract() const override { return getInner().getExtract(); }

 private:
  KxPlaneFunctor m_functor;
};
