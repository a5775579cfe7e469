// Rectilinear volume geometry seen through one node id.
#pragma once

#include <cstddef>

#include "structured/KxGeometryIFromIjk.h"

// Node (i, j, k) lies at (getX (i), getY (j), getZ (k)) of the wrapped geometry, asked on every
// call; nothing is kept between calls, so several threads may call at once.
class KxGeometryIFromVolumeRectilinear : public KxGeometryIFromIjk {
 public:
  KxGeometryIFromVolumeRectilinear(const KiGeometryRectilinear& geometry, std::size_t ni,
                                   std::size_t nj, std::size_t nk);
  ~KxGeometryIFromVolumeRectilinear() override = default;

  using KxGeometryIFromIjk::getCoord;
  KbVec3<double> getCoord(std::size_t i, std::size_t j, std::size_t k) const override;

 private:
  const KiGeometryRectilinear* m_rectilinear;
};
