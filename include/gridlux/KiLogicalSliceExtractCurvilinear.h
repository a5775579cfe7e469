// Logical slice of curvilinear volume meshes.
#pragma once

#include <cstddef>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KeXMeshIj.h"
#include "gridlux/KeXtractedDataSetIj.h"
#include "gridlux/KiBaseExtractor.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"
#include "gridlux/KiSliceAxis.h"

/// Extracts one cell layer of a curvilinear mesh, chosen by its index along an axis, as a
/// curvilinear surface: the near face of the layer, or its far face with upperFace. The two other
/// axes, in increasing order, become the surface's I and J; the surface has one cell per cell of
/// the layer, and a cell that the filter refuses or the mesh marks dead is a dead surface cell.
/// An index from the cell count on gives the far face of the last layer; an axis other than I,
/// J and K, or a mesh without cells along the axis, gives an empty surface.
///
/// Unchanged inputs and parameters return the last surface untouched; any change rebuilds it.
/// Data sets of either binding are carried over by reading the cell layer or the node layer
/// (empty before the first extraction). Results belong to the extractor and stay valid until
/// its deletion; the mesh, filters and data sets are borrowed. One thread at a time.
///
/// What the application provides:
/// - Required: the topology's getNumCellsI, getNumCellsJ, getNumCellsK and getTimeStamp; the
///   geometry's getTimeStamp and getCoord (i, j, k).
/// - Optional, with the interfaces' defaults otherwise: the topology's hasDeadCells and isDead (i,
///   j, k) (no dead cell); a cell filter (acceptCell (i, j, k), getTimeStamp); for extractScalarSet
///   and extractVec3Set, the data sets' get (i, j, k), getBinding, getName and getTimeStamp.
/// - Threads: with `parallel`, the geometry's getCoord (i, j, k), the cell filter's acceptCell
///   (i, j, k) and the data sets' get (i, j, k) are called from several threads at once;
///   otherwise every call comes from the calling thread. `parallel` is honoured, the result
///   identical to the serial one.
/// - Result: a KeXSurfaceMeshCurvilinear owned by the extractor. Data-set mappings are announced:
///   each refill is bracketed by a (false, false, true) callback. Throws std::length_error when the
///   block's counts overflow size_t.
class GRIDLUX_API KiLogicalSliceExtractCurvilinear : public virtual KiBaseExtractor {
 public:
  KiLogicalSliceExtractCurvilinear() = default;
  KiLogicalSliceExtractCurvilinear(const KiLogicalSliceExtractCurvilinear&) {}
  KiLogicalSliceExtractCurvilinear& operator=(const KiLogicalSliceExtractCurvilinear&) {
    return *this;
  }
  ~KiLogicalSliceExtractCurvilinear() override = default;

  /// A new extractor of the mesh, owned by the caller; parallel: see Threads above.
  static KiLogicalSliceExtractCurvilinear* getNewInstance(const KiVolumeMeshCurvilinear& mesh,
                                                          bool parallel = false);

  /// The face of cell layer sliceIndex along axis, cells refused by the filter (null: none)
  /// dead.
  virtual const KeXSurfaceMeshCurvilinear& extractLogicalSlice(
      KiSliceAxis axis, std::size_t sliceIndex, bool upperFace,
      const KiCellFilterIjk* cellFilter = nullptr) = 0;
  /// The set on the last slice: PER_CELL read at the cell layer, PER_NODE at the node layer.
  virtual const KeXDataSetIj<double>& extractScalarSet(const KiScalardSetIjk& dataSet) = 0;
  /// The vector twin of extractScalarSet.
  virtual const KeXDataSetIj<KbVec3<double>>& extractVec3Set(const KiVec3dSetIjk& dataSet) = 0;
  /// The last surface (empty before the first), without recomputation.
  virtual const KeXSurfaceMeshCurvilinear& getExtract() const = 0;
};
