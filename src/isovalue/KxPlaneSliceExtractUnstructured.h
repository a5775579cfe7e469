// Plane slice of unstructured volume meshes.
#pragma once

#include "gridlux/KiPlaneSliceExtractUnstructured.h"
#include "isovalue/KxPlaneFunctor.h"
#include "isovalue/KxShapeSliceExtractUnstructured.h"

// Loads its functor with each request's parameters and slices with it.
class KxPlaneSliceExtractUnstructured : public virtual KiPlaneSliceExtractUnstructured,
                                        public KxShapeSliceExtractUnstructured {
 public:
  KxPlaneSliceExtractUnstructured(const KiVolumeMeshUnstructured& mesh, bool parallel,
                                  KiTessellator* tessellator)
      : KxShapeSliceExtractUnstructured(mesh, parallel, tessellator) {}
  ~KxPlaneSliceExtractUnstructured() override = default;

  const KiSurfaceMeshUnstructured& extractPlaneSlice(const KbVec3<double>& normal, double distance,
                                                     const KiCellFilterI* cellFilter) override;
  const KiScalardSetI& extractScalarSet(const KiScalardSetI& scalarSet) override {
    return KxShapeSliceExtractUnstructured::extractScalarSet(scalarSet);
  }
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& vec3Set) override {
    return KxShapeSliceExtractUnstructured::extractVec3Set(vec3Set);
  }
  const KiSurfaceMeshUnstructured& getExtract() const override {
    return KxShapeSliceExtractUnstructured::getExtract();
  }

  const KxPlaneFunctor& getFunctor() const { return m_functor; }

 private:
  KxPlaneFunctor m_functor;
};
