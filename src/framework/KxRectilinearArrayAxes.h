// The axes of rectilinear volume and surface geometries as KxRectilinearArray.
#pragma once

#include <cstddef>

#include "framework/KxRectilinearArray.h"
#include "gridlux/KiGeometry.h"

// Each borrows its geometry for the lifetime of one search; n is the cell count plus one.
class KxRectilinearArrayX : public KxRectilinearArray {
 public:
  KxRectilinearArrayX(const KiGeometryRectilinear& geometry, std::size_t n)
      : KxRectilinearArray(n), m_geometry(&geometry) {}
  double get(std::size_t i) const override { return m_geometry->getX(i); }

 private:
  const KiGeometryRectilinear* m_geometry;
};

class KxRectilinearArrayY : public KxRectilinearArray {
 public:
  KxRectilinearArrayY(const KiGeometryRectilinear& geometry, std::size_t n)
      : KxRectilinearArray(n), m_geometry(&geometry) {}
  double get(std::size_t i) const override { return m_geometry->getY(i); }

 private:
  const KiGeometryRectilinear* m_geometry;
};

class KxRectilinearArrayZ : public KxRectilinearArray {
 public:
  KxRectilinearArrayZ(const KiGeometryRectilinear& geometry, std::size_t n)
      : KxRectilinearArray(n), m_geometry(&geometry) {}
  double get(std::size_t i) const override { return m_geometry->getZ(i); }

 private:
  const KiGeometryRectilinear* m_geometry;
};

class KxSRectilinearArrayX : public KxRectilinearArray {
 public:
  KxSRectilinearArrayX(const KiSurfaceGeometryRectilinear& geometry, std::size_t n)
      : KxRectilinearArray(n), m_geometry(&geometry) {}
  double get(std::size_t i) const override { return m_geometry->getX(i); }

 private:
  const KiSurfaceGeometryRectilinear* m_geometry;
};

class KxSRectilinearArrayY : public KxRectilinearArray {
 public:
  KxSRectilinearArrayY(const KiSurfaceGeometryRectilinear& geometry, std::size_t n)
      : KxRectilinearArray(n), m_geometry(&geometry) {}
  double get(std::size_t i) const override { return m_geometry->getY(i); }

 private:
  const KiSurfaceGeometryRectilinear* m_geometry;
};
