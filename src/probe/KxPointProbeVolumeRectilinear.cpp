// Point probe of rectilinear volume meshes.
#include "probe/KxPointProbeVolumeRectilinear.h"

#include "framework/KxRectilinearArrayAxes.h"
#include "probe/KxUndefinedId.h"

// Locates a point by one independent interval search per axis, giving up at the first axis that
// misses. Only when all three succeed does setLocatedCell check the cell and take it as the
// answer.
bool KxPointProbeVolumeRectilinear::locate(const KbVec3<double>& point,
                                           const KiCellFilterIjk* cellFilter) {
  const KiGeometryRectilinear& geometry = m_mesh->getGeometry();
  const KiTopologyIjk& topology = m_mesh->getTopology();
  const std::size_t ni = topology.getNumCellsI();
  const std::size_t nj = topology.getNumCellsJ();
  const std::size_t nk = topology.getNumCellsK();
  // The searches write to copies, so a miss on a later axis does not leave a half-updated set of
  // local coordinates in the fields.
  double u = m_u, v = m_v, w = m_w;
  const std::size_t i = KxRectilinearArrayX(geometry, ni + 1).findInterval(point.x, u);
  if (i == UNDEFINED_ID) return setNotFound();
  const std::size_t j = KxRectilinearArrayY(geometry, nj + 1).findInterval(point.y, v);
  if (j == UNDEFINED_ID) return setNotFound();
  const std::size_t k = KxRectilinearArrayZ(geometry, nk + 1).findInterval(point.z, w);
  if (k == UNDEFINED_ID) return setNotFound();
  return setLocatedCell(topology, i, j, k, u, v, w, cellFilter);
}
