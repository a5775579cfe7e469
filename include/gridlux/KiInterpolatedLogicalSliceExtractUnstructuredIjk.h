// Public slice of unstructured-ijk and hexahedron-ijk volume meshes at a fractional index.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiInterpolatedLogicalSliceExtract.h"
#include "gridlux/KiMesh.h"

/// Cuts a mesh of explicit cells addressed by (i, j, k) at a fractional logical index, as the
/// isosurface of each layer cell's own iso-parametric coordinate along the axis.
///
/// The cells of the layer that holds the index and that the filter accepts are cut at the
/// index's fraction; result, caching and callbacks are those of the isosurface of
/// unstructured-ijk meshes. An integral index, or one equal to the cell count, lies 1% of the
/// layer inside it. Every cell of the layer needs getIsoParametricCoord; the KiAbstractMethodError
/// of a cell without it leaves the extraction. A layer cell naming a node id outside the
/// topology's range makes the extraction throw std::out_of_range, changing nothing.
///
/// Data sets: (i, j, k) sets must be bound per cell, sets by node id per node; any other binding
/// writes "Extraction of dataset of type <type> must have a binding <binding>" and a line end to
/// standard output and throws KxExtractError, changing nothing. The parallel flag is ignored.
/// One application thread at a time.
class GRIDLUX_API KiInterpolatedLogicalSliceExtractUnstructuredIjk
    : public virtual KiInterpolatedLogicalSliceExtract {
 public:
  KiInterpolatedLogicalSliceExtractUnstructuredIjk() = default;
  KiInterpolatedLogicalSliceExtractUnstructuredIjk(
      const KiInterpolatedLogicalSliceExtractUnstructuredIjk& other)
      : KiInterpolatedLogicalSliceExtract(other) {}
  KiInterpolatedLogicalSliceExtractUnstructuredIjk& operator=(
      const KiInterpolatedLogicalSliceExtractUnstructuredIjk&) {
    return *this;
  }
  ~KiInterpolatedLogicalSliceExtractUnstructuredIjk() override = default;

  /// A new extractor on mesh (borrowed, must outlive it), owned by the caller.
  static KiInterpolatedLogicalSliceExtractUnstructuredIjk* getNewInstance(
      const KiVolumeMeshUnstructuredIjk& mesh, bool parallel);
  /// @copydoc getNewInstance(const KiVolumeMeshUnstructuredIjk&, bool)
  static KiInterpolatedLogicalSliceExtractUnstructuredIjk* getNewInstance(
      const KiVolumeMeshHexahedronIjk& mesh, bool parallel);

  using KiInterpolatedLogicalSliceExtract::extractScalarSet;
  using KiInterpolatedLogicalSliceExtract::extractVec3Set;

  /// Carries a per-node set (by node id) onto the last slice.
  /// @throw KxExtractError for any other binding.
  virtual const KiScalardSetI& extractScalarSet(const KiScalardSetI& scalarSet) = 0;
  /// The vector twin of extractScalarSet (per node).
  virtual const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& vec3Set) = 0;
};
