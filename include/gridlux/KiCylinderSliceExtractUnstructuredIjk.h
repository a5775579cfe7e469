// Public cylinder slice extractor of hexahedron-ijk volume meshes.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KiCylinderSliceExtractIjk.h"

/// Cuts a hexahedron-ijk mesh by a cylinder; node ids are the mesh's own.
///
/// The slice is that of KiCylinderSliceExtractIjk; this form adds data sets by node id and binding
/// checks. Data sets: (i, j, k) sets must be bound per cell, sets by node id per node; any other
/// binding writes "Extraction of dataset of type <type> must have a binding <binding>" and a line
/// end to standard output and throws KxExtractError, changing nothing.
class GRIDLUX_API KiCylinderSliceExtractUnstructuredIjk : public virtual KiCylinderSliceExtractIjk {
 public:
  KiCylinderSliceExtractUnstructuredIjk() = default;
  KiCylinderSliceExtractUnstructuredIjk(const KiCylinderSliceExtractUnstructuredIjk&)
      : KiCylinderSliceExtractIjk() {}
  KiCylinderSliceExtractUnstructuredIjk& operator=(const KiCylinderSliceExtractUnstructuredIjk&) {
    return *this;
  }
  ~KiCylinderSliceExtractUnstructuredIjk() override = default;

  /// A new extractor on mesh (borrowed, must outlive it), owned by the caller. There is no
  /// factory for unstructured-ijk meshes.
  static KiCylinderSliceExtractUnstructuredIjk* getNewInstance(
      const KiVolumeMeshHexahedronIjk& mesh, bool parallel, KiTessellator* tessellator = nullptr);

  using KiCylinderSliceExtractIjk::extractScalarSet;
  using KiCylinderSliceExtractIjk::extractVec3Set;
  /// Carries a per-node set onto the last slice. @throw KxExtractError for any other binding.
  virtual const KiScalardSetI& extractScalarSet(const KiScalardSetI& scalarSet) = 0;
  /// The vector twin of extractScalarSet. @throw KxExtractError unless bound per node.
  virtual const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& vec3Set) = 0;
};
