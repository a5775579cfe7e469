// Sphere slices of regular, rectilinear and curvilinear volume meshes and of hexahedron-ijk meshes.
#pragma once

#include "gridlux/KiSphereSliceExtractIjk.h"
#include "gridlux/KiSphereSliceExtractUnstructuredIjk.h"
#include "isovalue/KxShapeSliceExtractIjk.h"
#include "isovalue/KxSphereFunctor.h"

// Loads its functor with each request's parameters and slices the mesh's view with it. Checks no
// binding.
class KxSphereSliceExtractIjk
    : public KxShapeSliceExtractIjk<KiSphereSliceExtractIjk, KxSphereFunctor> {
 public:
  const KiSurfaceMeshUnstructured& extractSphereSlice(const KbVec3<double>& center, double radius,
                                                      const KiCellFilterIjk* cellFilter) override;

 protected:
  template <typename Mesh>
  KxSphereSliceExtractIjk(const Mesh& mesh, bool parallel)
      : KxShapeSliceExtractIjk(mesh, parallel) {}
};

class KxSphereSliceExtractRegular : public virtual KxSphereSliceExtractIjk {
 public:
  KxSphereSliceExtractRegular(const KiVolumeMeshRegular& mesh, bool parallel)
      : KxSphereSliceExtractIjk(mesh, parallel) {}
};

class KxSphereSliceExtractRectilinear : public virtual KxSphereSliceExtractIjk {
 public:
  KxSphereSliceExtractRectilinear(const KiVolumeMeshRectilinear& mesh, bool parallel)
      : KxSphereSliceExtractIjk(mesh, parallel) {}
};

class KxSphereSliceExtractCurvilinear : public virtual KxSphereSliceExtractIjk {
 public:
  KxSphereSliceExtractCurvilinear(const KiVolumeMeshCurvilinear& mesh, bool parallel)
      : KxSphereSliceExtractIjk(mesh, parallel) {}
};

// The hexahedron-ijk form: adds sets by node id and checks every binding before anything else.
class KxSphereSliceExtractUnstructuredIjk
    : public KxShapeSliceExtractChecked<KiSphereSliceExtractUnstructuredIjk,
                                        KxSphereSliceExtractIjk> {
 public:
  KxSphereSliceExtractUnstructuredIjk(const KiVolumeMeshHexahedronIjk& mesh, bool parallel)
      : KxShapeSliceExtractChecked(mesh, parallel) {}
};
