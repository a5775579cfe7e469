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
class GRIDLUX_API KiPointProbeUnstructuredIjk : public virtual KiPointProbeIjk {
 public:
  KiPointProbeUnstructuredIjk() = default;
  KiPointProbeUnstructuredIjk(const KiPointProbeUnstructuredIjk&) : KiPointProbeIjk() {}
  KiPointProbeUnstructuredIjk& operator=(const KiPointProbeUnstructuredIjk&) { return *this; }
  ~KiPointProbeUnstructuredIjk() override = default;

  /// A new probe, owned by the caller; the mesh is borrowed and must outlive it.
  /// @param parallel ignored.
  static KiPointProbeUnstructuredIjk* getNewInstance(const KiVolumeMeshUnstructuredIjk& mesh,
                                                     bool parallel = false);
  static KiPointProbeUnstructuredIjk* getNewInstance(const KiVolumeMeshHexahedronIjk& mesh,
                                                     bool parallel = false);

  /// The cell (i, j, k) of the last query, null when none. The hexahedron-ijk probe refills one
  /// cell object of its own at every call.
  virtual const KiVolumeCell* getCell() const = 0;
};
