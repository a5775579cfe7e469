// Sphere slice of unstructured volume meshes.
#pragma once

#include "gridlux/KiSphereSliceExtractUnstructured.h"
#include "isovalue/KxShapeSliceExtractUnstructured.h"
#include "isovalue/KxSphereFunctor.h"

// Loads its functor with each request's parameters and slices with it.
class KxSphereSliceExtractUnstructured
    : public KxShapeSliceExtractUnstructuredOf<KiSphereSliceExtractUnstructured, KxSphereFunctor> {
 public:
  using KxShapeSliceExtractUnstructuredOf::KxShapeSliceExtractUnstructuredOf;

  const KiSurfaceMeshUnstructured& extractSphereSlice(const KbVec3<double>& center, double radius,
                                                      const KiCellFilterI* cellFilter) override;
};
