// Outline of hexahedron-ijk volume meshes.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KiBaseExtractor.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"

class KiTessellator;

/// Extracts the outline of a hexahedron-ijk volume mesh: the edges of its skin at which two skin
/// faces of the same accepted cell meet (for a block, the twelve box edges split at the mesh
/// nodes). Line cells share their nodes, each a copy of an input node. A geometry change alone
/// re-reads the coordinates of the same nodes.
///
/// The result is owned by the extractor and stays valid until the next extraction or the
/// extractor's deletion. Meshes, filters and data sets are borrowed. One thread at a time.
///
/// What the application provides:
/// - Required: for a hexahedron-ijk mesh, the topology's getNumCellsI, getNumCellsJ, getNumCellsK,
///   getCellNodeIds, getEndNodeId and getTimeStamp, the geometry's getCoord and getTimeStamp (the
///   library makes the hexahedra).
/// - Optional, with the interfaces' defaults otherwise: the topology's hasDeadCells and isDead (i,
///   j, k) (no dead cell); a cell filter (acceptCell (i, j, k), getTimeStamp); for the data sets,
///   the data sets' get (i, j, k), getBinding, getName and getTimeStamp (per cell).
/// - Threads: `parallel` is honoured. With it, the skin walk of a block of 4096 cells or more runs
///   in slabs on the module's threads, which call getCellNodeIds, isDead and acceptCell at once
///   (a cell's node ids and the filter's answer are asked once, those of the planes at the slabs'
///   borders twice); the edge pass and data-set mappings run on the calling thread. The outline
///   is the serial run's. The tessellator is ignored: the outline is untessellated.
/// - Result: a KiLineMeshUnstructured owned by the extractor. Data-set mappings are announced: each
///   refill is bracketed by a (false, false, true) callback. Throws std::length_error when the
///   block's counts overflow size_t.
class GRIDLUX_API KiOutlineExtractUnstructuredIjk : public virtual KiBaseExtractor {
 public:
  KiOutlineExtractUnstructuredIjk() = default;
  KiOutlineExtractUnstructuredIjk(const KiOutlineExtractUnstructuredIjk&) = default;
  KiOutlineExtractUnstructuredIjk& operator=(const KiOutlineExtractUnstructuredIjk&) {
    return *this;
  }

  /// A new extractor owned by the caller; the tessellator is ignored.
  static KiOutlineExtractUnstructuredIjk* getNewInstance(const KiVolumeMeshHexahedronIjk& mesh,
                                                         bool parallel = false,
                                                         KiTessellator* tessellator = nullptr);

  /// The outline of the cells the filter accepts (null: every cell); dead cells never take part.
  /// @throw std::out_of_range when an accepted cell names a node id at or above getEndNodeId,
  ///        before the result, the stamps or the callback change
  /// @throw std::length_error when the mesh has more than 2^31 - 1 cells or node ids; nothing
  ///        changes
  virtual const KiLineMeshUnstructured& extractOutline(
      const KiCellFilterIjk* cellFilter = nullptr) = 0;
  /// A PER_CELL set: one value per line cell, that of the cell whose faces met at it. Another
  /// binding prints "Extraction of dataset of type KiScalardSetIjk must have a binding PER_CELL"
  /// and throws KxExtractError, the result unchanged.
  virtual const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& dataSet) = 0;
  /// A PER_NODE set: one value per outline node, its input node's. Another binding prints
  /// "Extraction of dataset of type KiScalardSetI must have a binding PER_NODE" and throws
  /// KxExtractError.
  virtual const KiScalardSetI& extractScalarSet(const KiScalardSetI& dataSet) = 0;
  /// The vector twin of the KiScalardSetIjk form ("... KiVec3dSetIjk must have a binding
  /// PER_CELL").
  virtual const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& dataSet) = 0;
  /// The vector twin of the KiScalardSetI form ("... KiVec3dSetI must have a binding PER_NODE").
  virtual const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& dataSet) = 0;
  /// The last outline (empty before the first), without recomputation.
  virtual const KiLineMeshUnstructured& getExtract() const = 0;
};
