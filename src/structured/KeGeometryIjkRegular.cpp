// Node coordinates of a regular grid.
#include "structured/KeGeometryIjkRegular.h"

#include <cmath>

namespace {

// Bounds may come in either order: lo 4, hi 0 and 8 cells give origin 0 and step 0.5. The test for
// 0 cells keeps the division from producing an infinity or NaN.
void axis(double lo, double hi, std::size_t cells, double& origin, double& step) {
  origin = lo > hi ? hi : lo;
  step = cells == 0 ? 0.0 : std::fabs(hi - lo) / static_cast<double>(cells);
}

}  // namespace

void KeGeometryIjkRegular::init(const KiGeometryRegular& geometry, std::size_t ni, std::size_t nj,
                                std::size_t nk) {
  // An axis of n cells has n + 1 nodes, so 0 cells still leave one node, at the origin.
  m_numNodesI = ni + 1;
  m_numNodesJ = nj + 1;
  m_numNodesK = nk + 1;
  const KbVec3<double> lo = geometry.getMin();
  const KbVec3<double> hi = geometry.getMax();
  axis(lo.x, hi.x, ni, m_originX, m_stepX);
  axis(lo.y, hi.y, nj, m_originY, m_stepY);
  axis(lo.z, hi.z, nk, m_originZ, m_stepZ);
}

KbVec3<double> KeGeometryIjkRegular::getCoord(std::size_t i, std::size_t j, std::size_t k) const {
  return getGridCoord(i, j, k);
}
