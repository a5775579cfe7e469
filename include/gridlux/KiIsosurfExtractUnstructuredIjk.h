// Public isosurface extractor of unstructured-ijk and hexahedron-ijk volume meshes.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KiBaseExtractor.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"

class KiTessellator;

/// The isosurface of a per-node scalar field (by node id) on a mesh of explicit cells addressed
/// by (i, j, k).
///
/// Cell (i, j, k) is the result cells' parent cell i + j ni + k ni nj; node ids are the mesh's
/// own. The result, caching and callbacks are those of the unstructured isosurface of the same
/// cells. Never tessellated: the factories accept a tessellator and ignore it; `parallel` is
/// honoured. One application thread at a time.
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
///   hexahedra); the scalar set's get, getBinding, getMax and getTimeStamp.
/// - Optional, with the interfaces' defaults otherwise: the topology's getBeginNodeId (0),
///   hasDeadCells and isDead (i, j, k) (no dead cell); a cell's getSubTetrahedronNodesIndex (cut
///   whole through getIsosurfTopology) and getMarchingCaseId (from the node sides of its first
///   eight nodes); a cell filter (acceptCell (i, j, k), getTimeStamp); for the data sets, the data
///   sets' get (i, j, k), getBinding, getName and getTimeStamp (per cell), or by node id (per
///   node).
/// - Threads: with `parallel`, the topology's counts, isDead (i, j, k) and getCell (i, j, k) or
///   getCellNodeIds, each cell's getNumNodes and getNodeIndex, the geometry's getCoord, the cell
///   filter's acceptCell (i, j, k) and the data sets' get are called from several threads at once;
///   otherwise every call comes from the calling thread. getCell may return one object per thread
///   (one in all for a serial extraction), refilled by every call. `parallel` is honoured, the
///   result identical to the serial one; the tessellator is ignored: the result is untessellated.
/// - Result: a KiSurfaceMeshUnstructured owned by the extractor. Data-set mappings are announced:
///   each refill is bracketed by a (false, false, true) callback. Throws std::length_error when the
///   block's counts overflow size_t.
class GRIDLUX_API KiIsosurfExtractUnstructuredIjk : public virtual KiBaseExtractor {
 public:
  KiIsosurfExtractUnstructuredIjk() = default;
  KiIsosurfExtractUnstructuredIjk(const KiIsosurfExtractUnstructuredIjk&) {}
  KiIsosurfExtractUnstructuredIjk& operator=(const KiIsosurfExtractUnstructuredIjk&) {
    return *this;
  }
  ~KiIsosurfExtractUnstructuredIjk() override = default;

  /// A new extractor on mesh (borrowed, must outlive it), owned by the caller.
  /// @param parallel run on the module's threads; the result is identical to the serial one.
  static KiIsosurfExtractUnstructuredIjk* getNewInstance(const KiVolumeMeshUnstructuredIjk& mesh,
                                                         bool parallel,
                                                         KiTessellator* tessellator = nullptr);
  /// @copydoc getNewInstance(const KiVolumeMeshUnstructuredIjk&, bool, KiTessellator*)
  static KiIsosurfExtractUnstructuredIjk* getNewInstance(const KiVolumeMeshHexahedronIjk& mesh,
                                                         bool parallel,
                                                         KiTessellator* tessellator = nullptr);

  /// The isosurface of scalarSet at isovalue over the cells that cellFilter accepts (all when
  /// null) and that are not dead. A set not bound per node gives an empty surface.
  /// @return the result mesh, owned by the extractor.
  virtual const KiSurfaceMeshUnstructured& extractIsosurf(
      double isovalue, const KiScalardSetI& scalarSet,
      const KiCellFilterIjk* cellFilter = nullptr) = 0;

  /// Carries a per-cell (i, j, k) set onto the last result, from each polygon's parent cell.
  /// @throw KxExtractError for any other binding.
  virtual const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& scalarSet) = 0;
  /// Carries a per-node set onto the last result, interpolated along the cut edges.
  /// @throw KxExtractError for any other binding.
  virtual const KiScalardSetI& extractScalarSet(const KiScalardSetI& scalarSet) = 0;
  /// The vector twin of extractScalarSet (per cell).
  virtual const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& vec3Set) = 0;
  /// The vector twin of extractScalarSet (per node).
  virtual const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& vec3Set) = 0;

  /// The last result without recomputation (an empty mesh before the first extraction).
  virtual const KiSurfaceMeshUnstructured& getExtract() const = 0;
};
