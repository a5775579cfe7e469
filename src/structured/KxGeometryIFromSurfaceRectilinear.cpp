// Rectilinear plane geometry seen through one node id.
#include "structured/KxGeometryIFromSurfaceRectilinear.h"

#include "framework/KxPlaneAxes.h"

// Places node (i, j) on a plane by writing the two in-plane coordinates and the plane distance
// into the components picked by setAxes. The id split and its stride come from the base, whose
// update runs before the axes are chosen again.
KxGeometryIFromSurfaceRectilinear::KxGeometryIFromSurfaceRectilinear(
    const KiSurfaceGeometryRectilinear& geometry, std::size_t ni, std::size_t nj)
    : KxGeometryIFromIj(static_cast<const KiGeometry&>(geometry), ni, nj),
      m_rectilinear(&geometry) {
  setAxes();
}

void KxGeometryIFromSurfaceRectilinear::update(std::size_t ni, std::size_t nj) {
  KxGeometryIFromIj::update(ni, nj);
  setAxes();
}

void KxGeometryIFromSurfaceRectilinear::setAxes() {
  // The normal is read only here, while getCoord asks for getX, getY and getDistance on every
  // call, so a changed normal takes effect only after update or setAxes.
  const KxPlaneAxes axes = KxPlaneAxes::fromNormal(m_rectilinear->getNormal());
  m_xAxis = axes.xAxis;
  m_yAxis = axes.yAxis;
  m_distanceAxis = axes.distanceAxis;
}

KbVec3<double> KxGeometryIFromSurfaceRectilinear::getCoord(std::size_t i, std::size_t j) const {
  KbVec3<double> c(0, 0, 0);
  c[m_xAxis] = m_rectilinear->getX(i);
  c[m_yAxis] = m_rectilinear->getY(j);
  c[m_distanceAxis] = m_rectilinear->getDistance();
  return c;
}
