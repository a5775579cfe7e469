// Cylinder slice of unstructured volume meshes.
#pragma once

#include "gridlux/KiCylinderSliceExtractUnstructured.h"
#include "isovalue/KxCylinderFunctor.h"
#include "isovalue/KxShapeSliceExtractUnstructured.h"

// Loads its functor with each request's parameters and slices with it.
class KxCylinderSliceExtractUnstructured
    : public KxShapeSliceExtractUnstructuredOf<KiCylinderSliceExtractUnstructured,
                                               KxCylinderFunctor> {
 public:
  using KxShapeSliceExtractUnstructuredOf::KxShapeSliceExtractUnstructuredOf;

  const KiSurfaceMeshUnstructured& extractCylinderSlice(const KbVec3<double>& center, double radius,
                                                        const KbVec3<double>& axis,
                                                        const KiCellFilterI* cellFilter) override;
};
