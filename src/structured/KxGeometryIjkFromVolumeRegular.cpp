// Regular volume geometry seen by (i, j, k).
#include "structured/KxGeometryIjkFromVolumeRegular.h"

// Keeps a regular grid, set up from the box and the cell counts, and answers getCoord from it.
// getMin and getMax still read the adapted geometry directly, so after a box change they can
// differ from the coordinates until update runs.
KxGeometryIjkFromVolumeRegular::KxGeometryIjkFromVolumeRegular(const KiGeometryRegular& geometry,
                                                               std::size_t ni, std::size_t nj,
                                                               std::size_t nk)
    : KxGeometryIjkAdaptor(geometry), m_regular(&geometry) {
  m_grid.init(geometry, ni, nj, nk);
}

// The grid is copied, not computed again, so the copy gives the same coordinates as other even if
// the box has changed since.
KxGeometryIjkFromVolumeRegular::KxGeometryIjkFromVolumeRegular(
    const KxGeometryIjkFromVolumeRegular& other)
    : KiGeometry(other),
      KiGeometryIjk(other),
      KxGeometryIjkAdaptor(other),
      m_regular(other.m_regular),
      m_grid(other.m_grid) {}

void KxGeometryIjkFromVolumeRegular::update(std::size_t ni, std::size_t nj, std::size_t nk) {
  m_grid.init(*m_regular, ni, nj, nk);
}

KbVec3<double> KxGeometryIjkFromVolumeRegular::getCoord(std::size_t i, std::size_t j,
                                                        std::size_t k) const {
  return m_grid.getCoord(i, j, k);
}
