// Grid-plane slice of regular, rectilinear and curvilinear volume meshes.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KeXMeshIj.h"
#include "gridlux/KeXtractedDataSetIj.h"
#include "gridlux/KiBaseExtractor.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"

/// The grid-plane slice of KiGridPlaneSliceExtractUnstructured for meshes addressed by (i, j, k).
///
/// What the application provides:
/// - Required: what KiPointProbeIjk needs of the mesh, and the geometry's getMin and getMax for
///   every mesh kind (the box whose diagonal sizes the grid).
/// - Optional, with the interfaces' defaults otherwise: the topology's hasDeadCells and isDead (i,
///   j, k) (no dead cell); a cell filter (acceptCell (i, j, k), getTimeStamp); for extractScalarSet
///   and extractVec3Set, the data sets' get (i, j, k), getBinding, getName and getTimeStamp.
/// - Threads: with `parallel` the grid nodes are sampled, and the data sets resampled, in a
///   parallel loop: each task queries a probe of its own, so the probe's calls listed in
///   KiPointProbeIjk and the data sets' get come from several threads at once; its probes are
///   created with the extractor's `parallel`, so without it the octree builds of a curvilinear
///   mesh run on the calling thread too. Every other call comes from the calling thread. An
///   extractor's first grid of a curvilinear mesh whose octree nobody holds is sampled without one:
///   the geometry's calls of the octree's build compute every live cell's box once (in the same
///   parallel loop, and with the same errors), and only the cells near the plane are kept; its next
///   grid at the same mesh stamps builds the octree, which the extractor then keeps. The nodes find
///   the same cells either way.
/// - `parallel` is honoured; the result is identical to the serial one.
/// - Result: a KeXSurfaceMeshCurvilinear owned by the extractor. Data-set mappings are announced:
///   each refill is bracketed by a (false, false, true) callback. Throws std::length_error when the
///   block's counts overflow size_t.
class GRIDLUX_API KiGridPlaneSliceExtractIjk : public virtual KiBaseExtractor {
 public:
  KiGridPlaneSliceExtractIjk() = default;
  KiGridPlaneSliceExtractIjk(const KiGridPlaneSliceExtractIjk&) {}
  KiGridPlaneSliceExtractIjk& operator=(const KiGridPlaneSliceExtractIjk&) { return *this; }
  ~KiGridPlaneSliceExtractIjk() override = default;

  /// New extractors, owned by the caller; parallel selects parallel sampling.
  static KiGridPlaneSliceExtractIjk* getNewInstance(const KiVolumeMeshRegular& mesh,
                                                    bool parallel = false);
  static KiGridPlaneSliceExtractIjk* getNewInstance(const KiVolumeMeshRectilinear& mesh,
                                                    bool parallel = false);
  static KiGridPlaneSliceExtractIjk* getNewInstance(const KiVolumeMeshCurvilinear& mesh,
                                                    bool parallel = false);

  /// See KiGridPlaneSliceExtractUnstructured::extractGridPlaneSlice.
  virtual const KeXSurfaceMeshCurvilinear& extractGridPlaneSlice(
      const KbVec3<double>& normal, double distance, double step,
      const KiCellFilterIjk* cellFilter = nullptr) = 0;
  /// The set resampled at the grid nodes, attached as PER_NODE under its name. Either binding on
  /// regular, rectilinear and curvilinear meshes; unstructured-ijk and hexahedron-ijk meshes
  /// need PER_CELL, else "Extraction of dataset of type KiScalardSetIjk must have a binding
  /// PER_CELL" is printed and KxExtractError thrown.
  virtual const KeXDataSetIj<double>& extractScalarSet(const KiScalardSetIjk& dataSet) = 0;
  /// The vector twin ("... KiVec3dSetIjk must have a binding PER_CELL").
  virtual const KeXDataSetIj<KbVec3<double>>& extractVec3Set(const KiVec3dSetIjk& dataSet) = 0;
  /// The last grid (0 x 0 cells before the first), without recomputation.
  virtual const KeXSurfaceMeshCurvilinear& getExtract() const = 0;
};
