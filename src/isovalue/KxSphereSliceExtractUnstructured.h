// Sphere slice of unstructured volume meshes.
#pragma once

#include "gridlux/KiSphereSliceExtractUnstructured.h"
#include "isovalue/KxShapeSliceExtractUnstructured.h"
#include "isovalue/KxSphereFunctor.h"

// Loads its functor with each request's parameters and slices with it.
class KxSphereSliceExtractUnstructured : public virtual KiSphereSliceExtractUnstructured,
                                         public KxShapeSliceExtractUnstructured {
 public:
  KxSphereSliceExtractUnstructured(const KiVolumeMeshUnstructured& mesh, bool parallel,
                                   KiTessellator* tessellator)
      : KxShapeSliceExtractUnstructured(mesh, parallel, tessellator) {}
  ~KxSphereSliceExtractUnstructured() override = default;

  const KiSurfaceMeshUnstructured& extractSphereSlice(const KbVec3<double>& center, double radius,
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

  const KxSphereFunctor& getFunctor() const { return m_functor; }

 private:
  KxSphereFunctor m_functor;
};
