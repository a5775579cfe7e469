// Public plane slice extractor of unstructured volume meshes.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiBaseExtractor.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"

class KiTessellator;

/// Cuts a volume mesh by a plane and carries data sets onto the cut.
///
/// The slice is the isosurface at 0 of the plane's signed function evaluated at every node,
/// so it has the isosurface's nodes on cut edges, its caching, its callbacks and its data-set
/// carrying. Stored parameters are compared exactly; a new normal or distance recomputes the node
/// values, the same ones return the previous result without recomputation. A NaN parameter gives an
/// empty slice, recomputed at every call.
///
/// One application thread at a time. With the parallel path the node values and the search for
/// crossing cells read the geometry, the topology, its cells and the cell filter from several
/// threads at once.
///
/// What the application provides:
/// - Required: the mesh's getTopology and getGeometry; the topology's getNumCells, getCell,
///   getEndNodeId and getTimeStamp; each cell's getNumNodes, getNodeIndex and getIsosurfTopology;
///   the geometry's getCoord and getTimeStamp (the plane's signed function is evaluated at every
///   node).
/// - Optional, with the interfaces' defaults otherwise: the topology's getBeginNodeId (0),
///   hasDeadCells and isDead (no dead cell); a cell's getSubTetrahedronNodesIndex (cut whole
///   through getIsosurfTopology) and getMarchingCaseId (from the node sides of its first eight
///   nodes), getIsoParametricCoord and getWeight (read for nodes that a tessellator creates inside
///   a polygon); a cell filter (acceptCell, getTimeStamp); a tessellator; for extractScalarSet and
///   extractVec3Set, the data sets' get, getBinding, getName and getTimeStamp.
/// - Threads: with `parallel`, the node values call the geometry's getCoord, and the search for
///   crossing cells calls the topology's getCell and isDead, the filter's acceptCell and each
///   cell's getNumNodes and getNodeIndex, from several threads at once (as
///   KiIsosurfExtractUnstructured). Every other call comes from the calling thread.
/// - getCell may return one object per thread (one in all for a serial extraction), refilled by
///   every call; with an application tessellator it must return stable objects (one per cell).
/// - `parallel` is honoured; the result is identical to the serial one.
/// - Result: a KiSurfaceMeshUnstructured owned by the extractor. Data-set mappings are announced:
///   each refill is bracketed by a (false, false, true) callback.
class GRIDLUX_API KiPlaneSliceExtractUnstructured : public virtual KiBaseExtractor {
 public:
  KiPlaneSliceExtractUnstructured() = default;
  KiPlaneSliceExtractUnstructured(const KiPlaneSliceExtractUnstructured&) {}
  KiPlaneSliceExtractUnstructured& operator=(const KiPlaneSliceExtractUnstructured&) {
    return *this;
  }
  ~KiPlaneSliceExtractUnstructured() override = default;

  /// A new extractor on mesh, owned by the caller.
  /// @param mesh borrowed; must outlive the extractor.
  /// @param parallel compute the node values and search the crossing cells in parallel; the
  ///        result is identical to the serial one.
  /// @param tessellator borrowed application tessellator, or null for the polygons before
  ///        tessellation.
  static KiPlaneSliceExtractUnstructured* getNewInstance(const KiVolumeMeshUnstructured& mesh,
                                                         bool parallel,
                                                         KiTessellator* tessellator = nullptr);

  /// The plane slice: the surface where n.P equals distance (n as given, not normalised).
  /// Only the cells that cellFilter accepts (all when null) and that are not dead are cut.
  /// @return the result mesh, owned by the extractor.
  virtual const KiSurfaceMeshUnstructured& extractPlaneSlice(
      const KbVec3<double>& normal, double distance, const KiCellFilterI* cellFilter = nullptr) = 0;

  /// Carries a scalar set onto the last slice: per-node values interpolated along the cut
  /// edges, any other binding from each polygon's parent cell.
  /// @return the result set, owned by the result mesh.
  virtual const KiScalardSetI& extractScalarSet(const KiScalardSetI& scalarSet) = 0;
  /// The vector twin of extractScalarSet.
  virtual const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& vec3Set) = 0;

  /// The last slice without recomputation (an empty mesh before the first extraction).
  virtual const KiSurfaceMeshUnstructured& getExtract() const = 0;
};
