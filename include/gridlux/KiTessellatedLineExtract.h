// Tessellation of an application's unstructured line mesh without any other extraction.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KiBaseExtractor.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"
#include "gridlux/KiTessellator.h"

/// Applies a tessellator to every cell of a line mesh, each cell being its own parent: the
/// geometric tessellator refines curved cells along their own shape, the basic one splits them
/// into their sub-edges. The result is rebuilt whenever the topology, geometry, filter or
/// tessellator stamp changed since the last extraction; the callback hears only the data-set
/// operations.
///
/// The mesh must outlive the extractor; tessellators, filters and data sets are borrowed for the
/// call. The result is owned by the extractor. One thread at a time.
///
/// What the application provides:
/// - Required: the mesh's getTopology and getGeometry; the topology's getNumCells, getCell,
///   getEndNodeId and getTimeStamp; each cell's getNumNodes and getNodeIndex, and what the
///   tessellator reads of it; the geometry's getCoord and getTimeStamp; the tessellator passed to
///   each call.
/// - Optional, with the interfaces' defaults otherwise: the topology's getBeginNodeId (0),
///   hasDeadCells and isDead (no dead cell); a cell filter (acceptCell, getTimeStamp); for
///   extractScalarSet and extractVec3Set, the data sets' get, getBinding, getName and getTimeStamp.
/// - Threads: every call comes from the calling thread. getCell must return a cell for every
///   accepted id (null throws std::logic_error).
/// - `parallel` is ignored: the extraction is serial.
/// - Result: a KiLineMeshUnstructured owned by the extractor. Data-set mappings are announced: each
///   refill is bracketed by a (false, false, true) callback.
class GRIDLUX_API KiTessellatedLineExtract : public virtual KiBaseExtractor {
 public:
  KiTessellatedLineExtract() = default;
  KiTessellatedLineExtract(const KiTessellatedLineExtract&) = default;
  KiTessellatedLineExtract& operator=(const KiTessellatedLineExtract&) { return *this; }

  /// A new extractor owned by the caller; parallel is accepted and not used.
  static KiTessellatedLineExtract* getNewInstance(const KiLineMeshUnstructured& mesh,
                                                  bool parallel = false);

  /// The tessellated cells the filter accepts (null: every cell); dead cells never take part.
  /// @throw std::logic_error when the topology gives a null cell
  /// @throw std::out_of_range when a cell names a node id outside the topology's range (nothing
  ///        changed then)
  virtual const KiLineMeshUnstructured& extractTessellatedLine(
      KiTessellator& tessellator, const KiCellFilterI* cellFilter = nullptr) = 0;
  /// Carries a scalar set onto the result: PER_NODE values interpolated at the result nodes, any
  /// other binding one value per result cell from its source cell. Refilled only when the result
  /// or the set changed.
  virtual const KiScalardSetI& extractScalarSet(const KiScalardSetI& dataSet) = 0;
  /// The vector twin of extractScalarSet.
  virtual const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& dataSet) = 0;
  /// The current result (empty before the first extraction), without recomputation.
  virtual const KiLineMeshUnstructured& getExtract() const = 0;
};
