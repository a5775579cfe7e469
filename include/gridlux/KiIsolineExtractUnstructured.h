// Public isoline extractor of unstructured surface meshes.
#pragma once

#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KiBaseExtractor.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"

/// Contour lines of a per-node scalar field on a surface mesh, for a list of levels at once.
///
/// Every distinct level gets its own line mesh: segments cut out of the polygons, whose nodes lie
/// on the polygon edges (each cut edge gives one node, shared by the segments that meet there),
/// joined into polylines. A level equal to some but not all node values is first moved off them,
/// as KiIsosurfExtractUnstructured moves its level (1% of the distance to the nearest different
/// node value, upwards unless the level is the set's getMax); the result mesh reports the moved
/// level. Data sets are carried onto every
/// line mesh: per-node sets interpolated along the cut edges, any other binding taken from the
/// polygon each segment was cut from.
///
/// Caching: a request with the same levels, the same scalar set (stamp), topology and filter
/// returns the previous meshes without callback; a moved geometry only recomputes coordinates
/// (callback flags true, false, false); anything else rebuilds (true, true, false). The meshes
/// are reused while the number of distinct levels stays the same; a request with another count
/// deletes them, together with their carried sets and the lists returned before.
///
/// Bad input: a scalar set not bound PER_NODE gives one empty mesh per level and is never read;
/// a NaN level gets an empty mesh and makes every request with it rebuild; null cells take no
/// part; a cell naming a node id outside the topology's range makes extractIsoline throw
/// std::out_of_range before anything changes.
///
/// What the application provides:
/// - Required: the mesh's getTopology and getGeometry; the topology's getNumCells, getCell,
///   getEndNodeId and getTimeStamp; each cell's getNumNodes, getNumEdges and getNodeIndex (edge e
///   joins nodes e and e + 1, the last one back to node 0); the geometry's getCoord and
///   getTimeStamp; the scalar set's get, getBinding, getMax and getTimeStamp.
/// - Optional, with the interfaces' defaults otherwise: the topology's getBeginNodeId (0),
///   hasDeadCells and isDead (no dead cell); a cell filter (acceptCell, getTimeStamp); for
///   extractScalarSet and extractVec3Set, the data sets' get, getBinding, getName and getTimeStamp.
/// - Called from several threads at once by an extractor made with `parallel`: the scalar set's
///   get, the topology's getCell and isDead, the cell filter's acceptCell, each cell's
///   getNumNodes, getNumEdges and getNodeIndex, and the geometry's getCoord. Every other call
///   comes from the calling thread.
/// - getCell may return one object per thread (one in all for a serial extraction), refilled by
///   every call: each thread finishes with a cell before it asks for the next.
/// - `parallel` is honoured; the result is identical to the serial one.
/// - Result: one KiLineMeshUnstructured per distinct level, owned by the extractor. Data-set
///   mappings are announced: each refill is bracketed by a (false, false, true) callback.
class GRIDLUX_API KiIsolineExtractUnstructured : public virtual KiBaseExtractor {
 public:
  KiIsolineExtractUnstructured() = default;
  KiIsolineExtractUnstructured(const KiIsolineExtractUnstructured&) {}
  KiIsolineExtractUnstructured& operator=(const KiIsolineExtractUnstructured&) { return *this; }
  ~KiIsolineExtractUnstructured() override = default;

  /// A new extractor on mesh, owned by the caller.
  /// @param mesh borrowed; must outlive the extractor.
  /// @param parallel read the node values, search the cut cells and build the levels' meshes on
  ///        the module's threads; the result is identical to the serial one (same segments, order,
  ///        node numbering and coordinates). The application's const interfaces listed above may
  ///        then be called from several threads at once, and must allow it.
  static KiIsolineExtractUnstructured* getNewInstance(const KiSurfaceMeshUnstructured& mesh,
                                                      bool parallel = false);

  /// The isolines of scalars at every level of isovalues over the live cells that cellFilter
  /// accepts (all when null).
  /// @param isovalues rewritten in place: sorted ascending (NaNs last) without repeated values.
  /// @return one mesh per entry of the rewritten list, in the same order, owned by the extractor.
  virtual const std::vector<const KiLineMeshUnstructured*>& extractIsoline(
      std::vector<double>& isovalues, const KiScalardSetI& scalars,
      const KiCellFilterI* cellFilter = nullptr) = 0;

  /// Carries a scalar set onto every mesh of the last extraction.
  /// @return entry i is the set attached to mesh i under dataSet's name and binding.
  virtual const std::vector<const KiScalardSetI*>& extractScalarSet(
      const KiScalardSetI& dataSet) = 0;
  /// The vector twin of extractScalarSet.
  virtual const std::vector<const KiVec3dSetI*>& extractVec3Set(const KiVec3dSetI& dataSet) = 0;

  /// The meshes of the last extraction without recomputation (empty before the first).
  virtual const std::vector<const KiLineMeshUnstructured*>& getExtract() const = 0;
};
