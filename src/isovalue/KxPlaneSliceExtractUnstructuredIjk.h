// Plane slices of unstructured-ijk and hexahedron-ijk volume meshes.
#pragma once

#include "gridlux/KiPlaneSliceExtractUnstructuredIjk.h"
#include "isovalue/KxPlaneFunctor.h"
#include "isovalue/KxShapeSliceExtractIjk.h"

// Loads its functor with each request's parameters and slices the mesh's view with it; checks
// every data set's binding before anything else.
class KxPlaneSliceExtractUnstructuredIjk
    : public KxShapeSliceExtractChecked<
          KiPlaneSliceExtractUnstructuredIjk,
          KxShapeSliceExtractIjk<KiPlaneSliceExtractUnstructuredIjk, KxPlaneFunctor>> {
 public:
  KxPlaneSliceExtractUnstructuredIjk(const KiVolumeMeshUnstructuredIjk& mesh, bool parallel)
      : KxShapeSliceExtractChecked(mesh, parallel) {}
  KxPlaneSliceExtractUnstructuredIjk(const KiVolumeMeshHexahedronIjk& mesh, bool parallel)
      : KxShapeSliceExtractChecked(mesh, parallel) {}

  const KiSurfaceMeshUnstructured& extractPlaneSlice(const KbVec3<double>& normal, double distance,
                                                     const KiCellFilterIjk* cellFilter) override;
};
