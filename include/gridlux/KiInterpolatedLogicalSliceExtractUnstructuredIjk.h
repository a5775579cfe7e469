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
/// standard output and throws KxExtractError, changing nothing. The parallel flag is honoured.
/// One application thread at a time.
///
/// What the application provides:
/// - Required: for an unstructured-ijk mesh, the topology's getNumCellsI, getNumCellsJ,
///   getNumCellsK, getCell (i, j, k), getEndNodeId and getTimeStamp, the geometry's getCoord and
///   getTimeStamp, and each cell's getNumNodes, getNodeIndex and getIsosurfTopology and
///   getIsoParametricCoord (the slice is an isosurface of the cells' logical coordinate); or, for a
///   hexahedron-ijk mesh, the topology's getNumCellsI, getNumCellsJ, getNumCellsK, getCellNodeIds,
///   getEndNodeId and getTimeStamp, the geometry's getCoord and getTimeStamp (the library makes the
///   hexahedra).
/// - Optional, with the interfaces' defaults otherwise: the topology's getBeginNodeId (0),
///   hasDeadCells and isDead (i, j, k) (no dead cell); a cell filter (acceptCell (i, j, k),
///   getTimeStamp); for the data sets, their get (i, j, k), getBinding, getName and
///   getTimeStamp (per cell), or by node id (per node).
/// - Threads: the layer's field and filter are built on the calling thread. With `parallel`, the
///   isosurface of the layer then calls the topology's counts, isDead (i, j, k) and getCell (i, j,
///   k) or getCellNodeIds, each cell's getNumNodes and getNodeIndex, the geometry's getCoord and
///   the data sets' get from several threads at once; otherwise every call comes from the calling
///   thread. getCell may return one object per thread (one in all for a serial extraction),
///   refilled by every call. `parallel` is honoured, the result identical to the serial one.
/// - Result: a KiSurfaceMeshUnstructured owned by the extractor. Data-set mappings are announced:
///   each refill is bracketed by a (false, false, true) callback. Throws std::length_error when the
///   block's counts overflow size_t.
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
  /// @param parallel run on the module's threads; the result is identical to the serial one.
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
