// Biquadratic quadrangle kernel, written in the centred coordinates s = 2u - 1, t = 2v - 1.
#include "gridlux/KxQuadrangle9CellExtract.h"

#include "cells/KxCellKernelTools.h"
#include "cells/KxQuadraticSurfaceKernel.h"
#include "gridlux/KxQuadrangleCellExtract.h"

namespace {

// Interpolates over a quadrangle with corners, mid-edge nodes and a centre node, and takes points
// in space back to the unit square. Callers pass u and v from 0 to 1, while the formulas work on s
// and t from -1 to 1, so the derivatives carry the factor between the two. getWeight and getDerivs
// feed the shared quadratic surface inversion, on which the point weights and the inside test
// rest.
constexpr std::size_t kNumNodes = 9;

// The unit square, with the bilinear map of the corners for a retry's start.
KxCellKernelTools::Reference reference() {
  return {KxCellKernelTools::Sum::kNone, KbVec3<double>(0.5, 0.5, 0.0), 4,
          &KxQuadrangleCellExtract::getWeight, &KxQuadrangleCellExtract::getDerivs};
}

}  // namespace

// Nodes 0 to 7 lie as in the eight-node quadrangle, and node 8 is the centre. The order is tied to
// the indices in getWeight and getDerivs.
const double KxQuadrangle9CellExtract::s_nodesIsoParametricCoords[9][3] = {
    {0, 0, 0},   {1, 0, 0},   {1, 1, 0},   {0, 1, 0},    {0.5, 0, 0},
    {1, 0.5, 0}, {0.5, 1, 0}, {0, 0.5, 0}, {0.5, 0.5, 0}};

// Eight triangles of equal area in the reference square, one at each corner and four around the
// centre node 8, all turning the same way as the corners.
const std::size_t KxQuadrangle9CellExtract::s_subTriangleNodeIds[24] = {
    0, 4, 7, 7, 4, 8, 7, 8, 6, 7, 6, 3, 4, 1, 5, 4, 5, 8, 8, 5, 6, 6, 5, 2};

KbVec3<double> KxQuadrangle9CellExtract::getIsoParametricCoord(std::size_t nodeIndex) {
  return KxCellKernelTools::nodeIsoCoord(s_nodesIsoParametricCoords, nodeIndex);
}

KbVec3<double> KxQuadrangle9CellExtract::getIsoParametricCoord(const KiGeometryI& geometry,
                                                               const KiSurfaceCell* cell,
                                                               const KbVec3<double>& point) {
  return kx_quadratic_surface::invert(geometry, cell, point, kNumNodes,
                                      &KxQuadrangle9CellExtract::getWeight,
                                      &KxQuadrangle9CellExtract::getDerivs, reference())
      .coord;
}

void KxQuadrangle9CellExtract::getWeight(const KbVec3<double>& c, std::vector<double>& w) {
  KxCellKernelTools::requireSize(w, kNumNodes, "weights");
  const double s = 2.0 * c.x - 1.0, t = 2.0 * c.y - 1.0;
  // Each weight is a quadratic in s times one in t, and each factor is 1 at its own node's
  // position among -1, 0 and 1 and 0 at the other two. For node 0, s = t = -1 gives 1 * 2 * 2 / 4
  // = 1, while s = 0 or t = 0 gives 0.
  w[0] = s * t * (1.0 - s) * (1.0 - t) / 4.0;
  w[1] = -s * t * (1.0 + s) * (1.0 - t) / 4.0;
  w[2] = s * t * (1.0 + s) * (1.0 + t) / 4.0;
  w[3] = -s * t * (1.0 - s) * (1.0 + t) / 4.0;
  w[4] = -t * (1.0 - t) * (1.0 - s * s) / 2.0;
  w[5] = s * (1.0 + s) * (1.0 - t * t) / 2.0;
  w[6] = t * (1.0 + t) * (1.0 - s * s) / 2.0;
  w[7] = -s * (1.0 - s) * (1.0 - t * t) / 2.0;
  // Vanishes on all four edges, so the shape of an edge depends on its own three nodes alone and
  // neighbours sharing them meet without a gap.
  w[8] = (1.0 - s * s) * (1.0 - t * t);
}

void KxQuadrangle9CellExtract::getWeight(const KiGeometryI& geometry, const KiSurfaceCell* cell,
                                         const KbVec3<double>& point,
                                         std::vector<double>& weights) {
  // There is no inside test here: a point beyond the cell is given weights as well.
  getWeight(getIsoParametricCoord(geometry, cell, point), weights);
}

void KxQuadrangle9CellExtract::getDerivs(const KbVec3<double>& c, std::vector<double>& d) {
  // Nine derivatives by u, then nine by v. Since s = 2u - 1, a derivative by u is twice the one by
  // s, and likewise for t and v; without the factor Newton's steps would have the wrong length.
  KxCellKernelTools::requireSize(d, 2 * kNumNodes, "derivatives");
  const double s = 2.0 * c.x - 1.0, t = 2.0 * c.y - 1.0;
  // by s, doubled into by u
  d[0] = 2.0 * ((1.0 - 2.0 * s) * t * (1.0 - t) / 4.0);
  d[1] = 2.0 * (-(1.0 + 2.0 * s) * t * (1.0 - t) / 4.0);
  d[2] = 2.0 * ((1.0 + 2.0 * s) * t * (1.0 + t) / 4.0);
  d[3] = 2.0 * (-(1.0 - 2.0 * s) * t * (1.0 + t) / 4.0);
  d[4] = 2.0 * (s * t * (1.0 - t));
  d[5] = 2.0 * ((1.0 + 2.0 * s) * (1.0 - t * t) / 2.0);
  d[6] = 2.0 * (-s * t * (1.0 + t));
  d[7] = 2.0 * (-(1.0 - 2.0 * s) * (1.0 - t * t) / 2.0);
  // At u = 0.75, v = 0.5, s is 0.5 and t is 0, which gives 2 * (-2 * 0.5 * 1) = -2: the centre
  // weight falls towards the edge u = 1.
  d[8] = 2.0 * (-2.0 * s * (1.0 - t * t));
  // by t, doubled into by v
  double* e = d.data() + kNumNodes;
  // Here e[n] is d[9 + n], so the node numbers match those of the first half.
  e[0] = 2.0 * (s * (1.0 - s) * (1.0 - 2.0 * t) / 4.0);
  e[1] = 2.0 * (-s * (1.0 + s) * (1.0 - 2.0 * t) / 4.0);
  e[2] = 2.0 * (s * (1.0 + s) * (1.0 + 2.0 * t) / 4.0);
  e[3] = 2.0 * (-s * (1.0 - s) * (1.0 + 2.0 * t) / 4.0);
  e[4] = 2.0 * (-(1.0 - s * s) * (1.0 - 2.0 * t) / 2.0);
  e[5] = 2.0 * (-s * t * (1.0 + s));
  e[6] = 2.0 * ((1.0 - s * s) * (1.0 + 2.0 * t) / 2.0);
  e[7] = 2.0 * (s * t * (1.0 - s));
  e[8] = 2.0 * (-2.0 * t * (1.0 - s * s));
}

bool KxQuadrangle9CellExtract::isPointInsideCell(const KiGeometryI& geometry,
                                                 const KiSurfaceCell* cell,
                                                 const KbVec3<double>& point,
                                                 std::vector<double>& weights) {
  // The weight function goes along because the weights wanted are those of all nine nodes, not the
  // bilinear ones of the reference.
  return kx_quadratic_surface::inside(
      kx_quadratic_surface::invert(geometry, cell, point, kNumNodes,
                                   &KxQuadrangle9CellExtract::getWeight,
                                   &KxQuadrangle9CellExtract::getDerivs, reference()),
      reference(), kNumNodes, &KxQuadrangle9CellExtract::getWeight, weights);
}

std::size_t KxQuadrangle9CellExtract::getSubTriangleNodesIndex(std::vector<std::size_t>& ids) {
  return KxCellKernelTools::assignIds(ids, s_subTriangleNodeIds, 24, 8);
}
