// Rectilinear volume geometry seen by (i, j, k).
#pragma once

#include <cstddef>

#include "structured/KxGeometryAdaptor.h"

// Node (i, j, k) is (getX(i), getY(j), getZ(k)) of the rectilinear geometry (borrowed), asked in
// the order z, y, x at every call.
class KxGeometryIjkFromVolumeRectilinear : public KxGeometryIjkAdaptor {
 public:
  explicit KxGeometryIjkFromVolumeRectilinear(const KiGeometryRectilinear& geometry)
      : KxGeometryIjkAdaptor(geometry), m_rectilinear(&geometry) {}
  KxGeometryIjkFromVolumeRectilinear(const KxGeometryIjkFromVolumeRectilinear&) = default;
  ~KxGeometryIjkFromVolumeRectilinear() override = default;

  KbVec3<double> getCoord(std::size_t i, std::size_t j, std::size_t k) const override {
    const double z = m_rectilinear->getZ(k);
    const double y = m_rectilinear->getY(j);
    const double x = m_rectilinear->getX(i);
    return KbVec3<double>(x, y, z);
  }

 private:
  const KiGeometryRectilinear* m_rectilinear;
};
