// Public point probe of unstructured-ijk and hexahedron-ijk meshes.
#pragma once

#include <cstddef>

#include "gridlux/Export.h"
#include "gridlux/KiCell.h"
#include "gridlux/KiMesh.h"
#include "gridlux/KiPointProbeIjk.h"

/// A KiPointProbeIjk over explicit cells addressed by (i, j, k) that also returns the found cell.
/// Weights follow the found cell's own node order: for an unstructured-ijk mesh eight zeros until
/// the first success, then at least 27 entries of which the first getNumNodes () are the cell's;
/// for a hexahedron-ijk mesh the eight weights of the node ids the application gives for the cell.
/// Each mesh has one shared search structure for all its probes. A cell naming a node id outside
/// its topology's range makes a query throw std::out_of_range (cell and id in the message).
///
/// What the application provides:
/// - Required: for an unstructured-ijk mesh, the topology's getNumCellsI, getNumCellsJ,
///   getNumCellsK, getCell (i, j, k), getEndNodeId and getTimeStamp, the geometry's getCoord and
///   getTimeStamp, and each cell's getNumNodes, getNodeIndex and isPointInsideCell (which writes
///   the node weights); or, for a hexahedron-ijk mesh, the topology's getNumCellsI, getNumCellsJ,
///   getNumCellsK, getCellNodeIds, getEndNodeId and getTimeStamp, the geometry's getCoord and
///   getTimeStamp (the library makes the hexahedra); in both cases the geometry's getMin and getMax
///   (the octree's box).
/// - Optional, with the interfaces' defaults otherwise: the topology's getBeginNodeId (0),
///   hasDeadCells and isDead (i, j, k) (no dead cell); a cell filter (acceptCell (i, j, k),
///   getTimeStamp). A missing optional operation throws KiAbstractMethodError (a std::logic_error)
///   when it is called.
/// - Threads: the octree of a mesh is shared by every probe, streamline and grid-plane slice of
///   that mesh; a build started by a probe created with `parallel` (at its creation or at a query
///   after the mesh changed) computes the cell boxes in a parallel loop on the module's threads
///   (unless loops are forced serial), calling the topology's getCell (i,
///   j, k) and isDead (i, j, k), each cell's getNumNodes and getNodeIndex, and the geometry's
///   getCoord from several threads at once; getCell may then return one object per thread, refilled
///   by every call. For a hexahedron-ijk mesh the build calls the topology's getCellNodeIds and
///   isDead (i, j, k) and the geometry's getCoord instead. A build started by a probe created
///   without `parallel` runs on the calling thread. (A build follows the flag of whoever starts
///   it.)
/// - `parallel` is honoured (the octree builds); the answers are the same either way.
/// - Result: the found (i, j, k), its weights and getCell (the topology's own object, or the
///   library's hexahedron). No callback. Throws std::length_error when the block's counts overflow
///   size_t.
class GRIDLUX_API KiPointProbeUnstructuredIjk : public virtual KiPointProbeIjk {
 public:
  KiPointProbeUnstructuredIjk() = default;
  KiPointProbeUnstructuredIjk(const KiPointProbeUnstructuredIjk&) : KiPointProbeIjk() {}
  KiPointProbeUnstructuredIjk& operator=(const KiPointProbeUnstructuredIjk&) { return *this; }
  ~KiPointProbeUnstructuredIjk() override = default;

  /// A new probe, owned by the caller; the mesh is borrowed and must outlive it.
  /// @param parallel whether the octree builds the probe starts may run in parallel.
  static KiPointProbeUnstructuredIjk* getNewInstance(const KiVolumeMeshUnstructuredIjk& mesh,
                                                     bool parallel = false);
  static KiPointProbeUnstructuredIjk* getNewInstance(const KiVolumeMeshHexahedronIjk& mesh,
                                                     bool parallel = false);

  /// The cell (i, j, k) of the last query, null when none. The hexahedron-ijk probe refills one
  /// cell object of its own at every call.
  virtual const KiVolumeCell* getCell() const = 0;
};
