// Cell extraction of unstructured-ijk and hexahedron-ijk volume meshes.
#pragma once

#include "gridlux/KiCellExtractUnstructuredIjk.h"
#include "surface/KxCellExtractIjk.h"

// The structured extraction over a view that keeps the mesh's own node ids, with the binding
// checks of this mesh kind: per-cell sets by (i, j, k), per-node sets by node id.
class KxCellExtractUnstructuredIjk : public virtual KiCellExtractUnstructuredIjk,
                                     public KxCellExtractIjk {
 public:
  // mesh and tessellator are borrowed; a null tessellator is replaced by an owned basic one.
  // parallel goes to the engine.
  KxCellExtractUnstructuredIjk(const KiVolumeMeshUnstructuredIjk& mesh, KiTessellator* tessellator,
                               bool parallel = false);
  KxCellExtractUnstructuredIjk(const KiVolumeMeshHexahedronIjk& mesh, KiTessellator* tessellator,
                               bool parallel = false);

  const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& scalarSet) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& vec3Set) override;
  const KiScalardSetI& extractScalarSet(const KiScalardSetI& scalarSet) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& vec3Set) override;
};
