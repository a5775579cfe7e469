// Regular surface geometry (a box flat along one axis) seen through one node id.
#pragma once

#include <cstddef>

#include "structured/KxGeometryIFromIj.h"

// Node (i, j) lies at origin + i stepI + j stepJ, with origin and steps computed from the box at
// construction and by update; getCoord does not call the application.
class KxGeometryIFromSurfaceRegular : public KxGeometryIFromIj {
 public:
  KxGeometryIFromSurfaceRegular(const KiGeometryRegular& geometry, std::size_t ni, std::size_t nj);
  ~KxGeometryIFromSurfaceRegular() override = default;

  void update(std::size_t ni, std::size_t nj) override;
  using KxGeometryIFromIj::getCoord;
  KbVec3<double> getCoord(std::size_t i, std::size_t j) const override;

  /// Origin and steps from the current box: the normal axis is the first one of smallest extent,
  /// I and J run along the other two in increasing order; a count of 0 gives a step of 0.
  void computePlaneSteps();

  const KbVec3<double>& getOrigin() const { return m_origin; }
  const KbVec3<double>& getStepI() const { return m_stepI; }
  const KbVec3<double>& getStepJ() const { return m_stepJ; }

 private:
  const KiGeometryRegular* m_regular;
  std::size_t m_numNodesJ;
  KbVec3<double> m_origin;
  KbVec3<double> m_stepI;
  KbVec3<double> m_stepJ;
};
