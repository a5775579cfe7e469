// Serendipity quadrangle kernel: middle-node weights first, corners corrected from them.
#include "gridlux/KxQuadrangle8CellExtract.h"

#include "cells/KxCellKernelTools.h"
#include "cells/KxQuadraticSurfaceKernel.h"
#include "gridlux/KxQuadrangleCellExtract.h"

namespace {

// Interpolates over a quadrangle with four corners and four mid-edge nodes, and finds the
// reference coordinate of a point in space. getWeight and getDerivs define the map from the unit
// square, and the shared quadratic surface code inverts it with them. Weights at a point and the
// inside test both start from that inversion. The class data used here are constant tables, so the
// calls need no set order.
constexpr std::size_t kNumNodes = 8;

// The unit square, with the bilinear map of the corners for a retry's start.
KxCellKernelTools::Reference reference() {
  // The first four nodes are the corners in the four-node kernel's own order, so that kernel's
  // functions apply to them unchanged.
  return {KxCellKernelTools::Sum::kNone, KbVec3<double>(0.5, 0.5, 0.0), 4,
          &KxQuadrangleCellExtract::getWeight, &KxQuadrangleCellExtract::getDerivs};
}

}  // namespace

// Corners go round the square, then come the middles of edges 0-1, 1-2, 2-3 and 3-0. Row n must
// stay the place where weight n is 1 and the others are 0.
const double KxQuadrangle8CellExtract::s_nodesIsoParametricCoords[8][3] = {
    {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0, 0}, {1, 0.5, 0}, {0.5, 1, 0}, {0, 0.5, 0}};

// Six triangles that cover the square once, all turning the same way as the corners: one at each
// corner, and two in the middle that share the cut from node 4 to node 6.
const std::size_t KxQuadrangle8CellExtract::s_subTriangleNodeIds[18] = {0, 4, 7, 7, 4, 6, 7, 6, 3,
                                                                        4, 1, 5, 4, 5, 6, 6, 5, 2};

KbVec3<double> KxQuadrangle8CellExtract::getIsoParametricCoord(std::size_t nodeIndex) {
  return KxCellKernelTools::nodeIsoCoord(s_nodesIsoParametricCoords, nodeIndex);
}

KbVec3<double> KxQuadrangle8CellExtract::getIsoParametricCoord(const KiGeometryI& geometry,
                                                               const KiSurfaceCell* cell,
                                                               const KbVec3<double>& point) {
  return kx_quadratic_surface::invert(geometry, cell, point, kNumNodes,
                                      &KxQuadrangle8CellExtract::getWeight,
                                      &KxQuadrangle8CellExtract::getDerivs, reference())
      .coord;
}

void KxQuadrangle8CellExtract::getWeight(const KbVec3<double>& c, std::vector<double>& w) {
  KxCellKernelTools::requireSize(w, kNumNodes, "weights");
  const double u = c.x, v = c.y;
  // A middle weight is a parabola along its own edge, 1 at the middle, times a linear fade to 0 at
  // the opposite edge.
  w[4] = 4.0 * u * (1.0 - u) * (1.0 - v);
  w[5] = 4.0 * u * v * (1.0 - v);
  w[6] = 4.0 * u * (1.0 - u) * v;
  w[7] = 4.0 * (1.0 - u) * v * (1.0 - v);
  // A corner's bilinear weight is still 1/2 at the middles of its two edges, so half of each of
  // those middle weights is taken off. At the centre the middles are 0.5 each and the corners 0.25
  // - 0.5 = -0.25: the sum is 1, but weights inside the cell can be negative.
  w[0] = (1.0 - u) * (1.0 - v) - (w[7] + w[4]) / 2.0;
  w[1] = u * (1.0 - v) - (w[4] + w[5]) / 2.0;
  w[2] = u * v - (w[6] + w[5]) / 2.0;
  w[3] = (1.0 - u) * v - (w[7] + w[6]) / 2.0;
}

void KxQuadrangle8CellExtract::getWeight(const KiGeometryI& geometry, const KiSurfaceCell* cell,
                                         const KbVec3<double>& point,
                                         std::vector<double>& weights) {
  getWeight(getIsoParametricCoord(geometry, cell, point), weights);
}

void KxQuadrangle8CellExtract::getDerivs(const KbVec3<double>& c, std::vector<double>& d) {
  // Eight derivatives by u come first, then eight by v. In both halves the middle nodes must be
  // filled before the corners, which read them.
  KxCellKernelTools::requireSize(d, 2 * kNumNodes, "derivatives");
  const double u = c.x, v = c.y;
  // by u
  d[4] = 4.0 * (1.0 - v) * (1.0 - 2.0 * u);
  d[5] = 4.0 * v * (1.0 - v);
  d[6] = 4.0 * v * (1.0 - 2.0 * u);
  d[7] = -4.0 * v * (1.0 - v);
  d[0] = -(1.0 - v) - (d[7] + d[4]) / 2.0;
  d[1] = (1.0 - v) - (d[4] + d[5]) / 2.0;
  d[2] = v - (d[6] + d[5]) / 2.0;
  d[3] = -v - (d[7] + d[6]) / 2.0;
  // by v
  double* e = d.data() + kNumNodes;
  e[4] = -4.0 * u * (1.0 - u);
  e[5] = 4.0 * u * (1.0 - 2.0 * v);
  e[6] = 4.0 * u * (1.0 - u);
  e[7] = 4.0 * (1.0 - u) * (1.0 - 2.0 * v);
  e[0] = -(1.0 - u) - (e[7] + e[4]) / 2.0;
  e[1] = -u - (e[4] + e[5]) / 2.0;
  e[2] = u - (e[6] + e[5]) / 2.0;
  e[3] = (1.0 - u) - (e[7] + e[6]) / 2.0;
}

bool KxQuadrangle8CellExtract::isPointInsideCell(const KiGeometryI& geometry,
                                                 const KiSurfaceCell* cell,
                                                 const KbVec3<double>& point,
                                                 std::vector<double>& weights) {
  // Uses the same arguments as getIsoParametricCoord; change both together, or the test and the
  // coordinate will disagree about a point.
  return kx_quadratic_surface::inside(
      kx_quadratic_surface::invert(geometry, cell, point, kNumNodes,
                                   &KxQuadrangle8CellExtract::getWeight,
                                   &KxQuadrangle8CellExtract::getDerivs, reference()),
      reference(), kNumNodes, &KxQuadrangle8CellExtract::getWeight, weights);
}

std::size_t KxQuadrangle8CellExtract::getSubTriangleNodesIndex(std::vector<std::size_t>& ids) {
  // The ids are positions within the cell, 0 to 7, not node indices of the geometry.
  return KxCellKernelTools::assignIds(ids, s_subTriangleNodeIds, 18, 6);
}
