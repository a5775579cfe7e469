// Cylinder slices of regular, rectilinear and curvilinear volume meshes and of hexahedron-ijk
// meshes.
#pragma once

#include "gridlux/KiCylinderSliceExtractIjk.h"
#include "gridlux/KiCylinderSliceExtractUnstructuredIjk.h"
#include "isovalue/KxCylinderFunctor.h"
#include "isovalue/KxShapeSliceExtractIjk.h"

// Loads its functor with each request's parameters and slices the mesh's view with it. Checks no
// binding.
class KxCylinderSliceExtractIjk
    : public KxShapeSliceExtractIjk<KiCylinderSliceExtractIjk, KxCylinderFunctor> {
 public:
  const KiSurfaceMeshUnstructured& extractCylinderSlice(const KbVec3<double>& center, double radius,
                                                        const KbVec3<double>& axis,
                                                        const KiCellFilterIjk* cellFilter) override;

 protected:
  template <typename Mesh>
  KxCylinderSliceExtractIjk(const Mesh& mesh, bool parallel)
      : KxShapeSliceExtractIjk(mesh, parallel) {}
};

class KxCylinderSliceExtractRegular : public virtual KxCylinderSliceExtractIjk {
 public:
  KxCylinderSliceExtractRegular(const KiVolumeMeshRegular& mesh, bool parallel)
      : KxCylinderSliceExtractIjk(mesh, parallel) {}
};

class KxCylinderSliceExtractRectilinear : public virtual KxCylinderSliceExtractIjk {
 public:
  KxCylinderSliceExtractRectilinear(const KiVolumeMeshRectilinear& mesh, bool parallel)
      : KxCylinderSliceExtractIjk(mesh, parallel) {}
};

class KxCylinderSliceExtractCurvilinear : public virtual KxCylinderSliceExtractIjk {
 public:
  KxCylinderSliceExtractCurvilinear(const KiVolumeMeshCurvilinear& mesh, bool parallel)
      : KxCylinderSliceExtractIjk(mesh, parallel) {}
};

// The hexahedron-ijk form: adds sets by node id and checks every binding before anything else.
class KxCylinderSliceExtractUnstructuredIjk
    : public KxShapeSliceExtractChecked<KiCylinderSliceExtractUnstructuredIjk,
                                        KxCylinderSliceExtractIjk> {
 public:
  KxCylinderSliceExtractUnstructuredIjk(const KiVolumeMeshHexahedronIjk& mesh, bool parallel)
      : KxShapeSliceExtractChecked(mesh, parallel) {}
};
