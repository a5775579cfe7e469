// Point probe of regular surface meshes.
#include "probe/KxPointProbeSurfaceRegular.h"

#include "probe/KxPointProbeVolumeRegular.h"

// Locates points on a flat regular grid by arithmetic on its box. The constructor fixes which axis
// is the normal and which two carry i and j; locate then reads the current box and counts but
// keeps those axes, so a box that turns flat along another axis needs a new probe.
KxPointProbeSurfaceRegular::KxPointProbeSurfaceRegular(const KiSurfaceMeshRegular& mesh,
                                                       bool parallel)
    : KxPointProbeOf(&mesh, parallel) {
  const KiGeometryRegular& geometry = mesh.getGeometry();
  const KbVec3<double> d = geometry.getMax() - geometry.getMin();
  m_normalAxis = 0;
  // Strict comparisons keep the lower axis on ties. Extents (4, 0, 4) give normal axis 1, so i
  // runs along x and j along z.
  if (d.x > d.y) m_normalAxis = 1;
  if (d[m_normalAxis] > d.z) m_normalAxis = 2;
  m_iAxis = m_normalAxis == 0 ? 1 : 0;
  m_jAxis = m_normalAxis == 2 ? 1 : 2;
}

bool KxPointProbeSurfaceRegular::locate(const KbVec3<double>& point,
                                        const KiCellFilterIj* cellFilter) {
  const KiGeometryRegular& geometry = m_mesh->getGeometry();
  const KbVec3<double> min = geometry.getMin();
  const KbVec3<double> max = geometry.getMax();
  if (point[m_normalAxis] != min[m_normalAxis]) return setNotFound();
  const KiTopologyIj& topology = m_mesh->getTopology();
  double u = m_u, v = m_v;
  const std::size_t i = KxPointProbeVolumeRegular::locateOnAxis(
      point[m_iAxis], topology.getNumCellsI(), min[m_iAxis], max[m_iAxis], u);
  const std::size_t j = KxPointProbeVolumeRegular::locateOnAxis(
      point[m_jAxis], topology.getNumCellsJ(), min[m_jAxis], max[m_jAxis], v);
  return setFound(i, j, u, v, cellFilter);
}
