// Public streamline extractor of unstructured volume and surface meshes.
#pragma once

#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KeXtractedDataSetI.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"
#include "gridlux/KiStreamlineExtractBase.h"

/// One polyline per seed through a vector set of an unstructured mesh (see
/// KiStreamlineExtractBase for the integration). Sets of either binding are accepted: PER_NODE
/// sets are interpolated with the node weights of the cell that holds the point, other sets give
/// that cell's value.
///
/// Lines and sets belong to the extractor; the returned vectors are its members and change at
/// the next call. A line keeps its object while the number of seeds stays the same; a call
/// reuses, without recomputing, every line whose seed is its first point when the mesh, the
/// filter, the vector set and the parameters are unchanged. beginCallback and endCallback hear
/// (true, true, false) around a call that recomputes lines, (false, false, true) around a set
/// request that refills sets, and nothing when nothing changed. One thread at a time.
///
/// What the application provides:
/// - Required: what KiPointProbeUnstructured needs of the mesh (for a volume mesh the geometry's
///   getMin and getMax, for every mesh the cells' isPointInsideCell); the vector set's get,
///   getBinding and getTimeStamp.
/// - Optional, with the interfaces' defaults otherwise: each cell's getRelativeSize: the step is
///   getRelativeSize times the step-length factor (0.3 unless set), and the default 1.0 makes it
///   a fixed length in the mesh's units, whatever the cell size: 0.3 mesh units by default; the
///   topology's hasDeadCells and isDead (no dead cell); a cell filter (acceptCell, getTimeStamp);
///   for extractScalarSet and extractVec3Set, the data sets' get, getBinding, getName and
///   getTimeStamp. A missing optional operation throws KiAbstractMethodError (a std::logic_error)
///   when it is called.
/// - Threads: the lines are integrated on the calling thread. The octree of a mesh is shared by
///   every probe, streamline and grid-plane slice of that mesh; its build computes the cell boxes
///   in a parallel loop on the module's threads when the object that starts the build was made with
///   `parallel` (unless loops are forced serial), calling the topology's getCell and isDead, each
///   cell's getNumNodes and getNodeIndex, and the geometry's getCoord from several threads at once;
///   getCell may then return one object per thread, refilled by every call.
/// - `parallel` is honoured by volume meshes (the octree builds its probe starts, as
///   KiPointProbeUnstructured says) and ignored by surface meshes; the lines are the same either
///   way.
/// - Result: the lines, a vector of KiLineMeshCurvilinear owned by the extractor. Data-set mappings
///   are announced: each refill is bracketed by a (false, false, true) callback.
class GRIDLUX_API KiStreamlineExtractUnstructured : public virtual KiStreamlineExtractBase,
                                                    public virtual KiBaseExtractor {
 public:
  using Lines = std::vector<const KiLineMeshCurvilinear*>;
  using ScalarSets = std::vector<const KeXtractedScalarSetI<double>*>;
  using Vec3Sets = std::vector<const KeXtractedVec3SetI<KbVec3<double>>*>;

  KiStreamlineExtractUnstructured() = default;
  KiStreamlineExtractUnstructured(const KiStreamlineExtractUnstructured&)
      : KiBaseExtractor(), KiStreamlineExtractBase() {}
  KiStreamlineExtractUnstructured& operator=(const KiStreamlineExtractUnstructured&) {
    return *this;
  }
  ~KiStreamlineExtractUnstructured() override = default;

  /// A new extractor on the mesh, owned by the caller; the mesh must outlive it.
  /// @param parallel whether the octree builds that this extractor's probe starts may run in
  ///        parallel (see above); the lines are integrated on the calling thread either way and
  ///        are the same.
  static KiStreamlineExtractUnstructured* getNewInstance(const KiVolumeMeshUnstructured& mesh,
                                                         bool parallel = false);
  /// The surface twin; parallel is accepted and ignored (the search is linear, on the calling
  /// thread).
  static KiStreamlineExtractUnstructured* getNewInstance(const KiSurfaceMeshUnstructured& mesh,
                                                         bool parallel = false);

  /// One line per seed, in seed order. A seed outside the accepted cells gives a line of one
  /// point whose cell is UNDEFINED_ID. cellFilter may be null.
  virtual const Lines& extractStreamline(const KiVec3dSetI& vectors,
                                         const std::vector<KbVec3<double>>& seeds,
                                         const KiCellFilterI* cellFilter = nullptr) = 0;
  /// For each line, a PER_NODE set named like set with its value at every point (a line of one
  /// point gets a set with no value). Sets are cached by name and refilled only when the line or
  /// the input set changed.
  virtual const ScalarSets& extractScalarSet(const KiScalardSetI& set) = 0;
  /// The vector twin of extractScalarSet.
  virtual const Vec3Sets& extractVec3Set(const KiVec3dSetI& set) = 0;
  /// The lines of the last extractStreamline (empty before the first), without recomputation.
  virtual const Lines& getExtract() const = 0;
};
