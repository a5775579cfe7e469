// Node coordinates of a regular grid: origin plus index times step on each axis.
#pragma once

#include <cstddef>

#include "gridlux/KbVec3.h"
#include "gridlux/KiGeometry.h"

// Origin and steps are computed by init from the box of a regular geometry; getCoord computes
// from them alone, so several threads may call it at once.
class KeGeometryIjkRegular {
 public:
  KeGeometryIjkRegular() = default;
  KeGeometryIjkRegular(const KeGeometryIjkRegular& other) = default;
  KeGeometryIjkRegular& operator=(const KeGeometryIjkRegular& other) = default;
  virtual ~KeGeometryIjkRegular() = default;

  /// Per axis: the origin is the lower of getMin and getMax (a reversed box counts from its
  /// getMax), the step |max - min| / cells; 0 cells give a step of 0.
  void init(const KiGeometryRegular& geometry, std::size_t ni, std::size_t nj, std::size_t nk);

  /// (i stepX + originX, j stepY + originY, k stepZ + originZ); indices beyond the grid
  /// extrapolate.
  virtual KbVec3<double> getCoord(std::size_t i, std::size_t j, std::size_t k) const;
  /// The same without the virtual call, for loops over many nodes.
  KbVec3<double> getGridCoord(std::size_t i, std::size_t j, std::size_t k) const {
    return KbVec3<double>(static_cast<double>(i) * m_stepX + m_originX,
                          static_cast<double>(j) * m_stepY + m_originY,
                          static_cast<double>(k) * m_stepZ + m_originZ);
  }

  /// coords[r] = getGridCoord(i + r, j, k) for r < count: one row, its y and z computed once.
  void getRowCoords(std::size_t i, std::size_t j, std::size_t k, std::size_t count,
                    KbVec3<double>* coords) const {
    const double y = static_cast<double>(j) * m_stepY + m_originY;
    const double z = static_cast<double>(k) * m_stepZ + m_originZ;
    for (std::size_t r = 0; r < count; ++r) {
      coords[r] = KbVec3<double>(static_cast<double>(i + r) * m_stepX + m_originX, y, z);
    }
  }

  std::size_t getNumNodesI() const { return m_numNodesI; }
  std::size_t getNumNodesJ() const { return m_numNodesJ; }
  std::size_t getNumNodesK() const { return m_numNodesK; }

 private:
  std::size_t m_numNodesI = 0, m_numNodesJ = 0, m_numNodesK = 0;
  double m_originX = 0, m_stepX = 0, m_originY = 0, m_stepY = 0, m_originZ = 0, m_stepZ = 0;
};
