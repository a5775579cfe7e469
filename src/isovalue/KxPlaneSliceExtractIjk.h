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
  explicit KxPlaneSliceExtractIjk(const Mesh& mesh) : KxShapeSliceExtractIjk(mesh) {}
};

class KxPlaneSliceExtractRegular : public KxPlaneSliceExtractIjk {
 public:
  explicit KxPlaneSliceExtractRegular(const KiVolumeMeshRegular& mesh)
      : KxPlaneSliceExtractIjk(mesh) {}
};

class KxPlaneSliceExtractRectilinear : public KxPlaneSliceExtractIjk {
 public:
  explicit KxPlaneSliceExtractRectilinear(const KiVolumeMeshRectilinear& mesh)
      : KxPlaneSliceExtractIjk(mesh) {}
};

class KxPlaneSliceExtractCurvilinear : public KxPlaneSliceExtractIjk {
 public:
  explicit KxPlaneSliceExtractCurvilinear(const KiVolumeMeshCurvilinear& mesh)
      : KxPlaneSliceExtractIjk(mesh) {}
};
