// Public point probe of unstructured volume and surface meshes.
#pragma once

#include <cstddef>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiCell.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiMesh.h"

/// Locates a point in an unstructured mesh: the cell, among those a cell filter accepts (dead
/// cells never), that contains it, and the weights of that cell's nodes at the point. The answer
/// is kept until the next query, so values can be read there (interpolateScalar,
/// interpolateVec3) and the cell passed as a hint to the next, nearby query.
///
/// Volume meshes are searched through one cell octree per mesh, shared by all its probes, built
/// by the first and deleted with the last, rebuilt when the topology or geometry stamp changed.
/// Surface meshes are searched linearly, the previous cell first. A probe is used by one thread
/// at a time; probes of one mesh may run on different threads at once while the mesh does not
/// change. Nothing is thrown of its own except std::out_of_range for a cell naming a node id
/// outside its topology's range; exceptions of the application's objects pass through.
///
/// What the application provides:
/// - Required: the mesh's getTopology and getGeometry; the topology's getNumCells, getCell,
///   getEndNodeId and getTimeStamp; each cell's getNumNodes, getNodeIndex and isPointInsideCell
///   (which writes the node weights); the geometry's getCoord and getTimeStamp; for a volume mesh
///   also the geometry's getMin and getMax (the octree's box).
/// - Optional, with the interfaces' defaults otherwise: the topology's getBeginNodeId (0),
///   hasDeadCells and isDead (no dead cell); a cell filter (acceptCell, getTimeStamp). A missing
///   optional operation throws KiAbstractMethodError (a std::logic_error) when it is called.
/// - Threads: a surface probe calls everything from the thread that queries it. The octree of a
///   mesh is shared by every probe, streamline and grid-plane slice of that mesh; its build
///   computes the cell boxes in a parallel loop on the module's threads when the object that starts
///   the build was made with `parallel` (unless loops are forced serial), calling the topology's
///   getCell and isDead, each cell's getNumNodes and getNodeIndex, and the geometry's getCoord from
///   several threads at once; getCell may then return one object per thread, refilled by every
///   call.
/// - `parallel` is honoured by volume probes: a probe made without it builds the octree (at its
///   creation, or at a query after the mesh changed) on the calling thread. A build follows the
///   flag of whoever starts it; the answers are the same either way. Surface probes ignore it.
/// - Result: the found cell id, the node weights and getCell, the topology's own object for that
///   id. No callback.
class GRIDLUX_API KiPointProbeUnstructured {
 public:
  KiPointProbeUnstructured() = default;
  KiPointProbeUnstructured(const KiPointProbeUnstructured&) {}
  KiPointProbeUnstructured& operator=(const KiPointProbeUnstructured&) { return *this; }
  virtual ~KiPointProbeUnstructured() = default;

  /// A new probe, owned by the caller; the mesh is borrowed and must outlive it.
  /// @param parallel whether the octree builds this probe starts may run in parallel.
  static KiPointProbeUnstructured* getNewInstance(const KiVolumeMeshUnstructured& mesh,
                                                  bool parallel = false);
  /// The surface twin: a linear search over the cells.
  static KiPointProbeUnstructured* getNewInstance(const KiSurfaceMeshUnstructured& mesh,
                                                  bool parallel = false);

  /// Locates the point; true when a cell was found. The filter (null: every cell) is only read
  /// during the call.
  virtual bool probe(const KbVec3<double>& point, const KiCellFilterI* cellFilter = nullptr) = 0;
  /// As probe, trying cellId first (UNDEFINED_ID, all bits set, for none): a live, accepted
  /// cell that contains the point wins even over a lower id sharing the face.
  virtual bool probeFromCell(const KbVec3<double>& point, std::size_t cellId,
                             const KiCellFilterI* cellFilter = nullptr) = 0;
  /// The last query found a cell.
  virtual bool isFound() const = 0;
  /// Cell of the last query, all bits set when none.
  virtual std::size_t getCellId() const = 0;
  /// Point of the last query, found or not; (0, 0, 0) before the first.
  virtual const KbVec3<double>& getPoint() const = 0;
  /// Replaces weights with the probe's whole weight vector (at least 27 entries, more after a
  /// cell of more nodes); the first getNumNodes () belong to the found cell, in its node order.
  virtual void getWeights(std::vector<double>& weights) const = 0;
  /// The found cell (the topology's getCell), null when none.
  virtual const KiCell* getCell() const = 0;
};
