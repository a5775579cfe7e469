// Public slice of regular, rectilinear and curvilinear volume meshes at a fractional index.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KiBaseExtractor.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"
#include "gridlux/KiSliceAxis.h"

/// Cuts a structured volume mesh at a fractional logical index: sliceIndex 2.25 along J cuts
/// every cell of the cell layer j = 2 a quarter of the way from node layer 2 to node layer 3.
///
/// Each cell of the layer that the filter accepts and that is not dead gives one quadrangle whose
/// corners lie on its four edges along the axis; neighbours share their corners. sliceIndex
/// equal to the axis's cell count gives the top node layer. A negative, infinite or NaN index,
/// one above the cell count, an empty axis or an axis other than I, J, K give an empty surface.
///
/// A request that keeps the axis, the layer, the topology and the filter only moves the nodes:
/// the polygons, their node numbering and the topology's stamp stay (callback flags true, false,
/// false); any other change rebuilds (true, true, false); an unchanged request does nothing.
/// One application thread at a time.
///
/// What the application provides:
/// - Required: the topology's getNumCellsI, getNumCellsJ, getNumCellsK and getTimeStamp; the
///   geometry's getTimeStamp and coordinates (regular: getMin and getMax, the box; rectilinear:
///   getX, getY and getZ; curvilinear: getCoord (i, j, k)).
/// - Optional, with the interfaces' defaults otherwise: the topology's hasDeadCells and isDead (i,
///   j, k) (no dead cell); a cell filter (acceptCell (i, j, k), getTimeStamp); for extractScalarSet
///   and extractVec3Set, the data sets' get (i, j, k), getBinding, getName and getTimeStamp.
/// - Threads: with `parallel`, the geometry's coordinates, the cell filter's acceptCell (i, j, k)
///   and the data sets' get (i, j, k) are called from several threads at once; otherwise every
///   call comes from the calling thread. `parallel` is honoured, the result identical to the
///   serial one.
/// - Result: a KiSurfaceMeshUnstructured owned by the extractor. Data-set mappings are announced:
///   each refill is bracketed by a (false, false, true) callback. Throws std::length_error when the
///   block's counts overflow size_t.
class GRIDLUX_API KiInterpolatedLogicalSliceExtract : public virtual KiBaseExtractor {
 public:
  KiInterpolatedLogicalSliceExtract() = default;
  KiInterpolatedLogicalSliceExtract(const KiInterpolatedLogicalSliceExtract&) {}
  KiInterpolatedLogicalSliceExtract& operator=(const KiInterpolatedLogicalSliceExtract&) {
    return *this;
  }
  ~KiInterpolatedLogicalSliceExtract() override = default;

  /// A new extractor on mesh (borrowed, must outlive it), owned by the caller.
  static KiInterpolatedLogicalSliceExtract* getNewInstance(const KiVolumeMeshRegular& mesh,
                                                           bool parallel);
  /// @copydoc getNewInstance(const KiVolumeMeshRegular&, bool)
  static KiInterpolatedLogicalSliceExtract* getNewInstance(const KiVolumeMeshCurvilinear& mesh,
                                                           bool parallel);
  /// @copydoc getNewInstance(const KiVolumeMeshRegular&, bool)
  static KiInterpolatedLogicalSliceExtract* getNewInstance(const KiVolumeMeshRectilinear& mesh,
                                                           bool parallel);

  /// The slice along axis at sliceIndex over the cells that cellFilter (borrowed for the call,
  /// null for all) accepts. @return the result mesh, owned by the extractor.
  virtual const KiSurfaceMeshUnstructured& extractInterpolatedLogicalSlice(
      KiSliceAxis axis, double sliceIndex, const KiCellFilterIjk* cellFilter = nullptr) = 0;

  /// Carries a set onto the last slice: per-node values interpolated along the cut edges at the
  /// slice's fraction, per-cell values from the cell each quadrangle cuts.
  /// @return the result set, owned by the result mesh.
  virtual const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& scalarSet) = 0;
  /// The vector twin of extractScalarSet.
  virtual const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& vec3Set) = 0;

  /// The last result without recomputation (an empty mesh before the first extraction).
  virtual const KiSurfaceMeshUnstructured& getExtract() const = 0;
};
