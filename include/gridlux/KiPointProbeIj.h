// Public point probe of structured surface meshes.
#pragma once

#include <cstddef>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiMesh.h"

/// Locates a point on a surface mesh addressed by (i, j): the cell that contains it, among those
/// a cell filter accepts (dead cells never), and the weights of its corners in the order (i,j),
/// (i+1,j), (i+1,j+1), (i,j+1).
///
/// A regular surface takes points exactly in the plane of its flat box (the axis of smallest
/// extent is the normal); a rectilinear surface takes points exactly at its distance along the
/// axis of its normal's largest component, its X and Y coordinates on the two other axes in
/// increasing order; both locate by arithmetic and ignore hints. A curvilinear surface is searched
/// linearly, the previous cell first. A probe is used by one thread at a time. Nothing is thrown of
/// its own; exceptions of the application's objects pass through.
///
/// What the application provides:
/// - Required: the topology's getNumCellsI, getNumCellsJ and getTimeStamp; the geometry's
///   getTimeStamp and coordinates (regular: getMin and getMax, a flat box; rectilinear: getX and
///   getY, and optionally getNormal ((0, 0, 1)) and getDistance (0); curvilinear: getCoord (i, j)).
/// - Optional, with the interfaces' defaults otherwise: the topology's hasDeadCells and isDead (i,
///   j) (no dead cell); a cell filter (acceptCell (i, j), getTimeStamp). A missing optional
///   operation throws KiAbstractMethodError (a std::logic_error) when it is called.
/// - Threads: every call comes from the calling thread. (the thread that queries the probe)
///   `parallel` is ignored: nothing runs in parallel.
/// - Result: the found (i, j) and the four corner weights. No callback. Throws std::length_error
///   when the block's counts overflow size_t.
class GRIDLUX_API KiPointProbeIj {
 public:
  KiPointProbeIj() = default;
  KiPointProbeIj(const KiPointProbeIj&) {}
  KiPointProbeIj& operator=(const KiPointProbeIj&) { return *this; }
  virtual ~KiPointProbeIj() = default;

  /// A new probe, owned by the caller; the mesh is borrowed and must outlive it.
  /// @param parallel ignored.
  static KiPointProbeIj* getNewInstance(const KiSurfaceMeshRegular& mesh, bool parallel = false);
  static KiPointProbeIj* getNewInstance(const KiSurfaceMeshRectilinear& mesh,
                                        bool parallel = false);
  static KiPointProbeIj* getNewInstance(const KiSurfaceMeshCurvilinear& mesh,
                                        bool parallel = false);

  /// Locates the point; true when a cell was found.
  virtual bool probe(const KbVec3<double>& point, const KiCellFilterIj* cellFilter = nullptr) = 0;
  /// As probe, with (i, j) as a hint (either index all bits set: none).
  virtual bool probeFromCell(const KbVec3<double>& point, std::size_t i, std::size_t j,
                             const KiCellFilterIj* cellFilter = nullptr) = 0;
  virtual bool isFound() const = 0;
  /// Cell of the last query; twice all bits set when none.
  virtual void getCellId(std::size_t& i, std::size_t& j) const = 0;
  /// Replaces weights with the probe's whole weight vector: four corner weights, or for a
  /// curvilinear surface after its first success at least 27 entries whose first four are those.
  virtual void getWeights(std::vector<double>& weights) const = 0;
};
