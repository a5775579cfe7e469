// Regular volume geometry seen through one node id.
#include "structured/KxGeometryIFromVolumeRegular.h"

#include <algorithm>

// Computes node coordinates from a regular grid held in m_grid, while the base's strides split
// node ids into (i, j, k). Strides and grid both derive from the cell counts, so update must
// refresh the two together; otherwise ids would be split for one mesh size and placed for another.
KxGeometryIFromVolumeRegular::KxGeometryIFromVolumeRegular(const KiGeometryRegular& geometry,
                                                           std::size_t ni, std::size_t nj,
                                                           std::size_t nk)
    : KxGeometryIFromIjk(static_cast<const KiGeometry&>(geometry), ni, nj, nk),
      m_grid(geometry, ni, nj, nk) {}

KxGeometryIFromVolumeRegular::KxGeometryIFromVolumeRegular(
    const KxGeometryIFromVolumeRegular& other)
    : KiGeometry(other),
      KiGeometryIjk(other),
      KiGeometryI(other),
      KxGeometryIFromIjk(other),
      m_grid(other.m_grid) {}

void KxGeometryIFromVolumeRegular::update(std::size_t ni, std::size_t nj, std::size_t nk) {
  KxGeometryIFromIjk::update(ni, nj, nk);
  m_grid.update(ni, nj, nk);
}

KbVec3<double> KxGeometryIFromVolumeRegular::getCoord(std::size_t nodeId) const {
  std::size_t i, j, k;
  getIjk(nodeId, i, j, k);
  return m_grid.getGrid().getGridCoord(i, j, k);
}

void KxGeometryIFromVolumeRegular::getCoordRun(std::size_t first, std::size_t count,
                                               KbVec3<double>* coords) const {
  if (count == 0) return;
  const KeGeometryIjkRegular& grid = m_grid.getGrid();
  // Row by row: one division for the run, then (i, j, k) counted on.
  std::size_t i, j, k;
  getIjk(first, i, j, k);
  // The strides give the nodes per direction: with ni = 2 and nj = 1 they are 3 and 6, so numI = 3
  // and numJ = 2.
  const std::size_t numI = getStrideJ();
  const std::size_t numJ = getStrideK() / numI;
  for (std::size_t n = 0; n < count;) {
    const std::size_t row = std::min(numI - i, count - n);
    grid.getRowCoords(i, j, k, row, coords + n);
    n += row;
    i = 0;
    if (++j == numJ) {
      j = 0;
      ++k;
    }
  }
}

KbVec3<double> KxGeometryIFromVolumeRegular::getCoord(std::size_t i, std::size_t j,
                                                      std::size_t k) const {
  return m_grid.getCoord(i, j, k);
}
