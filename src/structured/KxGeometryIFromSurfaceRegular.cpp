// Regular surface geometry seen through one node id.
#include "structured/KxGeometryIFromSurfaceRegular.h"

// Reduces the box to an origin and two step vectors, from which getCoord computes a node without
// asking the application. A changed box or cell count reaches the coordinates only when the steps
// are computed again.
KxGeometryIFromSurfaceRegular::KxGeometryIFromSurfaceRegular(const KiGeometryRegular& geometry,
                                                             std::size_t ni, std::size_t nj)
    : KxGeometryIFromIj(static_cast<const KiGeometry&>(geometry), ni, nj),
      m_regular(&geometry),
      m_numNodesJ(nj + 1),
      m_origin(0, 0, 0),
      m_stepI(0, 0, 0),
      m_stepJ(0, 0, 0) {
  computePlaneSteps();
}

void KxGeometryIFromSurfaceRegular::update(std::size_t ni, std::size_t nj) {
  // Both counts must be stored before the steps are computed: computePlaneSteps reads ni back from
  // the stride and nj from m_numNodesJ.
  KxGeometryIFromIj::update(ni, nj);
  m_numNodesJ = nj + 1;
  computePlaneSteps();
}

void KxGeometryIFromSurfaceRegular::computePlaneSteps() {
  m_origin = m_regular->getMin();
  const KbVec3<double> lo = m_regular->getMin();
  const KbVec3<double> hi = m_regular->getMax();
  KbVec3<double> d = hi - lo;
  std::size_t normal = 0;
  for (std::size_t a = 0; a < 3; ++a) {
    // Where min and max are swapped along an axis, the origin takes the smaller value and the
    // extent becomes positive, so steps never run backwards.
    if (d[a] < 0) {
      d[a] = -d[a];
      m_origin[a] = m_regular->getMax()[a];
    }
    if (d[normal] > d[a]) normal = a;
  }
  // Extents (4, 0, 2) give normal = 1, u = 0, v = 2; with ni = 4 and nj = 2, stepI is (1, 0, 0)
  // and stepJ is (0, 0, 1).
  const std::size_t u = normal == 0 ? 1 : 0;
  const std::size_t v = normal == 2 ? 1 : 2;
  const std::size_t ni = getStride() - 1, nj = m_numNodesJ - 1;
  for (std::size_t c = 0; c < 3; ++c) {
    const double eu = c == u ? 1.0 : 0.0, ev = c == v ? 1.0 : 0.0;
    m_stepI[c] = ni == 0 ? 0.0 : (eu / static_cast<double>(ni)) * d[c];
    m_stepJ[c] = nj == 0 ? 0.0 : (ev / static_cast<double>(nj)) * d[c];
  }
}

KbVec3<double> KxGeometryIFromSurfaceRegular::getCoord(std::size_t i, std::size_t j) const {
  const double di = static_cast<double>(i), dj = static_cast<double>(j);
  KbVec3<double> c;
  for (std::size_t a = 0; a < 3; ++a) c[a] = (di * m_stepI[a] + m_origin[a]) + dj * m_stepJ[a];
  return c;
}
