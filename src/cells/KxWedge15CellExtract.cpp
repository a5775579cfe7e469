// Serendipity wedge kernel with 15 nodes: linear corners corrected by the halves of the edge
// functions.
#include "gridlux/KxWedge15CellExtract.h"

#include "cells/KxCellKernelTools.h"
#include "cells/KxQuadraticVolumeKernel.h"
#include "gridlux/KxWedgeCellExtract.h"

namespace {

// Evaluates the shape functions of a wedge with six corners and nine mid-edge nodes, and inverts
// its map by Newton iteration. getWeight builds the corners from linear products corrected by the
// edge functions, while getDerivs differentiates the expanded form of the same functions. Both
// take the ends of an edge from s_iperm, so a change to the node order must reach both. The point
// queries all go through invert.
constexpr std::size_t kNumNodes = 15;

// The unit wedge, with the map of the corners by the linear wedge for a retry's start.
KxCellKernelTools::Reference reference() {
  // Only u + v is bounded together, as w runs freely along the axis; the start is the middle of
  // the wedge.
  return {KxCellKernelTools::Sum::kUV, KbVec3<double>(1.0 / 3.0, 1.0 / 3.0, 0.5), 6,
          &KxWedgeCellExtract::getWeight, &KxWedgeCellExtract::getDerivs};
}

// The Newton inversion of a point, with whether it settled.
KxCellKernelTools::Inversion invert(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                    const KbVec3<double>& point) {
  const KxCellKernelTools::Reference ref = reference();
  return KxCellKernelTools::newtonInversion(geometry, cell, point, kNumNodes,
                                            &KxWedge15CellExtract::getWeight,
                                            &KxWedge15CellExtract::getDerivs, &ref);
}

}  // namespace

bool KxWedge15CellExtract::s_isInit = false;

// The two end corners of edge e, whose node is 6 + e: three bottom edges, three top edges, then
// the three along w.
const std::size_t KxWedge15CellExtract::s_iperm[2][9] = {{0, 1, 2, 3, 4, 5, 0, 1, 2},
                                                         {1, 2, 0, 4, 5, 3, 3, 4, 5}};
// Each column picks the three factors of one edge function. Column 0 is 1, 2, 2: 4 u times l0
// times below, the edge between corners 0 and 1.
const std::size_t KxWedge15CellExtract::s_imat0[3][9] = {
    {1, 1, 2, 1, 1, 2, 3, 1, 2}, {2, 1, 2, 2, 1, 2, 3, 3, 3}, {2, 2, 2, 3, 3, 3, 3, 3, 3}};

bool KxWedge15CellExtract::initClass() {
  if (s_isInit) return s_isInit;
  s_isInit = true;
  return true;
}

void KxWedge15CellExtract::exitClass() { s_isInit = false; }

KbVec3<double> KxWedge15CellExtract::getIsoParametricCoord(const KiGeometryI& geometry,
                                                           const KiVolumeCell* cell,
                                                           const KbVec3<double>& point) {
  return invert(geometry, cell, point).coord;
}

void KxWedge15CellExtract::getWeight(const KbVec3<double>& c, std::vector<double>& w) {
  KxCellKernelTools::requireSize(w, kNumNodes, "weights");
  // The formulas use zeta from -1 to 1, while the reference cell has w from 0 to 1.
  const double u = c.x, v = c.y, zeta = 2.0 * c.z - 1.0;
  const double l0 = 1.0 - u - v;
  const double lambda[3] = {l0, u, v};
  const double below = (1.0 - zeta) / 2.0, above = (1.0 + zeta) / 2.0;
  // The corners must be filled first, since the edge loop subtracts from them.
  for (std::size_t k = 0; k < 3; ++k) {
    w[k] = lambda[k] * below;
    w[3 + k] = lambda[k] * above;
  }
  // Factor numbers 1, 2, 3 of each row of s_imat0 (entry 0 unused).
  const double first[4] = {0.0, 4.0 * u, 4.0 * v, 4.0 * l0};
  const double second[4] = {0.0, v, l0, below};
  const double third[4] = {0.0, 0.0, below, above};
  for (std::size_t e = 0; e < 9; ++e) {
    const double edge = first[s_imat0[0][e]] * second[s_imat0[1][e]] * third[s_imat0[2][e]];
    w[6 + e] = edge;
    // At the middle of an edge both its end corners still have linear weight 1/2 and the edge
    // function is 1, so taking half of it away brings them to 0. At u = 1/2, v = w = 0, w[0] and
    // w[1] drop from 0.5 to 0 and w[6] is 1. The sum stays 1.
    w[s_iperm[0][e]] -= edge / 2.0;
    w[s_iperm[1][e]] -= edge / 2.0;
  }
}

void KxWedge15CellExtract::getWeight(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                     const KbVec3<double>& point, std::vector<double>& weights) {
  getWeight(getIsoParametricCoord(geometry, cell, point), weights);
}

void KxWedge15CellExtract::getDerivs(const KbVec3<double>& c, std::vector<double>& d) {
  KxCellKernelTools::requireSize(d, 3 * kNumNodes, "derivatives");
  const double u = c.x, v = c.y, zeta = 2.0 * c.z - 1.0;
  const double lambda[3] = {1.0 - u - v, u, v};
  // Derivatives of lambda_k by u and by v.
  const double byU[3] = {-1.0, 1.0, 0.0};
  const double byV[3] = {-1.0, 0.0, 1.0};
  // Three consecutive blocks of 15 values, by u, by v and by w.
  double* du = d.data();
  double* dv = du + kNumNodes;
  double* dw = dv + kNumNodes;
  // Corners: s = -1 at the bottom, +1 at the top.
  for (std::size_t node = 0; node < 6; ++node) {
    const std::size_t k = node % 3;
    const double s = node < 3 ? -1.0 : 1.0;
    const double l = lambda[k];
    // The corner function with its edge corrections gathered is l (2 l - 1) (1 + s zeta) / 2 - l
    // (1 - zeta^2) / 2; this is its derivative by l, carried to u and v by the chain rule.
    const double byLambda = 0.5 * (4.0 * l - 1.0) * (1.0 + s * zeta) - 0.5 * (1.0 - zeta * zeta);
    du[node] = byLambda * byU[k];
    dv[node] = byLambda * byV[k];
    // The outer factor 2 is the derivative of zeta by w, here and in the two loops below.
    dw[node] = 2.0 * (0.5 * s * l * (2.0 * l - 1.0) + l * zeta);
  }
  // Triangle edges: 2 lambda_k lambda_l (1 + s zeta).
  for (std::size_t e = 0; e < 6; ++e) {
    // The remainder folds top corners onto the triangle's: edge 4 joins corners 4 and 5, so k = 1
    // and l = 2.
    const std::size_t k = s_iperm[0][e] % 3, l = s_iperm[1][e] % 3;
    const double s = e < 3 ? -1.0 : 1.0;
    const double byK = 2.0 * lambda[l] * (1.0 + s * zeta);
    const double byL = 2.0 * lambda[k] * (1.0 + s * zeta);
    du[6 + e] = byK * byU[k] + byL * byU[l];
    dv[6 + e] = byK * byV[k] + byL * byV[l];
    dw[6 + e] = 2.0 * (2.0 * s * lambda[k] * lambda[l]);
  }
  // Side edges: lambda_k (1 - zeta^2).
  for (std::size_t k = 0; k < 3; ++k) {
    // Vanishes at zeta = -1 and 1, so the side edges have no u or v slope on the two triangles.
    const double byK = 1.0 - zeta * zeta;
    du[12 + k] = byK * byU[k];
    dv[12 + k] = byK * byV[k];
    dw[12 + k] = 2.0 * (-2.0 * lambda[k] * zeta);
  }
}

bool KxWedge15CellExtract::isPointInsideCell(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                             const KbVec3<double>& point,
                                             std::vector<double>& weights) {
  // Corner weights are negative at the middle of the wedge, -2/9 each, so the test goes by
  // coordinates.
  return kx_quadratic_volume::inside(invert(geometry, cell, point), reference(), kNumNodes,
                                     &KxWedge15CellExtract::getWeight, weights);
}
