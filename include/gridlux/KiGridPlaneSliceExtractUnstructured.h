// Grid-plane slice of unstructured volume meshes.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KeXMeshIj.h"
#include "gridlux/KeXtractedDataSetIj.h"
#include "gridlux/KiBaseExtractor.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"

/// Resamples a volume mesh on a plane: a square grid of evenly spaced nodes laid over the plane
/// where it crosses the mesh's bounding box, each node located in the mesh, returned as a
/// curvilinear surface whose cells are dead when a corner lies in no accepted cell.
///
/// The plane is n . X = distance with n the normal scaled to unit length; the grid has N x N
/// cells, N = D / |step| + 1 truncated and rounded up to even (D the box diagonal), centred on the
/// point of the plane nearest to the box centre, with I along U = (-n.y, n.x, 0) normalised
/// ((1, 0, 0) when that vanishes) and J along n x U; a negative step reverses both directions.
/// Unchanged inputs (same stamps, a normal pointing the same way, equal distance and step) return
/// the last grid without callback. Results belong to the extractor; the mesh, filters and data
/// sets are borrowed. One thread at a time; a parallel extractor samples the grid in parallel
/// with results identical to the serial ones.
///
/// What the application provides:
/// - Required: what KiPointProbeUnstructured needs of a volume mesh, the geometry's getMin and
///   getMax among it (the box whose diagonal sizes the grid).
/// - Optional, with the interfaces' defaults otherwise: the topology's hasDeadCells and isDead (no
///   dead cell); a cell filter (acceptCell, getTimeStamp); for extractScalarSet and extractVec3Set,
///   the data sets' get, getBinding, getName and getTimeStamp.
/// - Threads: with `parallel` the grid nodes are sampled, and the data sets resampled, in a
///   parallel loop: each task queries a probe of its own, so the probe's calls listed in
///   KiPointProbeUnstructured and the data sets' get come from several threads at once. Every other
///   call comes from the calling thread. The octree of a mesh is shared by every probe, streamline
///   and grid-plane slice of that mesh; its build computes the cell boxes in a parallel loop on the
///   module's threads when the object that starts the build was made with `parallel` (unless loops
///   are forced serial), calling the topology's getCell and isDead, each cell's getNumNodes and
///   getNodeIndex, and the geometry's getCoord from several threads at once; getCell may then
///   return one object per thread, refilled by every call. An extractor's first grid of a mesh
///   whose octree nobody holds is sampled without one: the same calls compute every live cell's
///   box once (in the same parallel loop), and only the cells near the plane are kept; its next
///   grid at the same mesh stamps builds the octree, which the extractor then keeps. The nodes
///   find the same cells either way.
/// - `parallel` is honoured; the result is identical to the serial one.
/// - Result: a KeXSurfaceMeshCurvilinear owned by the extractor. Data-set mappings are announced:
///   each refill is bracketed by a (false, false, true) callback.
class GRIDLUX_API KiGridPlaneSliceExtractUnstructured : public virtual KiBaseExtractor {
 public:
  KiGridPlaneSliceExtractUnstructured() = default;
  KiGridPlaneSliceExtractUnstructured(const KiGridPlaneSliceExtractUnstructured&) {}
  KiGridPlaneSliceExtractUnstructured& operator=(const KiGridPlaneSliceExtractUnstructured&) {
    return *this;
  }
  ~KiGridPlaneSliceExtractUnstructured() override = default;

  /// A new extractor, owned by the caller; parallel selects parallel sampling.
  static KiGridPlaneSliceExtractUnstructured* getNewInstance(const KiVolumeMeshUnstructured& mesh,
                                                             bool parallel = false);

  /// The grid over the plane; cells refused by the filter (null: none) hold no node.
  /// @throw std::invalid_argument for a zero or non-finite step, a non-finite grid size or a node
  /// count that size_t cannot hold; nothing changes then and no callback is told.
  virtual const KeXSurfaceMeshCurvilinear& extractGridPlaneSlice(
      const KbVec3<double>& normal, double distance, double step,
      const KiCellFilterI* cellFilter = nullptr) = 0;
  /// The set resampled at the grid nodes, attached to the result as PER_NODE under its name
  /// (either binding; a PER_CELL set gives each node its cell's value). Nodes outside take 0.
  /// Empty (0 x 0) while there is no grid.
  virtual const KeXDataSetIj<double>& extractScalarSet(const KiScalardSetI& dataSet) = 0;
  /// The vector twin of extractScalarSet.
  virtual const KeXDataSetIj<KbVec3<double>>& extractVec3Set(const KiVec3dSetI& dataSet) = 0;
  /// The last grid (0 x 0 cells before the first), without recomputation.
  virtual const KeXSurfaceMeshCurvilinear& getExtract() const = 0;
};
