// Grid-plane slice of unstructured-ijk and hexahedron-ijk volume meshes.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KeXtractedDataSetIj.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiGridPlaneSliceExtractIjk.h"
#include "gridlux/KiMesh.h"

/// The grid-plane slice of meshes of explicit cells addressed by (i, j, k); node sets by id are
/// accepted besides the per-cell sets of KiGridPlaneSliceExtractIjk.
class GRIDLUX_API KiGridPlaneSliceExtractUnstructuredIjk
    : public virtual KiGridPlaneSliceExtractIjk {
 public:
  KiGridPlaneSliceExtractUnstructuredIjk() = default;
  KiGridPlaneSliceExtractUnstructuredIjk(const KiGridPlaneSliceExtractUnstructuredIjk&)
      : KiGridPlaneSliceExtractIjk() {}
  KiGridPlaneSliceExtractUnstructuredIjk& operator=(const KiGridPlaneSliceExtractUnstructuredIjk&) {
    return *this;
  }
  ~KiGridPlaneSliceExtractUnstructuredIjk() override = default;

  /// New extractors, owned by the caller; parallel selects parallel sampling.
  static KiGridPlaneSliceExtractUnstructuredIjk* getNewInstance(
      const KiVolumeMeshUnstructuredIjk& mesh, bool parallel = false);
  static KiGridPlaneSliceExtractUnstructuredIjk* getNewInstance(
      const KiVolumeMeshHexahedronIjk& mesh, bool parallel = false);

  using KiGridPlaneSliceExtractIjk::extractScalarSet;
  using KiGridPlaneSliceExtractIjk::extractVec3Set;
  /// A PER_NODE set by node id, interpolated over each node's cell. Another binding prints
  /// "Extraction of dataset of type KiScalardSetI must have a binding PER_NODE" and throws
  /// KxExtractError.
  virtual const KeXDataSetIj<double>& extractScalarSet(const KiScalardSetI& dataSet) = 0;
  /// The vector twin ("... KiVec3dSetI must have a binding PER_NODE").
  virtual const KeXDataSetIj<KbVec3<double>>& extractVec3Set(const KiVec3dSetI& dataSet) = 0;
};
