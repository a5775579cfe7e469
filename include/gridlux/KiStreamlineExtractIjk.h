// Public streamline extractor of regular, rectilinear and curvilinear volume meshes.
#pragma once

#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KeXtractedDataSetI.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"
#include "gridlux/KiStreamlineExtractBase.h"

/// One polyline per seed through a vector set of a structured volume mesh; lines, sets,
/// reuse, callbacks and threading are those of KiStreamlineExtractUnstructured. PER_NODE sets are
/// interpolated trilinearly from the eight corners of the cell that holds the point, other sets
/// give that cell's value. The step follows the cell size: for a regular mesh the largest cell
/// extent along an axis, computed once when the extractor is built (a later change of the mesh
/// does not update it); for the other kinds the longest edge of the current cell.
///
/// What the application provides:
/// - Required: what KiPointProbeIjk needs of the mesh (regular: getMin and getMax; rectilinear:
///   getX, getY and getZ; curvilinear: getCoord (i, j, k), getMin and getMax); the vector set's
///   get, getBinding and getTimeStamp (get (i, j, k)). The cells are the library's: no
///   getRelativeSize is asked of the application.
/// - Optional, with the interfaces' defaults otherwise: the topology's hasDeadCells and isDead (i,
///   j, k) (no dead cell); a cell filter (acceptCell (i, j, k), getTimeStamp); for extractScalarSet
///   and extractVec3Set, the data sets' get (i, j, k), getBinding, getName and getTimeStamp.
/// - Threads: the lines are integrated on the calling thread; a curvilinear mesh's octree is built
///   as KiPointProbeIjk says for a probe created with the extractor's `parallel`.
/// - `parallel` is honoured by curvilinear meshes (the octree builds) and ignored by the others;
///   the lines are the same either way.
/// - Result: the lines, a vector of KiLineMeshCurvilinear owned by the extractor. Data-set mappings
///   are announced: each refill is bracketed by a (false, false, true) callback. Throws
///   std::length_error when the block's counts overflow size_t.
class GRIDLUX_API KiStreamlineExtractIjk : public virtual KiStreamlineExtractBase,
                                           public virtual KiBaseExtractor {
 public:
  using Lines = std::vector<const KiLineMeshCurvilinear*>;
  using ScalarSets = std::vector<const KeXtractedScalarSetI<double>*>;
  using Vec3Sets = std::vector<const KeXtractedVec3SetI<KbVec3<double>>*>;

  KiStreamlineExtractIjk() = default;
  KiStreamlineExtractIjk(const KiStreamlineExtractIjk&)
      : KiBaseExtractor(), KiStreamlineExtractBase() {}
  KiStreamlineExtractIjk& operator=(const KiStreamlineExtractIjk&) { return *this; }
  ~KiStreamlineExtractIjk() override = default;

  /// A new extractor on the mesh, owned by the caller; the mesh must outlive it. parallel goes to
  /// the extractor's probe.
  static KiStreamlineExtractIjk* getNewInstance(const KiVolumeMeshRegular& mesh,
                                                bool parallel = false);
  static KiStreamlineExtractIjk* getNewInstance(const KiVolumeMeshRectilinear& mesh,
                                                bool parallel = false);
  static KiStreamlineExtractIjk* getNewInstance(const KiVolumeMeshCurvilinear& mesh,
                                                bool parallel = false);

  /// One line per seed, in seed order; cellFilter may be null.
  virtual const Lines& extractStreamline(const KiVec3dSetIjk& vectors,
                                         const std::vector<KbVec3<double>>& seeds,
                                         const KiCellFilterIjk* cellFilter = nullptr) = 0;
  virtual const ScalarSets& extractScalarSet(const KiScalardSetIjk& set) = 0;
  virtual const Vec3Sets& extractVec3Set(const KiVec3dSetIjk& set) = 0;
  virtual const Lines& getExtract() const = 0;
};
