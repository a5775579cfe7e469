// Point probe of regular volume meshes.
#include "probe/KxPointProbeVolumeRegular.h"

#include <cmath>

#include "probe/KxUndefinedId.h"

// Turns a coordinate into a cell index and a local coordinate by scaling it to the cell count,
// once per axis; locate joins the three results. For n = 4 over [0, 2], x = 1.25 gives position
// 2.5, so cell 2 at 0.5. An interior grid line belongs to the upper cell: x = 1 gives cell 2 at 0.
std::size_t KxPointProbeVolumeRegular::locateOnAxis(double x, std::size_t n, double min, double max,
                                                    double& local) {
  if (n == 0 || std::isnan(x) || std::isnan(min) || std::isnan(max)) return UNDEFINED_ID;
  // Tested before the division, so in a box with min equal to max a point on it gets the last cell
  // rather than 0 / 0.
  if (x == max) {
    local = 1.0;
    return n - 1;
  }
  const double cells = static_cast<double>(n);
  const double t = (x - min) * cells / (max - min);
  // Written so that NaN (inf / inf) fails as well.
  if (!(t >= 0.0)) return UNDEFINED_ID;
  if (!(t < cells)) {
    // A point a few ulps inside the maximum face can round onto the cell count.
    if (!(x >= min && x < max)) return UNDEFINED_ID;
    // Rounding alone brought the position to n, so the point gets the same answer as one on the
    // maximum face.
    local = 1.0;
    return n - 1;
  }
  std::size_t index = static_cast<std::size_t>(std::floor(t));
  if (index >= n) index = n - 1;
  local = t - static_cast<double>(index);
  return index;
}

bool KxPointProbeVolumeRegular::locate(const KbVec3<double>& point,
                                       const KiCellFilterIjk* cellFilter) {
  const KiGeometryRegular& geometry = m_mesh->getGeometry();
  const KbVec3<double> min = geometry.getMin();
  const KbVec3<double> max = geometry.getMax();
  const KiTopologyIjk& topology = m_mesh->getTopology();
  // Copies, so that a miss on a later axis leaves the stored local coordinates whole.
  double u = m_u, v = m_v, w = m_w;
  const std::size_t i = locateOnAxis(point.x, topology.getNumCellsI(), min.x, max.x, u);
  if (i == UNDEFINED_ID) return setNotFound();
  const std::size_t j = locateOnAxis(point.y, topology.getNumCellsJ(), min.y, max.y, v);
  if (j == UNDEFINED_ID) return setNotFound();
  const std::size_t k = locateOnAxis(point.z, topology.getNumCellsK(), min.z, max.z, w);
  if (k == UNDEFINED_ID) return setNotFound();
  return setLocatedCell(topology, i, j, k, u, v, w, cellFilter);
}
