// Public per-cell-to-per-node data conversion of structured volume meshes.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KiBaseExtractor.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"

/// Turns a per-cell data set of a regular, rectilinear or curvilinear volume mesh into a per-node
/// one on the logical grid: node (i, j, k) takes the plain mean of the live cells among the up to
/// eight cells that touch it; a node whose every neighbouring cell is dead takes 0. A mesh of
/// ni x nj x nk cells gives (ni + 1) x (nj + 1) x (nk + 1) values.
///
/// Only the mesh's topology is read, never its geometry. Each result is kept per input name and
/// recomputed only when the input set's or the topology's time stamp changed since it was made;
/// a recomputation is reported to the extractor callback as (false, false, true). One
/// application thread at a time; the conversion runs on that thread unless made parallel.
///
/// What the application provides:
/// - Required: the topology's getNumCellsI, getNumCellsJ, getNumCellsK and getTimeStamp; the input
///   set's getBinding, getName, getTimeStamp and values (get (i, j, k)). The geometry is never
///   read.
/// - Optional, with the interfaces' defaults otherwise: the topology's hasDeadCells and isDead (i,
///   j, k) (no dead cell).
/// - Threads: every call comes from the calling thread unless the extractor is made with
///   `parallel`, which is honoured: the means are then computed on the module's task arena, and
///   the topology's and the input set's methods may be called from several threads at once; the
///   result is the serial one to the bit. The result set is filled on the calling thread.
/// - Result: a per-node KiScalardSetIjk (or KiVec3dSetIjk) owned by the extractor. Data-set
///   mappings are announced: each refill is bracketed by a (false, false, true) callback. Throws
///   std::length_error when the block's counts overflow size_t.
class GRIDLUX_API KiPerCellToPerNodeExtractIjk : public virtual KiBaseExtractor {
 public:
  KiPerCellToPerNodeExtractIjk() = default;
  KiPerCellToPerNodeExtractIjk(const KiPerCellToPerNodeExtractIjk&) {}
  KiPerCellToPerNodeExtractIjk& operator=(const KiPerCellToPerNodeExtractIjk&) { return *this; }
  ~KiPerCellToPerNodeExtractIjk() override = default;

  /// A new extractor on the mesh, owned by the caller.
  /// @param mesh borrowed; must outlive the extractor.
  /// @param parallel computes the means on the module's task arena, to the bit as serially.
  static KiPerCellToPerNodeExtractIjk* getNewInstance(const KiVolumeMeshRegular& mesh,
                                                      bool parallel = false);
  /// As above, on a rectilinear mesh.
  static KiPerCellToPerNodeExtractIjk* getNewInstance(const KiVolumeMeshRectilinear& mesh,
                                                      bool parallel = false);
  /// As above, on a curvilinear mesh.
  static KiPerCellToPerNodeExtractIjk* getNewInstance(const KiVolumeMeshCurvilinear& mesh,
                                                      bool parallel = false);

  /// The per-node mean of a per-cell scalar set, named like it; the input must give a value for
  /// every live cell inside the topology's counts. Later calls with a set of that name refill
  /// and return the same object, owned by the extractor until its deletion.
  /// @throw KxExtractError for a set not bound PER_CELL, after the line "Convertion of dataset
  ///        must have a PER_CELL binding" on standard output; nothing changes and no callback
  ///        is called.
  /// @throw std::length_error when the node count does not fit in size_t; nothing changes.
  virtual const KiScalardSetIjk& extractScalarSet(const KiScalardSetIjk& scalarSet) = 0;
  /// The vector twin of extractScalarSet: each component averaged alike.
  virtual const KiVec3dSetIjk& extractVec3Set(const KiVec3dSetIjk& vec3Set) = 0;
};
