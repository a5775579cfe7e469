// Rectilinear plane geometry seen through one node id.
#pragma once

#include <cstddef>

#include "structured/KxGeometryIFromIj.h"

// Node (i, j) gets getX (i) and getY (j) on the two in-plane axes and getDistance () on the axis
// of the plane normal, the axes chosen at construction and by update (KxPlaneAxes).
class KxGeometryIFromSurfaceRectilinear : public KxGeometryIFromIj {
 public:
  /// nj is accepted for symmetry with update and not used.
  KxGeometryIFromSurfaceRectilinear(const KiSurfaceGeometryRectilinear& geometry, std::size_t ni,
                                    std::size_t nj);
  ~KxGeometryIFromSurfaceRectilinear() override = default;

  void update(std::size_t ni, std::size_t nj) override;
  using KxGeometryIFromIj::getCoord;
  KbVec3<double> getCoord(std::size_t i, std::size_t j) const override;

  /// Chooses the axes from the current normal.
  void setAxes();

  std::size_t getXAxis() const { return m_xAxis; }
  std::size_t getYAxis() const { return m_yAxis; }
  std::size_t getDistanceAxis() const { return m_distanceAxis; }

 private:
  const KiSurfaceGeometryRectilinear* m_rectilinear;
  std::size_t m_xAxis = 0, m_yAxis = 1, m_distanceAxis = 2;
};
