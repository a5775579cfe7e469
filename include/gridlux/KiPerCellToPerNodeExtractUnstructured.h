// Public per-cell-to-per-node data conversion of unstructured surface and volume meshes.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KiBaseExtractor.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"

/// Turns a per-cell data set of an unstructured mesh into a per-node one: every node takes the
/// plain mean of the values of the live cells that list it (a cell listing a node twice counts
/// twice); a node that no live cell lists takes 0.
///
/// Each result is kept per input name and recomputed only when the input set's or the
/// topology's time stamp changed since it was made; a change of the geometry alone never
/// recomputes. A recomputation is reported to the extractor callback as (false, false, true).
/// One application thread at a time; the conversion runs on that thread unless made parallel.
///
/// What the application provides:
/// - Required: the topology's getNumCells, getCell (never null: a null cell throws
///   std::logic_error), getEndNodeId and getTimeStamp; each cell's getNumNodes and getNodeIndex;
///   the input set's getBinding, getName, getTimeStamp and values (get by cell id). The geometry is
///   never read.
/// - Optional, with the interfaces' defaults otherwise: the topology's hasDeadCells and isDead (no
///   dead cell).
/// - Threads: made without `parallel`, every call comes from the calling thread and getCell may
///   return one object, refilled by every call. `parallel` is honoured: the means are then
///   computed on the module's task arena, the topology's, its cells' and the input set's methods
///   may be called from several threads at once (getCell handing each thread a cell of its own),
///   and the result is the serial one to the bit. The result set is filled on the calling thread.
/// - Result: a per-node KiScalardSetI (or KiVec3dSetI) owned by the extractor. Data-set mappings
///   are announced: each refill is bracketed by a (false, false, true) callback.
class GRIDLUX_API KiPerCellToPerNodeExtractUnstructured : public virtual KiBaseExtractor {
 public:
  KiPerCellToPerNodeExtractUnstructured() = default;
  KiPerCellToPerNodeExtractUnstructured(const KiPerCellToPerNodeExtractUnstructured&) {}
  KiPerCellToPerNodeExtractUnstructured& operator=(const KiPerCellToPerNodeExtractUnstructured&) {
    return *this;
  }
  ~KiPerCellToPerNodeExtractUnstructured() override = default;

  /// A new extractor on a surface mesh, owned by the caller.
  /// @param mesh borrowed; must outlive the extractor.
  /// @param parallel computes the means on the module's task arena, to the bit as serially.
  static KiPerCellToPerNodeExtractUnstructured* getNewInstance(
      const KiSurfaceMeshUnstructured& mesh, bool parallel = false);
  /// A new extractor on a volume mesh, owned by the caller; as above.
  static KiPerCellToPerNodeExtractUnstructured* getNewInstance(const KiVolumeMeshUnstructured& mesh,
                                                               bool parallel = false);

  /// The per-node mean of a per-cell scalar set, named like it, one value per node id below the
  /// topology's getEndNodeId. Later calls with a set of that name refill and return the same
  /// object, owned by the extractor until its deletion.
  /// @throw KxExtractError for a set not bound PER_CELL, after the line "Convertion of dataset
  ///        must have a PER_CELL binding" on standard output; nothing changes and no callback
  ///        is called.
  /// @throw std::out_of_range when a live cell names a node id at or beyond getEndNodeId, and
  ///        std::logic_error when the topology gives no cell for a live cell id; the result, its
  ///        stamps and the callback are then untouched.
  virtual const KiScalardSetI& extractScalarSet(const KiScalardSetI& scalarSet) = 0;
  /// The vector twin of extractScalarSet: each component averaged alike.
  virtual const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& vec3Set) = 0;
};
