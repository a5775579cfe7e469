// Public isosurface extractor of unstructured volume meshes.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KiBaseExtractor.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"

class KiTessellator;

/// Extracts the surface where a per-node scalar field equals a level, and carries data sets
/// onto it.
///
/// Every result node lies on an input edge whose two end values lie on both sides of the level;
/// a cut edge shared by several cells gives one node. Cells that decompose themselves into
/// sub-tetrahedra (quadratic and polyhedral cells) are cut tetrahedron by tetrahedron. A level
/// equal to some (not all) node values is first moved off them, so that no result node lies on
/// an input node: by 1% of the distance from the level to the nearest node value that differs
/// from it, upwards, or downwards when the level is the set's getMax (by more when that step is
/// lost to rounding; by one representable step when no finite different value exists). Every
/// node value in [getBeginNodeId, getEndNodeId) takes part, accepted cell or not.
///
/// Repeated requests recompute only what changed: nothing when the level, the field, the
/// topology, the geometry, the cell filter and the tessellator are unchanged; the node
/// coordinates alone when only the geometry changed; everything otherwise. Results belong to
/// the extractor and stay valid until the next extraction or its deletion.
///
/// One application thread at a time.
///
/// What the application provides:
/// - Required: the mesh's getTopology and getGeometry; the topology's getNumCells, getCell,
///   getEndNodeId and getTimeStamp; each cell's getNumNodes, getNodeIndex and
///   getIsosurfTopology; the geometry's getCoord and getTimeStamp; the scalar set's get,
///   getBinding, getTimeStamp and getMax (read when a level equals node values).
/// - Optional, with the interfaces' defaults otherwise: the topology's getBeginNodeId (0),
///   hasDeadCells and isDead (no dead cell); a cell's getSubTetrahedronNodesIndex (cut whole
///   through getIsosurfTopology), getMarchingCaseId (from the node sides of its first eight
///   nodes), getIsoParametricCoord and getWeight (read for nodes that a tessellator creates
///   inside a polygon); a cell filter (acceptCell, getTimeStamp); a tessellator; for
///   extractScalarSet and extractVec3Set, the set's get, getBinding, getName and getTimeStamp.
/// - Called from several threads at once by the parallel search for crossing cells: the
///   topology's getCell and isDead, the cell filter's acceptCell, and each cell's getNumNodes and
///   getNodeIndex. Every other call comes from the calling thread.
/// - getCell may return one object per thread (one in all for a serial extraction), refilled by
///   every call: each thread finishes with a cell before it asks for the next. With an
///   application tessellator the polygons hand it the object of their cell, which must then be
///   stable (one per cell, unchanged while the result is in use).
/// - Every node id a cell names lies in [getBeginNodeId, getEndNodeId); otherwise
///   extractIsosurf throws std::out_of_range (see there).
/// - `parallel` is honoured; the result is identical to the serial one.
/// - Result: a KiSurfaceMeshUnstructured owned by the extractor. Data-set mappings are announced:
///   each refill is bracketed by a (false, false, true) callback.
class GRIDLUX_API KiIsosurfExtractUnstructured : public virtual KiBaseExtractor {
 public:
  KiIsosurfExtractUnstructured() = default;
  KiIsosurfExtractUnstructured(const KiIsosurfExtractUnstructured&) {}
  KiIsosurfExtractUnstructured& operator=(const KiIsosurfExtractUnstructured&) { return *this; }
  ~KiIsosurfExtractUnstructured() override = default;

  /// A new extractor on mesh, owned by the caller.
  /// @param mesh borrowed; must outlive the extractor.
  /// @param parallel search the crossing cells in parallel on the module's threads; the result
  ///        is identical to the serial one (same cells, order, node numbering and coordinates).
  ///        The application's const interfaces (geometry, topology, cells, data sets, cell
  ///        filter) may then be called from several threads at once, and must allow it (the
  ///        list above says which calls).
  /// @param tessellator borrowed application tessellator, or null: without one the result is
  ///        the polygons before tessellation (triangles to hexagons), with one it is that
  ///        tessellator's output.
  static KiIsosurfExtractUnstructured* getNewInstance(const KiVolumeMeshUnstructured& mesh,
                                                      bool parallel,
                                                      KiTessellator* tessellator = nullptr);

  /// The isosurface of scalarSet at isovalue, over the cells that cellFilter accepts (all when
  /// null) and that are not dead.
  /// A set not bound per node, a NaN isovalue or an isovalue outside the data give an empty
  /// surface.
  /// @throw std::out_of_range when an accepted cell names a node id outside [getBeginNodeId,
  ///        getEndNodeId) (the message names the lowest such cell and its id), before the
  ///        result, the stamps or the callback change: the previous surface stays valid, and
  ///        the next call after the mesh is repaired extracts it. Also when a cell's
  ///        sub-tetrahedra name a local node beyond its nodes (the result is then empty).
  /// @return the result mesh, owned by the extractor.
  virtual const KiSurfaceMeshUnstructured& extractIsosurf(
      double isovalue, const KiScalardSetI& scalarSet,
      const KiCellFilterI* cellFilter = nullptr) = 0;

  /// Carries a scalar set onto the last result and attaches it there under the set's name and
  /// binding (an attached set of that name and binding is refilled, not duplicated). Per-node
  /// values are interpolated along the cut edges; any other binding takes each result cell's
  /// value from its parent cell.
  /// @return the result set, owned by the result mesh.
  virtual const KiScalardSetI& extractScalarSet(const KiScalardSetI& scalarSet) = 0;
  /// The vector twin of extractScalarSet.
  virtual const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& vec3Set) = 0;

  /// The last result without recomputation (an empty mesh before the first extraction).
  virtual const KiSurfaceMeshUnstructured& getExtract() const = 0;
};
