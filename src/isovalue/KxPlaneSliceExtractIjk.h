// Plane slices of regular, rectilinear and curvilinear volume meshes.
#pragma once

#include "gridlux/KiPlaneSliceExtractIjk.h"
#include "isovalue/KxPlaneFunctor.h"
#include "isovalue/KxShapeSliceExtractIjk.h"

// Loads its functor with each request's parameters and slices the mesh's view with it. Checks no
// binding.
class KxPlaneSliceExtractIjk
    : public KxShapeSliceExtractIjk<KiPlaneSliceExtractIjk, KxPlaneFunctor> {
 public:
  const KiSurfaceMeshUnstructured& extractPlaneSlice(const KbVec3<double>& normal, double distance,
                                                     const KiCellFilterIjk* cellFilter) override;

 protected:
  template <typename Mesh>
  KxPlaneSliceExtractIjk(const Mesh& mesh, bool parallel)
      : KxShapeSliceExtractIjk(mesh, parallel) {}
};

class KxPlaneSliceExtractRectilinear : public KxPlaneSliceExtractIjk {
 public:
  KxPlaneSliceExtractRectilinear(const KiVolumeMeshRectilinear& mesh, bool parallel)
      : KxPlaneSliceExtractIjk(mesh, parallel) {}
};

class KxPlaneSliceExtractCurvilinear : public KxPlaneSliceExtractIjk {
 public:
  KxPlaneSliceExtractCurvilinear(const KiVolumeMeshCurvilinear& mesh, bool parallel)
      : KxPlaneSliceExtractIjk(mesh, parallel) {}
};
