// Plane slice of unstructured volume meshes.
#pragma once

#include "gridlux/KiPlaneSliceExtractUnstructured.h"
#include "isovalue/KxPlaneFunctor.h"
#include "isovalue/KxShapeSliceExtractUnstructured.h"

// Loads its functor with each request's parameters and slices with it.
class KxPlaneSliceExtractUnstructured
    : public KxShapeSliceExtractUnstructuredOf<KiPlaneSliceExtractUnstructured, KxPlaneFunctor> {
 public:
  using KxShapeSliceExtractUnstructuredOf::KxShapeSliceExtractUnstructuredOf;

  const KiSurfaceMeshUnstructured& extractPlaneSlice(const KbVec3<double>& normal, double distance,
                                                     const KiCellFilterI* cellFilter) override;
};
