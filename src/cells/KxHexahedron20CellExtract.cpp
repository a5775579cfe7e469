// Serendipity hexahedron kernel with 20 nodes, and its facet and sub-tetrahedron tables.
#include "gridlux/KxHexahedron20CellExtract.h"

#include "cells/KxCellKernelTools.h"
#include "cells/KxQuadraticVolumeKernel.h"
#include "gridlux/KxHexahedronCellExtract.h"

namespace {

constexpr std::size_t kNumNodes = 20;
constexpr std::size_t kNumFacets = 6;

// Centred coordinate (-1, 0 or 1) of node i along an axis.
inline double centred(std::size_t i, int axis) {
  // The table holds only 0, 0.5 and 1, which are exact in binary, so a mid-edge node yields
  // exactly 0.0 on its edge's axis and the == 0.0 tests in getWeight and get20Derivs can rely on
  // it.
  return 2.0 * KxHexahedron20CellExtract::s_nodesIsoParametricCoords[i][axis] - 1.0;
}

// The unit cube, with the trilinear map of the corners for a retry's start.
KxCellKernelTools::Reference reference() {
  // The count of 8 works because nodes 0 to 7 here are the corners in the same order as in the
  // trilinear kernel.
  return {KxCellKernelTools::Sum::kNone, KbVec3<double>(0.5, 0.5, 0.5), 8,
          &KxHexahedronCellExtract::getWeight, &KxHexahedronCellExtract::getDerivs};
}

// The Newton inversion of a point, with whether it settled.
KxCellKernelTools::Inversion invert(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                    const KbVec3<double>& point) {
  const KxCellKernelTools::Reference ref = reference();
  return KxCellKernelTools::newtonInversion(geometry, cell, point, kNumNodes,
                                            &KxHexahedron20CellExtract::getWeight,
                                            &KxHexahedron20CellExtract::getDerivs, &ref);
}

}  // namespace

// The order carries meaning: 0 to 7 are the corners, 8 to 11 the mid-edges on w = 0, 12 to 15
// those on w = 1, and 16 to 19 those of the edges along w. getWeight tells corners from mid-edges
// by i < 8 alone.
const double KxHexahedron20CellExtract::s_nodesIsoParametricCoords[20][3] = {
    {0, 0, 0},   {1, 0, 0},   {1, 1, 0},   {0, 1, 0},   {0, 0, 1},   {1, 0, 1},   {1, 1, 1},
    {0, 1, 1},   {0.5, 0, 0}, {1, 0.5, 0}, {0.5, 1, 0}, {0, 0.5, 0}, {0.5, 0, 1}, {1, 0.5, 1},
    {0.5, 1, 1}, {0, 0.5, 1}, {0, 0, 0.5}, {1, 0, 0.5}, {1, 1, 0.5}, {0, 1, 0.5}};

bool KxHexahedron20CellExtract::s_isInit = false;

// Corner ids per facet, in the order w = 0, w = 1, u = 0, u = 1, v = 0, v = 1. On the unit cube
// each loop turns about the inward normal: 0, 1, 2 on w = 0 gives +w.
const std::size_t KxHexahedron20CellExtract::s_facetNode[6][4] = {
    {0, 1, 2, 3}, {4, 7, 6, 5}, {0, 3, 7, 4}, {1, 5, 6, 2}, {0, 4, 5, 1}, {3, 2, 6, 7}};

// In each row four triangles cut off the corners and the last two split the remaining diamond of
// mid-edge nodes, along 11-9 in facet 0. The winding gives the outward normal on the unit cube,
// opposite to s_facetNode. The diagonals must stay those of the sub-tetrahedra, or the surface and
// volume splits no longer match.
const std::size_t KxHexahedron20CellExtract::s_subFacetNode[6][18] = {
    {0, 11, 8, 1, 8, 9, 2, 9, 10, 3, 10, 11, 8, 11, 9, 11, 10, 9},
    {4, 12, 15, 5, 13, 12, 6, 14, 13, 7, 15, 14, 12, 13, 15, 13, 14, 15},
    {0, 16, 11, 3, 11, 19, 7, 19, 15, 4, 15, 16, 16, 15, 19, 16, 19, 11},
    {1, 9, 17, 2, 18, 9, 6, 13, 18, 5, 17, 13, 13, 17, 18, 17, 9, 18},
    {0, 8, 16, 1, 17, 8, 5, 12, 17, 4, 16, 12, 12, 16, 17, 16, 8, 17},
    {2, 10, 18, 6, 18, 14, 7, 14, 19, 3, 19, 10, 10, 19, 18, 14, 18, 19}};

// The lower half; the upper half is written by initClass.
std::size_t KxHexahedron20CellExtract::s_subTetrahedronNodeIds[88] = {
    0, 8,  11, 16, 1,  17, 9,  8, 2,  9, 18, 10, 3,  10, 19, 11, 19, 18, 11, 10, 11, 18,
    9, 10, 16, 11, 17, 8,  11, 9, 17, 8, 11, 18, 19, 16, 11, 18, 17, 9,  11, 18, 16, 17};

// Node map of the mirror w -> 1 - w. Nodes 16 to 19 map to themselves because they lie on w = 0.5,
// so both halves share the same middle square.
const std::size_t KxHexahedron20CellExtract::s_symetricByFace_16_17_18_19[20] = {
    4, 5, 6, 7, 0, 1, 2, 3, 12, 13, 14, 15, 8, 9, 10, 11, 16, 17, 18, 19};

bool KxHexahedron20CellExtract::initClass() {
  if (s_isInit) return s_isInit;
  constexpr std::size_t kHalf = 11 * 4;
  // The lower half is only read, so a call after exitClass rebuilds the same table. For example 0,
  // 8, 11, 16 maps to 4, 12, 15, 16.
  for (std::size_t i = 0; i < kHalf; ++i)
    s_subTetrahedronNodeIds[kHalf + i] = s_symetricByFace_16_17_18_19[s_subTetrahedronNodeIds[i]];
  // A mirror reverses orientation; exchanging two nodes restores it.
  for (std::size_t t = 11; t < 22; ++t) {
    // Tetrahedron 11 goes from 4, 12, 15, 16 to 12, 4, 15, 16, which has a positive volume like
    // its source.
    const std::size_t first = s_subTetrahedronNodeIds[4 * t];
    s_subTetrahedronNodeIds[4 * t] = s_subTetrahedronNodeIds[4 * t + 1];
    s_subTetrahedronNodeIds[4 * t + 1] = first;
  }
  s_isInit = true;
  return true;
}

void KxHexahedron20CellExtract::exitClass() { s_isInit = false; }

KbVec3<double> KxHexahedron20CellExtract::getIsoParametricCoord(std::size_t nodeIndex) {
  return KxCellKernelTools::nodeIsoCoord(s_nodesIsoParametricCoords, nodeIndex);
}

KbVec3<double> KxHexahedron20CellExtract::getIsoParametricCoord(const KiGeometryI& geometry,
                                                                const KiVolumeCell* cell,
                                                                const KbVec3<double>& point) {
  // Whether the iteration settled is dropped here, so the coordinate alone does not tell if it can
  // be relied on; isPointInsideCell passes on the whole inversion instead.
  return invert(geometry, cell, point).coord;
}

void KxHexahedron20CellExtract::getWeight(const KbVec3<double>& c, std::vector<double>& w) {
  KxCellKernelTools::requireSize(w, kNumNodes, "weights");
  const double xi = 2.0 * c.x - 1.0, eta = 2.0 * c.y - 1.0, zeta = 2.0 * c.z - 1.0;
  for (std::size_t i = 0; i < kNumNodes; ++i) {
    const double a = centred(i, 0), b = centred(i, 1), g = centred(i, 2);
    // Corners have to be taken out first: none of their centred coordinates is 0, so they would
    // otherwise end in the last branch, which is for nodes 16 to 19.
    if (i < 8) {
      // At the cell centre each corner gives -2/8 = -0.25 and each mid-edge 1/4, and 8 * -0.25 +
      // 12 * 0.25 = 1. Corner weights can therefore be negative inside the cell.
      w[i] = (1.0 + a * xi) * (1.0 + b * eta) * (1.0 + g * zeta) *
             (a * xi + b * eta + g * zeta - 2.0) / 8.0;
    } else if (a == 0.0) {
      w[i] = (1.0 - xi * xi) * (1.0 + b * eta) * (1.0 + g * zeta) / 4.0;
    } else if (b == 0.0) {
      w[i] = (1.0 - eta * eta) * (1.0 + a * xi) * (1.0 + g * zeta) / 4.0;
    } else {
      w[i] = (1.0 - zeta * zeta) * (1.0 + a * xi) * (1.0 + b * eta) / 4.0;
    }
  }
}

void KxHexahedron20CellExtract::getWeight(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                          const KbVec3<double>& point,
                                          std::vector<double>& weights) {
  getWeight(getIsoParametricCoord(geometry, cell, point), weights);
}

void KxHexahedron20CellExtract::get20Derivs(double xi, double eta, double zeta, std::size_t stride,
                                            std::vector<double>& d) {
  KxCellKernelTools::requireStride(stride, kNumNodes);
  // Each block of 20 values starts a stride after the previous one. A stride above 20 leaves gaps
  // that are not written, which the 21-node kernel uses for its centre node.
  KxCellKernelTools::requireSize(d, 2 * stride + kNumNodes, "derivatives");
  double* dXi = d.data();
  double* dEta = dXi + stride;
  double* dZeta = dEta + stride;
  for (std::size_t i = 0; i < kNumNodes; ++i) {
    const double a = centred(i, 0), b = centred(i, 1), g = centred(i, 2);
    if (i < 8) {
      const double fa = 1.0 + a * xi, fb = 1.0 + b * eta, fg = 1.0 + g * zeta;
      // Product rule on the corner weight with a * a = 1: the factor (sum - 2) plus (1 + a * xi)
      // gives 2 * a * xi + b * eta + g * zeta - 1.
      dXi[i] = a * fb * fg * (2.0 * a * xi + b * eta + g * zeta - 1.0) / 8.0;
      dEta[i] = b * fa * fg * (a * xi + 2.0 * b * eta + g * zeta - 1.0) / 8.0;
      dZeta[i] = g * fa * fb * (a * xi + b * eta + 2.0 * g * zeta - 1.0) / 8.0;
    } else if (a == 0.0) {
      dXi[i] = -xi * (1.0 + b * eta) * (1.0 + g * zeta) / 2.0;
      dEta[i] = b * (1.0 - xi * xi) * (1.0 + g * zeta) / 4.0;
      dZeta[i] = g * (1.0 - xi * xi) * (1.0 + b * eta) / 4.0;
    } else if (b == 0.0) {
      dXi[i] = a * (1.0 - eta * eta) * (1.0 + g * zeta) / 4.0;
      dEta[i] = -eta * (1.0 + a * xi) * (1.0 + g * zeta) / 2.0;
      dZeta[i] = g * (1.0 - eta * eta) * (1.0 + a * xi) / 4.0;
    } else {
      dXi[i] = a * (1.0 - zeta * zeta) * (1.0 + b * eta) / 4.0;
      dEta[i] = b * (1.0 - zeta * zeta) * (1.0 + a * xi) / 4.0;
      dZeta[i] = -zeta * (1.0 + a * xi) * (1.0 + b * eta) / 2.0;
    }
  }
}

void KxHexahedron20CellExtract::getDerivs(const KbVec3<double>& c, std::vector<double>& d) {
  KxCellKernelTools::requireSize(d, 3 * kNumNodes, "derivatives");
  get20Derivs(2.0 * c.x - 1.0, 2.0 * c.y - 1.0, 2.0 * c.z - 1.0, kNumNodes, d);
  // The derivatives so far are by xi = 2u - 1 and its like, so the chain rule to the unit-cube
  // coordinates adds a factor of 2.
  for (std::size_t i = 0; i < 3 * kNumNodes; ++i) d[i] *= 2.0;
}

bool KxHexahedron20CellExtract::isPointInsideCell(const KiGeometryI& geometry,
                                                  const KiVolumeCell* cell,
                                                  const KbVec3<double>& point,
                                                  std::vector<double>& weights) {
  return kx_quadratic_volume::inside(invert(geometry, cell, point), reference(), kNumNodes,
                                     &KxHexahedron20CellExtract::getWeight, weights);
}

std::size_t KxHexahedron20CellExtract::getNodesIndexOfFacet(std::size_t facet,
                                                            std::vector<std::size_t>& nodes) {
  // The check comes before the table is indexed, which has six rows only. The ids are the corners;
  // mid-edge nodes are left out.
  KxCellKernelTools::requireBelow(facet, kNumFacets, "facet index");
  return KxCellKernelTools::assignIds(nodes, s_facetNode[facet], 4, 4);
}

std::size_t KxHexahedron20CellExtract::getSubTriangleNodesIndex(std::size_t facet,
                                                                std::vector<std::size_t>& nodes) {
  KxCellKernelTools::requireBelow(facet, kNumFacets, "facet index");
  return KxCellKernelTools::assignIds(nodes, s_subFacetNode[facet], 18, 6);
}

std::size_t KxHexahedron20CellExtract::getSubTetrahedronNodesIndex(
    std::vector<std::size_t>& nodes) {
  // Needs initClass to have run: before that, ids 44 to 87 are all zero and the upper 11
  // tetrahedra are degenerate.
  return KxCellKernelTools::assignIds(nodes, s_subTetrahedronNodeIds, 88, 22);
}
