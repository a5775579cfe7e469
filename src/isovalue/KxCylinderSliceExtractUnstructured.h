// Cylinder slice of unstructured volume meshes.
#pragma once

#include "gridlux/KiCylinderSliceExtractUnstructured.h"
#include "isovalue/KxCylinderFunctor.h"
#include "isovalue/KxShapeSliceExtractUnstructured.h"

// Loads its functor with each request's parameters and slices with it.
class KxCylinderSliceExtractUnstructured : public virtual KiCylinderSliceExtractUnstructured,
                                           public KxShapeSliceExtractUnstructured {
 public:
  KxCylinderSliceExtractUnstructured(const KiVolumeMeshUnstructured& mesh, bool parallel,
                                     KiTessellator* tessellator)
      : KxShapeSliceExtractUnstructured(mesh, parallel, tessellator) {}
  ~KxCylinderSliceExtractUnstructured() override = default;

  const KiSurfaceMeshUnstructured& extractCylinderSlice(const KbVec3<double>& center, double radius,
                                                        const KbVec3<double>& axis,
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

  const KxCylinderFunctor& getFunctor() const { return m_functor; }

 private:
  KxCylinderFunctor m_functor;
};
