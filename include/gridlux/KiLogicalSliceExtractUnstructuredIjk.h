// Logical slice of unstructured-ijk and hexahedron-ijk volume meshes.
#pragma once

#include <cstddef>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KeXMeshUnstructured.h"
#include "gridlux/KeXtractedDataSet.h"
#include "gridlux/KiBaseExtractor.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"
#include "gridlux/KiSliceAxis.h"

/// Extracts one cell layer of a block of explicit cells, chosen by its index along an axis: for
/// every accepted, live cell of the layer the cell's own facet on the near side of the layer, or
/// on its far side with upperFace (for an unstructured-ijk cell, the facet whose nodes all have
/// iso-parametric coordinate 0 or 1 along the axis; cells without one add nothing). Cells are
/// visited with the lower in-plane axis outer. Result nodes are the input nodes, renumbered in
/// order of first use; every polygon remembers its source cell i + j ni + k ni nj. An index from
/// the cell count on gives the far face of the last layer; an axis other than I, J and K, or a
/// mesh without cells along the axis, gives an empty surface.
///
/// Unchanged inputs return the last surface; a change of the geometry alone recopies the node
/// coordinates; anything else rebuilds. A cell that names a node id outside the topology's range
/// makes extractLogicalSlice throw std::out_of_range before anything changes. Results belong to
/// the extractor and stay valid until its deletion; the mesh, filters and data sets are
/// borrowed. One thread at a time.
///
/// What the application provides:
/// - Required: for an unstructured-ijk mesh, the topology's getNumCellsI, getNumCellsJ,
///   getNumCellsK, getCell (i, j, k), getEndNodeId and getTimeStamp, the geometry's getCoord and
///   getTimeStamp, and each cell's getNumNodes, getNodeIndex, getNumFacets, appendNodesIndexOfFacet
///   and getIsoParametricCoord; or, for a hexahedron-ijk mesh, the topology's getNumCellsI,
///   getNumCellsJ, getNumCellsK, getCellNodeIds, getEndNodeId and getTimeStamp, the geometry's
///   getCoord and getTimeStamp (the library makes the hexahedra).
/// - Optional, with the interfaces' defaults otherwise: the topology's getBeginNodeId (0),
///   hasDeadCells and isDead (i, j, k) (no dead cell); a cell filter (acceptCell (i, j, k),
///   getTimeStamp); for the data sets, their get (i, j, k), getBinding, getName and
///   getTimeStamp (per cell), or by node id (per node).
/// - Threads: with `parallel`, while a large layer is walked, the topology's getCell (i, j, k) or
///   getCellNodeIds, getBeginNodeId and getEndNodeId, each cell's getNumNodes, getNodeIndex,
///   getNumFacets, appendNodesIndexOfFacet and getIsoParametricCoord, and the cell filter's
///   acceptCell (i, j, k) are called from several threads at once; otherwise every call comes
///   from the calling thread. getCell may return one object per thread (one in all for a serial
///   extraction), refilled by every call. `parallel` is honoured, the result identical to the
///   serial one.
/// - Result: a KeXSurfaceMeshUnstructured owned by the extractor. Data-set mappings are carried
///   without any callback. Throws std::length_error when the block's counts overflow size_t.
class GRIDLUX_API KiLogicalSliceExtractUnstructuredIjk : public virtual KiBaseExtractor {
 public:
  KiLogicalSliceExtractUnstructuredIjk() = default;
  KiLogicalSliceExtractUnstructuredIjk(const KiLogicalSliceExtractUnstructuredIjk&) {}
  KiLogicalSliceExtractUnstructuredIjk& operator=(const KiLogicalSliceExtractUnstructuredIjk&) {
    return *this;
  }
  ~KiLogicalSliceExtractUnstructuredIjk() override = default;

  /// A new extractor of an unstructured-ijk mesh, owned by the caller; parallel: see Threads.
  static KiLogicalSliceExtractUnstructuredIjk* getNewInstance(
      const KiVolumeMeshUnstructuredIjk& mesh, bool parallel = false);
  /// A new extractor of a hexahedron-ijk mesh, owned by the caller; parallel: see Threads.
  static KiLogicalSliceExtractUnstructuredIjk* getNewInstance(const KiVolumeMeshHexahedronIjk& mesh,
                                                              bool parallel = false);

  /// The facets of cell layer sliceIndex along axis; cells refused by the filter (null: none)
  /// add nothing.
  virtual const KeXSurfaceMeshUnstructured& extractLogicalSlice(
      KiSliceAxis axis, std::size_t sliceIndex, bool upperFace,
      const KiCellFilterIjk* cellFilter = nullptr) = 0;
  /// A PER_CELL set: one value per polygon, its source cell's. Another binding prints
  /// "Extraction of dataset of type KiScalardSetIjk must have a binding PER_CELL" and throws
  /// KxExtractError.
  virtual const KeXDataSetI<double>& extractScalarSet(const KiScalardSetIjk& dataSet) = 0;
  /// A PER_NODE set: one value per result node, its input node's. Another binding prints
  /// "Extraction of dataset of type KiScalardSetI must have a binding PER_NODE" and throws
  /// KxExtractError.
  virtual const KeXDataSetI<double>& extractScalarSet(const KiScalardSetI& dataSet) = 0;
  /// The vector twin of the KiScalardSetIjk form ("... KiVec3dSetIjk must have a binding
  /// PER_CELL").
  virtual const KeXDataSetI<KbVec3<double>>& extractVec3Set(const KiVec3dSetIjk& dataSet) = 0;
  /// The vector twin of the KiScalardSetI form ("... KiVec3dSetI must have a binding PER_NODE").
  virtual const KeXDataSetI<KbVec3<double>>& extractVec3Set(const KiVec3dSetI& dataSet) = 0;
  /// The last surface (empty before the first), without recomputation.
  virtual const KeXSurfaceMeshUnstructured& getExtract() const = 0;
};
