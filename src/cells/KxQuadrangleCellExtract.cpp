// Bilinear quadrangle kernel.
#include "gridlux/KxQuadrangleCellExtract.h"

#include "cells/KxCellKernelTools.h"

namespace {

// Interpolates bilinearly over four corners and inverts that map for a point in space. The
// inversion builds a normal from the corners and runs Newton with it; its result serves the
// coordinate, the point weights and the inside test, which also looks at whether it settled. The
// eight-node and nine-node kernels borrow getWeight and getDerivs to start a retry, so node order
// and derivative layout here bind them too.
constexpr std::size_t kNumNodes = 4;

// Sides only, no diagonals: for a unit square both the longest and the shortest length are 1.
constexpr int kEdges[4][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};

}  // namespace

const double KxQuadrangleCellExtract::s_nodesIsoParametricCoords[4][3] = {
    {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

bool KxQuadrangleCellExtract::s_isInit = false;

bool KxQuadrangleCellExtract::initClass() {
  // Nothing has to be built for this kernel, so a repeated call changes nothing.
  s_isInit = true;
  return true;
}

void KxQuadrangleCellExtract::exitClass() { s_isInit = false; }

KbVec3<double> KxQuadrangleCellExtract::getIsoParametricCoord(std::size_t nodeIndex) {
  return KxCellKernelTools::nodeIsoCoord(s_nodesIsoParametricCoords, nodeIndex);
}

namespace {

// The plane Newton inversion of a point, with whether it settled.
KxCellKernelTools::Inversion invert(const KiGeometryI& geometry, const KiSurfaceCell* cell,
                                    const KbVec3<double>& point) {
  const KbVec3<double> x0 = KxCellKernelTools::nodeCoord(geometry, cell, 0);
  const KbVec3<double> x1 = KxCellKernelTools::nodeCoord(geometry, cell, 1);
  const KbVec3<double> x2 = KxCellKernelTools::nodeCoord(geometry, cell, 2);
  const KbVec3<double> x3 = KxCellKernelTools::nodeCoord(geometry, cell, 3);
  // The cross product of the diagonals is perpendicular to a flat cell and gives a mean direction
  // for a warped one. For the unit square it is (1, 1, 0) x (-1, 1, 0) = (0, 0, 2), then scaled to
  // length 1. It also holds up when two neighbouring corners coincide, where the product of two
  // sides could be zero.
  KbVec3<double> normal = (x2 - x0).cross(x3 - x1);
  normal.normalize();
  return KxCellKernelTools::newtonSurfaceInversion(geometry, cell, point, kNumNodes,
                                                   &KxQuadrangleCellExtract::getWeight,
                                                   &KxQuadrangleCellExtract::getDerivs, normal);
}

}  // namespace

KbVec3<double> KxQuadrangleCellExtract::getIsoParametricCoord(const KiGeometryI& geometry,
                                                              const KiSurfaceCell* cell,
                                                              const KbVec3<double>& point) {
  // Drops the settled flag, so a caller who must know whether the coordinate can be used needs
  // isPointInsideCell.
  return invert(geometry, cell, point).coord;
}

void KxQuadrangleCellExtract::getWeight(const KbVec3<double>& c, std::vector<double>& weights) {
  KxCellKernelTools::requireSize(weights, kNumNodes, "weights");
  const double u = c.x, v = c.y;
  const double mu = 1.0 - u, mv = 1.0 - v;
  // At u = 0.25, v = 0.5 the weights are 0.375, 0.125, 0.125 and 0.375. They sum to 1 for any u
  // and v, and are negative only outside the square.
  weights[0] = mu * mv;
  weights[1] = u * mv;
  weights[2] = u * v;
  weights[3] = mu * v;
}

void KxQuadrangleCellExtract::getWeight(const KiGeometryI& geometry, const KiSurfaceCell* cell,
                                        const KbVec3<double>& point, std::vector<double>& weights) {
  getWeight(getIsoParametricCoord(geometry, cell, point), weights);
}

void KxQuadrangleCellExtract::getDerivs(const KbVec3<double>& c, std::vector<double>& d) {
  KxCellKernelTools::requireSize(d, 2 * kNumNodes, "derivatives");
  const double u = c.x, v = c.y;
  // Entries 0 to 3 are by u and 4 to 7 by v, in node order. Each group sums to 0 because the
  // weights sum to 1.
  d[0] = -(1.0 - v);
  d[1] = 1.0 - v;
  d[2] = v;
  d[3] = -v;
  d[4] = -(1.0 - u);
  d[5] = -u;
  d[6] = u;
  d[7] = 1.0 - u;
}

bool KxQuadrangleCellExtract::isPointInsideCell(const KiGeometryI& geometry,
                                                const KiSurfaceCell* cell,
                                                const KbVec3<double>& point,
                                                std::vector<double>& weights) {
  const KxCellKernelTools::Inversion inversion = invert(geometry, cell, point);
  // An iterate that has not settled could land in the square by chance, so the coordinate alone
  // does not decide. On false the weights keep what they held before.
  if (!KxCellKernelTools::settledInSquare(inversion)) return false;
  getWeight(inversion.coord, weights);
  return true;
}

double KxQuadrangleCellExtract::getLongestEdgeLength(const KiGeometryI& geometry,
                                                     const KiSurfaceCell* cell) {
  return KxCellKernelTools::longestEdgeLength(geometry, cell, kEdges);
}

double KxQuadrangleCellExtract::getShortestEdgeLength(const KiGeometryI& geometry,
                                                      const KiSurfaceCell* cell) {
  return KxCellKernelTools::shortestEdgeLength(geometry, cell, kEdges);
}
