// Public per-cell-to-per-node data conversion of hexahedron-ijk meshes.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KiBaseExtractor.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"

/// Turns a per-cell (i, j, k) data set of a hexahedron-ijk mesh into a per-node one indexed by
/// the mesh's node ids: every node takes the plain mean of the live hexahedra that list it, as
/// KiPerCellToPerNodeExtractUnstructured does, with one value per node id below the topology's
/// getEndNodeId. A topology whose stamp changed is read again, counts included.
///
/// Change detection, callbacks, ownership and threading are those of
/// KiPerCellToPerNodeExtractUnstructured. There is no factory for other unstructured-ijk meshes.
///
/// What the application provides:
/// - Required: the hexahedron-ijk topology's getNumCellsI, getNumCellsJ, getNumCellsK,
///   getCellNodeIds, getEndNodeId and getTimeStamp; the input set's getBinding, getName,
///   getTimeStamp and values (get (i, j, k)). The geometry is never read.
/// - Optional, with the interfaces' defaults otherwise: the topology's hasDeadCells and isDead (i,
///   j, k) (no dead cell).
/// - Threads: every call comes from the calling thread unless the extractor is made with
///   `parallel`, which is honoured: the means are then computed on the module's task arena, and
///   the topology's and the input set's methods may be called from several threads at once; the
///   result is the serial one to the bit. The result set is filled on the calling thread.
/// - Result: a per-node KiScalardSetI (or KiVec3dSetI) owned by the extractor. Data-set mappings
///   are announced: each refill is bracketed by a (false, false, true) callback. Throws
///   std::length_error when the block's counts overflow size_t.
class GRIDLUX_API KiPerCellToPerNodeExtractUnstructuredIjk : public virtual KiBaseExtractor {
 public:
  KiPerCellToPerNodeExtractUnstructuredIjk() = default;
  KiPerCellToPerNodeExtractUnstructuredIjk(const KiPerCellToPerNodeExtractUnstructuredIjk&) {}
  KiPerCellToPerNodeExtractUnstructuredIjk& operator=(
      const KiPerCellToPerNodeExtractUnstructuredIjk&) {
    return *this;
  }
  ~KiPerCellToPerNodeExtractUnstructuredIjk() override = default;

  /// A new extractor on the mesh, owned by the caller.
  /// @param mesh borrowed; must outlive the extractor.
  /// @param parallel computes the means on the module's task arena, to the bit as serially.
  static KiPerCellToPerNodeExtractUnstructuredIjk* getNewInstance(
      const KiVolumeMeshHexahedronIjk& mesh, bool parallel = false);

  /// The per-node mean of a per-cell scalar set, named like it. Later calls with a set of that
  /// name refill and return the same object, owned by the extractor until its deletion.
  /// @throw KxExtractError for a set not bound PER_CELL, after the line "Convertion of dataset
  ///        must have a PER_CELL binding" on standard output; nothing changes and no callback
  ///        is called.
  /// @throw std::out_of_range when a live hexahedron names a node id at or beyond getEndNodeId;
  ///        the result, its stamps and the callback are then untouched.
  virtual const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& scalarSet) = 0;
  /// The vector twin of extractScalarSet: each component averaged alike.
  virtual const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& vec3Set) = 0;
};
