// Rectilinear volume geometry seen through one node id.
#include "structured/KxGeometryIFromVolumeRectilinear.h"

// Answers node (i, j, k) by asking the wrapped geometry for one value per axis, while the base
// splits ids and runs into (i, j, k). Only the strides depend on the cell counts, so the base's
// update is enough.
KxGeometryIFromVolumeRectilinear::KxGeometryIFromVolumeRectilinear(
    const KiGeometryRectilinear& geometry, std::size_t ni, std::size_t nj, std::size_t nk)
    : KxGeometryIFromIjk(static_cast<const KiGeometry&>(geometry), ni, nj, nk),
      m_rectilinear(&geometry) {}

KbVec3<double> KxGeometryIFromVolumeRectilinear::getCoord(std::size_t i, std::size_t j,
                                                          std::size_t k) const {
  KbVec3<double> c;
  c.setValue(m_rectilinear->getX(i), m_rectilinear->getY(j), m_rectilinear->getZ(k));
  return c;
}
