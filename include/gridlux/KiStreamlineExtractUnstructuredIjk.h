// Public streamline extractor of unstructured-ijk and hexahedron-ijk volume meshes.
#pragma once

#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KeXtractedDataSetI.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"
#include "gridlux/KiStreamlineExtractBase.h"

/// One polyline per seed through a vector set of an unstructured-ijk or hexahedron-ijk mesh;
/// lines, sets, reuse, callbacks and threading are those of KiStreamlineExtractUnstructured.
/// Sets addressed by node id must be bound PER_NODE and are interpolated with the node weights
/// of the cell that holds the point; sets addressed by (i, j, k) must be bound PER_CELL and give
/// that cell's value.
///
/// A set with another binding makes the call write "Extraction of streamlines with vectorset of
/// type <type> must have a binding <binding>" (line extraction) or "Extraction of dataset of
/// type <type> must have a binding <binding>" (set requests) and a line end to standard output
/// and throw KxExtractError; lines, sets and recorded stamps stay as they were.
///
/// What the application provides:
/// - Required: what KiPointProbeUnstructuredIjk needs of the mesh (the geometry's getMin and
///   getMax, and for an unstructured-ijk mesh the cells' isPointInsideCell); the vector set's get,
///   getBinding and getTimeStamp.
/// - Optional, with the interfaces' defaults otherwise: for an unstructured-ijk mesh each cell's
///   getRelativeSize (the default 1.0 makes the step the step-length factor in the mesh's units);
///   the topology's hasDeadCells and isDead (i, j, k) (no dead cell); a cell filter (acceptCell (i,
///   j, k), getTimeStamp); for the data sets, their get (i, j, k), getBinding, getName and
///   getTimeStamp (per cell), or by node id (per node). A missing optional operation throws
///   KiAbstractMethodError (a std::logic_error) when it is called.
/// - Threads: the lines are integrated on the calling thread; the octree is built as
///   KiPointProbeUnstructuredIjk says for a probe created with the extractor's `parallel`.
/// - `parallel` is honoured (the octree builds); the lines are the same either way.
/// - Result: the lines, a vector of KiLineMeshCurvilinear owned by the extractor. Data-set mappings
///   are announced: each refill is bracketed by a (false, false, true) callback. Throws
///   std::length_error when the block's counts overflow size_t.
class GRIDLUX_API KiStreamlineExtractUnstructuredIjk : public virtual KiStreamlineExtractBase,
                                                       public virtual KiBaseExtractor {
 public:
  using Lines = std::vector<const KiLineMeshCurvilinear*>;
  using ScalarSets = std::vector<const KeXtractedScalarSetI<double>*>;
  using Vec3Sets = std::vector<const KeXtractedVec3SetI<KbVec3<double>>*>;

  KiStreamlineExtractUnstructuredIjk() = default;
  KiStreamlineExtractUnstructuredIjk(const KiStreamlineExtractUnstructuredIjk&)
      : KiBaseExtractor(), KiStreamlineExtractBase() {}
  KiStreamlineExtractUnstructuredIjk& operator=(const KiStreamlineExtractUnstructuredIjk&) {
    return *this;
  }
  ~KiStreamlineExtractUnstructuredIjk() override = default;

  /// A new extractor on the mesh, owned by the caller; the mesh must outlive it. parallel goes to
  /// the extractor's probe.
  static KiStreamlineExtractUnstructuredIjk* getNewInstance(const KiVolumeMeshUnstructuredIjk& mesh,
                                                            bool parallel = false);
  static KiStreamlineExtractUnstructuredIjk* getNewInstance(const KiVolumeMeshHexahedronIjk& mesh,
                                                            bool parallel = false);

  /// One line per seed through a PER_CELL set; cellFilter may be null.
  virtual const Lines& extractStreamline(const KiVec3dSetIjk& vectors,
                                         const std::vector<KbVec3<double>>& seeds,
                                         const KiCellFilterIjk* cellFilter = nullptr) = 0;
  /// One line per seed through a PER_NODE set; cellFilter may be null.
  virtual const Lines& extractStreamline(const KiVec3dSetI& vectors,
                                         const std::vector<KbVec3<double>>& seeds,
                                         const KiCellFilterIjk* cellFilter = nullptr) = 0;
  virtual const ScalarSets& extractScalarSet(const KiScalardSetIjk& set) = 0;
  virtual const ScalarSets& extractScalarSet(const KiScalardSetI& set) = 0;
  virtual const Vec3Sets& extractVec3Set(const KiVec3dSetIjk& set) = 0;
  virtual const Vec3Sets& extractVec3Set(const KiVec3dSetI& set) = 0;
  virtual const Lines& getExtract() const = 0;
};
