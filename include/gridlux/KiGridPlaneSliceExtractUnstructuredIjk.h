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
///
/// What the application provides:
/// - Required: what KiPointProbeUnstructuredIjk needs of the mesh, the geometry's getMin and getMax
///   among it (the box whose diagonal sizes the grid).
/// - Optional, with the interfaces' defaults otherwise: the topology's hasDeadCells and isDead (i,
///   j, k) (no dead cell); a cell filter (acceptCell (i, j, k), getTimeStamp); for the data sets,
///   the data sets' get (i, j, k), getBinding, getName and getTimeStamp (per cell), or by node id
///   (per node).
/// - Threads: with `parallel` the grid nodes are sampled, and the data sets resampled, in a
///   parallel loop: each task queries a probe of its own, so the probe's calls listed in
///   KiPointProbeUnstructuredIjk and the data sets' get come from several threads at once; its
///   probes are created with the extractor's `parallel`, so without it the octree builds run on the
///   calling thread too. Every other call comes from the calling thread. An extractor's first grid
///   of a mesh whose octree nobody holds (a hexahedron-ijk mesh's, or the octree over an
///   unstructured-ijk mesh's shared view) is sampled without one: the topology's and geometry's
///   calls of the octree's build compute every live cell's box once (in the same parallel loop,
///   and with the same errors: a cell naming a node id out of range throws std::out_of_range from
///   that slice), and only the cells near the plane are kept; its next grid at the same mesh
///   stamps builds the octree, which the extractor then keeps. The nodes find the same cells
///   either way.
/// - `parallel` is honoured; the result is identical to the serial one.
/// - Result: a KeXSurfaceMeshCurvilinear owned by the extractor. Data-set mappings are announced:
///   each refill is bracketed by a (false, false, true) callback. Throws std::length_error when the
///   block's counts overflow size_t.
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
