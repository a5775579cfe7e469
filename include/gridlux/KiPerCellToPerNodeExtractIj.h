// Public per-cell-to-per-node data conversion of structured surface meshes.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KiBaseExtractor.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"

/// Turns a per-cell data set of a regular, rectilinear or curvilinear surface mesh into a
/// per-node one on the logical grid: node (i, j) takes the plain mean of the live cells among the
/// up to four cells that touch it; a node whose every neighbouring cell is dead takes 0. A mesh
/// of ni x nj cells gives (ni + 1) x (nj + 1) values.
///
/// Only the mesh's topology is read. Change detection, callbacks, ownership and threading are
/// those of KiPerCellToPerNodeExtractIjk.
///
/// What the application provides:
/// - Required: the topology's getNumCellsI, getNumCellsJ and getTimeStamp; the input set's
///   getBinding, getName, getTimeStamp and values (get (i, j)). The geometry is never read.
/// - Optional, with the interfaces' defaults otherwise: the topology's hasDeadCells and isDead (i,
///   j) (no dead cell).
/// - Threads: every call comes from the calling thread unless the extractor is made with
///   `parallel`, which is honoured: the means are then computed on the module's task arena, and
///   the topology's and the input set's methods may be called from several threads at once; the
///   result is the serial one to the bit. The result set is filled on the calling thread.
/// - Result: a per-node KiScalardSetIj (or KiVec3dSetIj) owned by the extractor. Data-set mappings
///   are announced: each refill is bracketed by a (false, false, true) callback. Throws
///   std::length_error when the block's counts overflow size_t.
class GRIDLUX_API KiPerCellToPerNodeExtractIj : public virtual KiBaseExtractor {
 public:
  KiPerCellToPerNodeExtractIj() = default;
  KiPerCellToPerNodeExtractIj(const KiPerCellToPerNodeExtractIj&) {}
  KiPerCellToPerNodeExtractIj& operator=(const KiPerCellToPerNodeExtractIj&) { return *this; }
  ~KiPerCellToPerNodeExtractIj() override = default;

  /// A new extractor on the mesh, owned by the caller.
  /// @param mesh borrowed; must outlive the extractor.
  /// @param parallel computes the means on the module's task arena, to the bit as serially.
  static KiPerCellToPerNodeExtractIj* getNewInstance(const KiSurfaceMeshRegular& mesh,
                                                     bool parallel = false);
  /// As above, on a rectilinear mesh.
  static KiPerCellToPerNodeExtractIj* getNewInstance(const KiSurfaceMeshRectilinear& mesh,
                                                     bool parallel = false);
  /// As above, on a curvilinear mesh.
  static KiPerCellToPerNodeExtractIj* getNewInstance(const KiSurfaceMeshCurvilinear& mesh,
                                                     bool parallel = false);

  /// The per-node mean of a per-cell scalar set, named like it; refusals and errors as for
  /// KiPerCellToPerNodeExtractIjk::extractScalarSet.
  virtual const KiScalardSetIj& extractScalarSet(const KiScalardSetIj& scalarSet) = 0;
  /// The vector twin of extractScalarSet: each component averaged alike.
  virtual const KiVec3dSetIj& extractVec3Set(const KiVec3dSetIj& vec3Set) = 0;
};
