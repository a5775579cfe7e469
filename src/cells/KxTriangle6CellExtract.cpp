// Quadratic triangle kernel.
#include "gridlux/KxTriangle6CellExtract.h"

#include "cells/KxCellKernelTools.h"
#include "cells/KxQuadraticSurfaceKernel.h"
#include "gridlux/KxTriangleCellExtract.h"

namespace {

// Evaluates the six quadratic shape functions of a triangle with mid-edge nodes and inverts its
// map for a point in space. Both point queries go through kx_quadratic_surface::invert, which
// iterates with getWeight and getDerivs, so the two must agree in formulas and node order. The
// inside test then judges the resulting coordinate, and the sub-triangle table gives a linear
// split on the same nodes.
constexpr std::size_t kNumNodes = 6;

// Derivatives of the linear triangle's shape functions, by u then by v.
void cornerDerivs(const KbVec3<double>&, std::vector<double>& d) {
  KxCellKernelTools::requireSize(d, 6, "derivatives");
  // Three values by u, then three by v; they are constant because the corner map is affine.
  const double values[6] = {-1.0, 1.0, 0.0, -1.0, 0.0, 1.0};
  for (std::size_t i = 0; i < 6; ++i) d[i] = values[i];
}

// The unit triangle, with the affine map of the corners for a retry's start.
KxCellKernelTools::Reference reference() {
  // The third coordinate stays 0 for a surface cell, and the start is the centroid of the unit
  // triangle.
  return {KxCellKernelTools::Sum::kUV, KbVec3<double>(1.0 / 3.0, 1.0 / 3.0, 0.0), 3,
          &KxTriangleCellExtract::getWeight, &cornerDerivs};
}

}  // namespace

const double KxTriangle6CellExtract::s_nodesIsoParametricCoords[6][3] = {
    {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5, 0, 0}, {0.5, 0.5, 0}, {0, 0.5, 0}};

// Three corner triangles and the middle one 3, 4, 5, all counterclockwise in the (u, v) plane like
// the cell itself.
const std::size_t KxTriangle6CellExtract::s_subTriangleNodeIds[12] = {0, 3, 5, 3, 1, 4,
                                                                      3, 4, 5, 5, 4, 2};

KbVec3<double> KxTriangle6CellExtract::getIsoParametricCoord(std::size_t nodeIndex) {
  return KxCellKernelTools::nodeIsoCoord(s_nodesIsoParametricCoords, nodeIndex);
}

KbVec3<double> KxTriangle6CellExtract::getIsoParametricCoord(const KiGeometryI& geometry,
                                                             const KiSurfaceCell* cell,
                                                             const KbVec3<double>& point) {
  // The shared inversion takes its normal from nodes 0 to 3. Node 3 is the middle of edge 0-1
  // here, so with straight edges (x2 - x0) x (x3 - x1) is half of (x1 - x0) x (x2 - x0) and points
  // the same way.
  return kx_quadratic_surface::invert(geometry, cell, point, kNumNodes,
                                      &KxTriangle6CellExtract::getWeight,
                                      &KxTriangle6CellExtract::getDerivs, reference())
      .coord;
}

void KxTriangle6CellExtract::getWeight(const KbVec3<double>& c, std::vector<double>& w) {
  KxCellKernelTools::requireSize(w, kNumNodes, "weights");
  const double u = c.x, v = c.y;
  const double r = 1.0 - u - v;
  // Each function is 1 at its own node and 0 at the other five. At u = v = 1/3 the corners get
  // -1/9 each and the edges 4/9 each, which sums to 1.
  w[0] = r * (2.0 * r - 1.0);
  w[1] = u * (2.0 * u - 1.0);
  w[2] = v * (2.0 * v - 1.0);
  w[3] = 4.0 * u * r;
  w[4] = 4.0 * u * v;
  w[5] = 4.0 * v * r;
}

void KxTriangle6CellExtract::getWeight(const KiGeometryI& geometry, const KiSurfaceCell* cell,
                                       const KbVec3<double>& point, std::vector<double>& weights) {
  getWeight(getIsoParametricCoord(geometry, cell, point), weights);
}

void KxTriangle6CellExtract::getDerivs(const KbVec3<double>& c, std::vector<double>& d) {
  KxCellKernelTools::requireSize(d, 2 * kNumNodes, "derivatives");
  const double u = c.x, v = c.y;
  // d[0] to d[5] are the derivatives by u, d[6] to d[11] those by v. Since r = 1 - u - v falls by
  // 1 along both axes, node 0 has the same value 1 - 4 r = 4 u + 4 v - 3 in both blocks.
  d[0] = 4.0 * u + 4.0 * v - 3.0;
  d[1] = 4.0 * u - 1.0;
  d[2] = 0.0;
  d[3] = 4.0 - 8.0 * u - 4.0 * v;
  d[4] = 4.0 * v;
  d[5] = -4.0 * v;
  d[6] = 4.0 * u + 4.0 * v - 3.0;
  d[7] = 0.0;
  d[8] = 4.0 * v - 1.0;
  d[9] = -4.0 * u;
  d[10] = 4.0 * u;
  d[11] = 4.0 - 8.0 * v - 4.0 * u;
}

bool KxTriangle6CellExtract::isPointInsideCell(const KiGeometryI& geometry,
                                               const KiSurfaceCell* cell,
                                               const KbVec3<double>& point,
                                               std::vector<double>& weights) {
  // Negative corner weights occur inside the triangle, so the coordinate is tested and not the
  // weights.
  return kx_quadratic_surface::inside(
      kx_quadratic_surface::invert(geometry, cell, point, kNumNodes,
                                   &KxTriangle6CellExtract::getWeight,
                                   &KxTriangle6CellExtract::getDerivs, reference()),
      reference(), kNumNodes, &KxTriangle6CellExtract::getWeight, weights);
}

std::size_t KxTriangle6CellExtract::getSubTriangleNodesIndex(std::vector<std::size_t>& ids) {
  return KxCellKernelTools::assignIds(ids, s_subTriangleNodeIds, 12, 4);
}
