// Point probe of rectilinear surface meshes.
#include "probe/KxPointProbeSurfaceRectilinear.h"

#include "framework/KxPlaneAxes.h"
#include "framework/KxRectilinearArrayAxes.h"
#include "probe/KxUndefinedId.h"

// Finds the cell of a point on an axis-aligned surface by rejecting points off its plane, then
// searching the X and Y coordinate arrays separately. Normal, distance and counts are read afresh,
// so a query follows changes to the mesh.
bool KxPointProbeSurfaceRectilinear::locate(const KbVec3<double>& point,
                                            const KiCellFilterIj* cellFilter) {
  const KiSurfaceGeometryRectilinear& geometry = m_mesh->getGeometry();
  const KxPlaneAxes axes = KxPlaneAxes::fromNormal(geometry.getNormal());
  if (point[axes.distanceAxis] != geometry.getDistance()) return setNotFound();
  const KiTopologyIj& topology = m_mesh->getTopology();
  const std::size_t ni = topology.getNumCellsI();
  const std::size_t nj = topology.getNumCellsJ();
  // Refused before ni + 1 and nj + 1, the numbers of grid lines, are formed from them.
  if (ni == UNDEFINED_ID || nj == UNDEFINED_ID) return setNotFound();
  double u = m_u, v = m_v;
  const std::size_t i = KxSRectilinearArrayX(geometry, ni + 1).findInterval(point[axes.xAxis], u);
  if (i == UNDEFINED_ID) return setNotFound();
  const std::size_t j = KxSRectilinearArrayY(geometry, nj + 1).findInterval(point[axes.yAxis], v);
  return setFound(i, j, u, v, cellFilter);
}
