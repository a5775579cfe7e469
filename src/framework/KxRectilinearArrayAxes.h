// The axes of rectilinear volume and surface geometries as KxRectilinearArray.
#pragma once

#include <cstddef>

#include "framework/KxRectilinearArray.h"
#include "gridlux/KiGeometry.h"

// One axis of a geometry, read through its accessor Get; borrows the geometry for the lifetime of
// one search. n is the cell count plus one.
template <typename Geometry, double (Geometry::*Get)(std::size_t) const>
class KxRectilinearArrayAxis : public KxRectilinearArray {
 public:
  KxRectilinearArrayAxis(const Geometry& geometry, std::size_t n)
      : KxRectilinearArray(n), m_geometry(&geometry) {}
  double get(std::size_t i) const override { return (m_geometry->*Get)(i); }

 private:
  const Geometry* m_geometry;
};

using KxRectilinearArrayX =
    KxRectilinearArrayAxis<KiGeometryRectilinear, &KiGeometryRectilinear::getX>;
using KxRectilinearArrayY =
    KxRectilinearArrayAxis<KiGeometryRectilinear, &KiGeometryRectilinear::getY>;
using KxRectilinearArrayZ =
    KxRectilinearArrayAxis<KiGeometryRectilinear, &KiGeometryRectilinear::getZ>;
using KxSRectilinearArrayX =
    KxRectilinearArrayAxis<KiSurfaceGeometryRectilinear, &KiSurfaceGeometryRectilinear::getX>;
using KxSRectilinearArrayY =
    KxRectilinearArrayAxis<KiSurfaceGeometryRectilinear, &KiSurfaceGeometryRectilinear::getY>;
