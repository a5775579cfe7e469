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
///
/// What the application provides:
/// - Required: for a hexahedron-ijk mesh, the topology's getNumCellsI, getNumCellsJ, getNumCellsK,
///   getCellNodeIds, getEndNodeId and getTimeStamp, the geometry's getCoord and getTimeStamp (the
///   library makes the hexahedra).
/// - Optional, with the interfaces' defaults otherwise: the topology's hasDeadCells and isDead (i,
///   j, k) (no dead cell); a cell filter (acceptCell (i, j, k), getTimeStamp); for the data sets,
///   the data sets' get (i, j, k), getBinding, getName and getTimeStamp (per cell), or get,
///   getBinding, getName and getTimeStamp by node id (per node).
/// - Threads: with `parallel`, the topology's counts, isDead (i, j, k) and getCell (i, j, k) or
///   getCellNodeIds, each cell's getNumNodes and getNodeIndex, the geometry's getCoord, the cell
///   filter's acceptCell (i, j, k) and the data sets' get are called from several threads at once;
///   otherwise every call comes from the calling thread. getCell may return one object per thread
///   (one in all for a serial extraction), refilled by every call. `parallel` is honoured, the
///   result identical to the serial one; the tessellator is ignored: the result is untessellated.
/// - Result: a KiSurfaceMeshUnstructured owned by the extractor. Data-set mappings are announced:
///   each refill is bracketed by a (false, false, true) callback. Throws std::length_error when the
///   block's counts overflow size_t.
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
  /// @param parallel run on the module's threads; the result is identical to the serial one.
  static KiCylinderSliceExtractUnstructuredIjk* getNewInstance(
      const KiVolumeMeshHexahedronIjk& mesh, bool parallel, KiTessellator* tessellator = nullptr);

  using KiCylinderSliceExtractIjk::extractScalarSet;
  using KiCylinderSliceExtractIjk::extractVec3Set;
  /// Carries a per-node set onto the last slice. @throw KxExtractError for any other binding.
  virtual const KiScalardSetI& extractScalarSet(const KiScalardSetI& scalarSet) = 0;
  /// The vector twin of extractScalarSet. @throw KxExtractError unless bound per node.
  virtual const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& vec3Set) = 0;
};
