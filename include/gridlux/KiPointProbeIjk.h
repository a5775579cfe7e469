// Public point probe of structured volume meshes.
#pragma once

#include <cstddef>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiMesh.h"

/// Locates a point in a volume mesh addressed by (i, j, k): the cell that contains it, among
/// those a cell filter accepts (dead cells never), and the weights of its eight corners in the
/// order (i,j,k), (i+1,j,k), (i+1,j+1,k), (i,j+1,k), then the same four at k+1.
///
/// Regular meshes are located by arithmetic, rectilinear ones by bisection per axis (increasing
/// or decreasing coordinates), both ignoring hints; curvilinear meshes through one cell octree per
/// mesh, shared by all its probes. A point on the maximum face along an axis is in the last cell
/// (local coordinate 1). A probe is used by one thread at a time. Nothing is thrown of its own;
/// exceptions of the application's objects pass through.
///
/// What the application provides:
/// - Required: the topology's getNumCellsI, getNumCellsJ, getNumCellsK and getTimeStamp; the
///   geometry's getTimeStamp and coordinates (regular: getMin and getMax, the box; rectilinear:
///   getX, getY and getZ; curvilinear: getCoord (i, j, k), and getMin and getMax for the octree's
///   box).
/// - Optional, with the interfaces' defaults otherwise: the topology's hasDeadCells and isDead (i,
///   j, k) (no dead cell); a cell filter (acceptCell (i, j, k), getTimeStamp). A missing optional
///   operation throws KiAbstractMethodError (a std::logic_error) when it is called.
/// - Threads: regular and rectilinear probes call everything from the querying thread. For
///   curvilinear meshes: The octree of a mesh is shared by every probe, streamline and grid-plane
///   slice of that mesh; a build started by a probe created with `parallel` (at its creation or at
///   a query after the mesh changed) computes the cell boxes in a parallel loop on the module's
///   threads (unless loops are forced serial), calling the topology's isDead (i, j, k) and the
///   geometry's getCoord (i, j, k) from several threads at once; getCell may then return one
///   object per thread, refilled by every call. A build started by a probe created without it
///   runs on the calling thread. (A build follows the flag of whoever starts it.)
/// - `parallel` is honoured by curvilinear probes (their octree builds) and ignored by regular
///   and rectilinear ones; the answers are the same either way.
/// - Result: the found (i, j, k) and the eight corner weights. No callback. Throws
///   std::length_error when the block's counts overflow size_t.
class GRIDLUX_API KiPointProbeIjk {
 public:
  KiPointProbeIjk() = default;
  KiPointProbeIjk(const KiPointProbeIjk&) {}
  KiPointProbeIjk& operator=(const KiPointProbeIjk&) { return *this; }
  virtual ~KiPointProbeIjk() = default;

  /// A new probe, owned by the caller; the mesh is borrowed and must outlive it.
  /// @param parallel whether the octree builds the probe starts may run in parallel (curvilinear).
  static KiPointProbeIjk* getNewInstance(const KiVolumeMeshRegular& mesh, bool parallel = false);
  static KiPointProbeIjk* getNewInstance(const KiVolumeMeshRectilinear& mesh,
                                         bool parallel = false);
  static KiPointProbeIjk* getNewInstance(const KiVolumeMeshCurvilinear& mesh,
                                         bool parallel = false);

  /// Locates the point; true when a cell was found. The filter (null: every cell) is only read
  /// during the call.
  virtual bool probe(const KbVec3<double>& point, const KiCellFilterIjk* cellFilter = nullptr) = 0;
  /// As probe, with (i, j, k) as a hint (any index all bits set: none); probes that locate by
  /// arithmetic ignore it.
  virtual bool probeFromCell(const KbVec3<double>& point, std::size_t i, std::size_t j,
                             std::size_t k, const KiCellFilterIjk* cellFilter = nullptr) = 0;
  /// The last query found a cell.
  virtual bool isFound() const = 0;
  /// Cell of the last query; three times all bits set when none.
  virtual void getCellId(std::size_t& i, std::size_t& j, std::size_t& k) const = 0;
  /// Replaces weights with the probe's whole weight vector (eight corner weights).
  virtual void getWeights(std::vector<double>& weights) const = 0;
};
