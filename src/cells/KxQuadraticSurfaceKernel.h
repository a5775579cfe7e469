// Shared body of the quadratic surface kernels: inversion with the normal of nodes 0 to 3 and the
// coordinate-band inside test.
#pragma once

#include <cstddef>
#include <vector>

#include "cells/KxCellKernelTools.h"

namespace kx_quadratic_surface {

/// Plane Newton inversion with n nodes and the normal (x2 - x0) x (x3 - x1), retried in the
/// reference cell.
inline KxCellKernelTools::Inversion invert(const KiGeometryI& geometry, const KiSurfaceCell* cell,
                                           const KbVec3<double>& point, std::size_t n,
                                           KxCellKernelTools::ShapeFn weights,
                                           KxCellKernelTools::ShapeFn derivs,
                                           const KxCellKernelTools::Reference& reference) {
  KxCellKernelTools::requireCell(cell, n);
  const KbVec3<double> x0 = KxCellKernelTools::nodeCoord(geometry, cell, 0);
  const KbVec3<double> x1 = KxCellKernelTools::nodeCoord(geometry, cell, 1);
  const KbVec3<double> x2 = KxCellKernelTools::nodeCoord(geometry, cell, 2);
  const KbVec3<double> x3 = KxCellKernelTools::nodeCoord(geometry, cell, 3);
  KbVec3<double> normal = (x2 - x0).cross(x3 - x1);
  normal.normalize();
  return KxCellKernelTools::newtonSurfaceInversion(geometry, cell, point, n, weights, derivs,
                                                   normal, &reference);
}

/// A settled inversion in the kernel's reference cell (u, then v, then its sum, in the band); the
/// weights written only when it is.
inline bool inside(const KxCellKernelTools::Inversion& inversion,
                   const KxCellKernelTools::Reference& reference, std::size_t n,
                   KxCellKernelTools::ShapeFn weightsFn, std::vector<double>& weights) {
  KxCellKernelTools::requireSize(weights, n, "weights");
  if (!KxCellKernelTools::settledIn(inversion, reference, 2)) return false;
  weightsFn(inversion.coord, weights);
  return true;
}

}  // namespace kx_quadratic_surface
