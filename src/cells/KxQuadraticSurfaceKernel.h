// Shared body of the quadratic surface kernels: inversion with the normal of nodes 0 to 3 and the
// coordinate-band inside test.
#pragma once

#include <cstddef>
#include <vector>

#include "cells/KxCellKernelTools.h"

namespace kx_quadratic_surface {

/// Plane Newton inversion with n nodes and the normal (x2 - x0) x (x3 - x1).
inline KxCellKernelTools::Inversion invert(const KiGeometryI& geometry, const KiSurfaceCell* cell,
                                           const KbVec3<double>& point, std::size_t n,
                                           KxCellKernelTools::ShapeFn weights,
                                           KxCellKernelTools::ShapeFn derivs) {
  KxCellKernelTools::requireCell(cell, n);
  const KbVec3<double> x0 = KxCellKernelTools::nodeCoord(geometry, cell, 0);
  const KbVec3<double> x1 = KxCellKernelTools::nodeCoord(geometry, cell, 1);
  const KbVec3<double> x2 = KxCellKernelTools::nodeCoord(geometry, cell, 2);
  const KbVec3<double> x3 = KxCellKernelTools::nodeCoord(geometry, cell, 3);
  KbVec3<double> normal = (x2 - x0).cross(x3 - x1);
  normal.normalize();
  return KxCellKernelTools::newtonSurfaceInversion(geometry, cell, point, n, weights, derivs,
                                                   normal);
}

/// A settled inversion with u, then v, then (withSum) u + v in the inside band; the weights
/// written only when all pass.
inline bool inside(const KxCellKernelTools::Inversion& inversion, bool withSum, std::size_t n,
                   KxCellKernelTools::ShapeFn weightsFn, std::vector<double>& weights) {
  KxCellKernelTools::requireSize(weights, n, "weights");
  if (!KxCellKernelTools::settledInSquare(inversion)) return false;
  const KbVec3<double>& c = inversion.coord;
  if (withSum && !KxCellKernelTools::isInBand(c.x + c.y)) return false;
  weightsFn(c, weights);
  return true;
}

}  // namespace kx_quadratic_surface
