// Public plane slice extractor of unstructured-ijk and hexahedron-ijk volume meshes.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiBaseExtractor.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"

class KiTessellator;

/// Cuts a mesh of explicit cells addressed by (i, j, k) by a plane; node ids are the mesh's own.
///
/// The slice's nodes lie on edges of the mesh's hexahedra; cell (i, j, k) is the result cells'
/// parent cell i + j ni + k ni nj. Results, caching and callbacks are those of the unstructured
/// slice of the same cells; the mesh may be resized or moved between calls. Never tessellated:
/// the factories accept a tessellator and ignore it; `parallel` is honoured. One application
/// thread at a time.
///
/// Data sets: (i, j, k) sets must be bound per cell, sets by node id per node; any other binding
/// writes "Extraction of dataset of type <type> must have a binding <binding>" and a line end to
/// standard output and throws KxExtractError, changing nothing.
///
/// What the application provides:
/// - Required: for an unstructured-ijk mesh, the topology's getNumCellsI, getNumCellsJ,
///   getNumCellsK, getCell (i, j, k), getEndNodeId and getTimeStamp, the geometry's getCoord and
///   getTimeStamp, and each cell's getNumNodes, getNodeIndex and getIsosurfTopology; or, for a
///   hexahedron-ijk mesh, the topology's getNumCellsI, getNumCellsJ, getNumCellsK, getCellNodeIds,
///   getEndNodeId and getTimeStamp, the geometry's getCoord and getTimeStamp (the library makes the
///   hexahedra).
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
class GRIDLUX_API KiPlaneSliceExtractUnstructuredIjk : public virtual KiBaseExtractor {
 public:
  KiPlaneSliceExtractUnstructuredIjk() = default;
  KiPlaneSliceExtractUnstructuredIjk(const KiPlaneSliceExtractUnstructuredIjk&) {}
  KiPlaneSliceExtractUnstructuredIjk& operator=(const KiPlaneSliceExtractUnstructuredIjk&) {
    return *this;
  }
  ~KiPlaneSliceExtractUnstructuredIjk() override = default;

  /// A new extractor on mesh (borrowed, must outlive it), owned by the caller.
  /// @param parallel run on the module's threads; the result is identical to the serial one.
  static KiPlaneSliceExtractUnstructuredIjk* getNewInstance(const KiVolumeMeshUnstructuredIjk& mesh,
                                                            bool parallel,
                                                            KiTessellator* tessellator = nullptr);
  /// @copydoc getNewInstance(const KiVolumeMeshUnstructuredIjk&, bool, KiTessellator*)
  static KiPlaneSliceExtractUnstructuredIjk* getNewInstance(const KiVolumeMeshHexahedronIjk& mesh,
                                                            bool parallel,
                                                            KiTessellator* tessellator = nullptr);

  /// The plane slice: the surface where n.P equals distance (n as given, not normalised).
  /// Only the cells that cellFilter accepts (all when null) and that are not dead are cut.
  /// @return the result mesh, owned by the extractor.
  virtual const KiSurfaceMeshUnstructured& extractPlaneSlice(
      const KbVec3<double>& normal, double distance,
      const KiCellFilterIjk* cellFilter = nullptr) = 0;
  /// Carries a per-cell (i, j, k) set onto the last slice. @throw KxExtractError otherwise.
  virtual const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& scalarSet) = 0;
  /// Carries a per-node set onto the last slice. @throw KxExtractError otherwise.
  virtual const KiScalardSetI& extractScalarSet(const KiScalardSetI& scalarSet) = 0;
  /// The vector twin of extractScalarSet (per cell).
  virtual const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& vec3Set) = 0;
  /// The vector twin of extractScalarSet (per node).
  virtual const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& vec3Set) = 0;
  /// The last slice without recomputation (an empty mesh before the first extraction).
  virtual const KiSurfaceMeshUnstructured& getExtract() const = 0;
};
