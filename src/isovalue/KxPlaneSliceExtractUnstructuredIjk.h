// Plane slices of unstructured-ijk and hexahedron-ijk volume meshes.
#pragma once

#include "gridlux/KiPlaneSliceExtractUnstructuredIjk.h"
#include "isovalue/KxPlaneFunctor.h"
#include "isovalue/KxShapeSliceExtractIjk.h"

// Loads its functor with each request's parameters and slices the mesh's view with it; checks
// every data set's binding before anything else.
class KxPlaneSliceExtractUnstructuredIjk
    : public KxShapeSliceExtractIjk<KiPlaneSliceExtractUnstructuredIjk, KxPlaneFunctor> {
 public:
  KxPlaneSliceExtractUnstructuredIjk(const KiVolumeMeshUnstructuredIjk& mesh, bool parallel)
      : KxShapeSliceExtractIjk(mesh, parallel) {}
  KxPlaneSliceExtractUnstructuredIjk(const KiVolumeMeshHexahedronIjk& mesh, bool parallel)
      : KxShapeSliceExtractIjk(mesh, parallel) {}

  const KiSurfaceMeshUnstructured& extractPlaneSlice(const KbVec3<double>& normal, double distance,
                                                     const KiCellFilterIjk* cellFilter) override;
  const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& scalarSet) override;
  const KiScalardSetI& extractScalarSet(const KiScalardSetI& scalarSet) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& vec3Set) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& vec3Set) override;
};
