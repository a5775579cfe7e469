// Triquadratic hexahedron kernel: hierarchical Lagrange weights, and the facet triangles and
// sub-tetrahedra generated from seeds and the cube's mirrors.
#include "gridlux/KxHexahedron27CellExtract.h"

#include "cells/KxCellKernelTools.h"
#include "cells/KxQuadraticVolumeKernel.h"
#include "gridlux/KxHexahedronCellExtract.h"

namespace {

constexpr std::size_t kNumNodes = 27;
constexpr std::size_t kNumFacets = 6;

// Node maps of the mirrors u -> 1 - u, v -> 1 - v and w -> 1 - w.
constexpr std::size_t kMirrorU[27] = {1,  0,  3,  2,  5,  4,  7,  6,  8,  11, 10, 9,  12, 15,
                                      14, 13, 17, 16, 19, 18, 20, 23, 22, 21, 24, 25, 26};
// Each of the three maps is its own inverse, and a node on the mirror plane maps to itself: here
// 9, 11, 13 and 15, at v = 0.5, stay in place while 0 swaps with 3.
constexpr std::size_t kMirrorV[27] = {3,  2,  1,  0,  7,  6,  5,  4,  10, 9,  8,  11, 14, 13,
                                      12, 15, 19, 18, 17, 16, 20, 21, 22, 23, 25, 24, 26};
constexpr std::size_t kMirrorW[27] = {4,  5,  6,  7,  0,  1,  2,  3,  12, 13, 14, 15, 8, 9,
                                      10, 11, 16, 17, 18, 19, 22, 21, 20, 23, 24, 25, 26};

// Per facet: two seed triangles and the two mirrors that complete them.
struct FacetSeed {
  // The seeds cover one quarter of the facet, from its centre node to one corner.
  std::size_t triangles[2][3];
  // Pointers to whole 27-entry arrays keep the length in the type, so a map of another size does
  // not compile.
  const std::size_t (*first)[27];
  const std::size_t (*second)[27];
};
// The rows follow the facet order of s_facetNode: u = 0, u = 1, v = 0, v = 1, w = 0, w = 1. Each
// pair of mirrors leaves out the axis normal to the facet, as that one would move the triangles to
// the opposite side. The seeds are wound about the outward normal on the unit cube.
const FacetSeed kFacetSeeds[6] = {{{{23, 16, 4}, {23, 4, 15}}, &kMirrorW, &kMirrorV},
                                  {{{21, 5, 17}, {21, 13, 5}}, &kMirrorW, &kMirrorV},
                                  {{{24, 0, 8}, {24, 16, 0}}, &kMirrorU, &kMirrorW},
                                  {{{25, 10, 3}, {25, 3, 19}}, &kMirrorU, &kMirrorW},
                                  {{{20, 8, 0}, {20, 0, 11}}, &kMirrorU, &kMirrorV},
                                  {{{22, 4, 12}, {22, 15, 4}}, &kMirrorU, &kMirrorV}};

// The unit cube, with the trilinear map of the corners for a retry's start.
KxCellKernelTools::Reference reference() {
  return {KxCellKernelTools::Sum::kNone, KbVec3<double>(0.5, 0.5, 0.5), 8,
          &KxHexahedronCellExtract::getWeight, &KxHexahedronCellExtract::getDerivs};
}

// The Newton inversion of a point, with whether it settled.
KxCellKernelTools::Inversion invert(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                    const KbVec3<double>& point) {
  const KxCellKernelTools::Reference ref = reference();
  return KxCellKernelTools::newtonInversion(geometry, cell, point, kNumNodes,
                                            &KxHexahedron27CellExtract::getWeight,
                                            &KxHexahedron27CellExtract::getDerivs, &ref);
}

}  // namespace

// Corners come first, then mid-edges from 8, face centres from 20 and the cell centre at 26. The
// face centres run w = 0, u = 1, w = 1, u = 0, v = 0, v = 1, which is not the facet order of
// s_facetNode.
const double KxHexahedron27CellExtract::s_nodesIsoParametricCoords[27][3] = {
    {0, 0, 0},     {1, 0, 0},     {1, 1, 0},      {0, 1, 0},     {0, 0, 1},     {1, 0, 1},
    {1, 1, 1},     {0, 1, 1},     {0.5, 0, 0},    {1, 0.5, 0},   {0.5, 1, 0},   {0, 0.5, 0},
    {0.5, 0, 1},   {1, 0.5, 1},   {0.5, 1, 1},    {0, 0.5, 1},   {0, 0, 0.5},   {1, 0, 0.5},
    {1, 1, 0.5},   {0, 1, 0.5},   {0.5, 0.5, 0},  {1, 0.5, 0.5}, {0.5, 0.5, 1}, {0, 0.5, 0.5},
    {0.5, 0, 0.5}, {0.5, 1, 0.5}, {0.5, 0.5, 0.5}};

bool KxHexahedron27CellExtract::s_isInit = false;

// The facet numbering differs from the 20-node kernel, where facet 0 is w = 0; here it is u = 0.
// The corner loops turn about the inward normal on the unit cube, opposite to the sub-triangles.
const std::size_t KxHexahedron27CellExtract::s_facetNode[6][4] = {
    {0, 3, 7, 4}, {1, 5, 6, 2}, {0, 4, 5, 1}, {3, 2, 6, 7}, {0, 1, 2, 3}, {4, 7, 6, 5}};

// Both tables stay zero until initClass fills them, so the sub-triangle and sub-tetrahedron
// getters depend on that call.
std::size_t KxHexahedron27CellExtract::s_subFacetNode[6][24] = {};
std::size_t KxHexahedron27CellExtract::s_subTetrahedronNodeIds[192] = {};

// Node numbers in this table and in s_imat1 and s_imat2 count from 1, hence the - 1 wherever
// hierarchy uses them. A column gives the two end corners of an edge.
const int KxHexahedron27CellExtract::s_iperm[2][12] = {{1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4},
                                                       {2, 3, 4, 1, 6, 7, 8, 5, 5, 6, 7, 8}};
// Factor index per axis for each edge: 1 for the low side, 2 for the middle, 3 for the high side.
// Column 0 reads 2, 1, 1, which is node 8 at (0.5, 0, 0).
const int KxHexahedron27CellExtract::s_imat0[3][12] = {{2, 3, 2, 1, 2, 3, 2, 1, 1, 3, 3, 1},
                                                       {1, 2, 3, 2, 1, 2, 3, 2, 1, 1, 3, 3},
                                                       {1, 1, 1, 1, 3, 3, 3, 3, 2, 2, 2, 2}};
// Column f lists the four mid-edge nodes around face node 20 + f, and s_imat2 its four corners.
// Column 0 holds 9, 10, 11 and 12, that is nodes 8 to 11 on w = 0.
const int KxHexahedron27CellExtract::s_imat1[4][6] = {{9, 10, 13, 12, 9, 11},
                                                      {10, 19, 14, 17, 18, 20},
                                                      {11, 14, 15, 16, 13, 15},
                                                      {12, 18, 16, 20, 17, 19}};
const int KxHexahedron27CellExtract::s_imat2[4][6] = {
    {1, 2, 5, 4, 1, 3}, {2, 3, 6, 1, 2, 4}, {3, 7, 7, 5, 6, 8}, {4, 6, 8, 8, 5, 7}};
// Factor index per axis for each face, coded as in s_imat0: column 1 reads 3, 2, 2, which is node
// 21 at (1, 0.5, 0.5).
const int KxHexahedron27CellExtract::s_imat3[3][6] = {
    {2, 3, 2, 1, 2, 2}, {2, 2, 2, 2, 1, 3}, {1, 2, 3, 2, 2, 2}};

namespace {

// The 27 functions built hierarchically from one-dimensional factors f[1..3] per axis (the
// factors themselves for the weights, their derivatives along one axis for a derivative).
void hierarchy(const double (&fx)[4], const double (&fy)[4], const double (&fz)[4],
               double (&n)[27]) {
  using K = KxHexahedron27CellExtract;
  // The local class derives from the kernel and republishes its protected tables, which lets this
  // free function read them.
  struct Tables : K {
    using K::s_imat0;
    using K::s_imat1;
    using K::s_imat2;
    using K::s_imat3;
    using K::s_iperm;
  };
  const auto& iperm = Tables::s_iperm;
  // Corners: trilinear.
  for (std::size_t i = 0; i < 8; ++i) {
    // Corner coordinates are exactly 0 or 1, so the test against 0 picks factor 1 or 3 without
    // rounding concerns.
    const double* row = K::s_nodesIsoParametricCoords[i];
    n[i] = fx[row[0] == 0 ? 1 : 3] * fy[row[1] == 0 ? 1 : 3] * fz[row[2] == 0 ? 1 : 3];
  }
  // Edges.
  for (std::size_t e = 0; e < 12; ++e) {
    // The edge function is 1 at its own node, where the two end corners have a trilinear value of
    // 1/2 each; taking off half the edge brings both to 0 there. The entry is assigned here, so
    // later stages may adjust it.
    const double edge =
        fx[Tables::s_imat0[0][e]] * fy[Tables::s_imat0[1][e]] * fz[Tables::s_imat0[2][e]];
    n[8 + e] = edge;
    n[iperm[0][e] - 1] -= edge / 2.0;
    n[iperm[1][e] - 1] -= edge / 2.0;
  }
  // Faces.
  for (std::size_t f = 0; f < 6; ++f) {
    const double face =
        fx[Tables::s_imat3[0][f]] * fy[Tables::s_imat3[1][f]] * fz[Tables::s_imat3[2][f]];
    n[20 + f] = face;
    // At the face centre the stages above leave -1/4 on each corner and 1/2 on each mid-edge. The
    // corner loses 1/4 and regains 1/4 from each of its two edges on the face, the mid-edge loses
    // 1/2, and both end at 0.
    for (int k = 0; k < 4; ++k) n[Tables::s_imat2[k][f] - 1] -= face / 4.0;
    for (int k = 0; k < 4; ++k) {
      const int m = Tables::s_imat1[k][f] - 1;
      // m runs from 8 to 19, so m - 8 is the edge's column in iperm.
      n[m] -= face / 2.0;
      n[iperm[0][m - 8] - 1] += face / 4.0;
      n[iperm[1][m - 8] - 1] += face / 4.0;
    }
  }
  // Centre.
  const double centre = fx[2] * fy[2] * fz[2];
  n[26] = centre;
  // The net share of the centre function is -1/8 per corner, +1/4 per mid-edge and -1/2 per face.
  // With the centre's own 1 this adds up to 1 - 8/8 + 12/4 - 6/2 = 0, so the weights still sum to
  // 1.
  for (std::size_t i = 0; i < 8; ++i) n[i] -= centre / 8.0;
  for (std::size_t e = 0; e < 12; ++e) {
    n[8 + e] -= centre / 4.0;
    n[iperm[0][e] - 1] += centre / 8.0;
    n[iperm[1][e] - 1] += centre / 8.0;
  }
  for (std::size_t f = 0; f < 6; ++f) {
    n[20 + f] -= centre / 2.0;
    for (int k = 0; k < 4; ++k) n[Tables::s_imat2[k][f] - 1] += centre / 8.0;
    for (int k = 0; k < 4; ++k) {
      const int m = Tables::s_imat1[k][f] - 1;
      n[m] += centre / 4.0;
      n[iperm[0][m - 8] - 1] -= centre / 8.0;
      n[iperm[1][m - 8] - 1] -= centre / 8.0;
    }
  }
}

// Factors (1 - t)/2, 1 - t^2, (1 + t)/2 at entries 1 to 3, and their derivatives.
void factors(double t, double (&f)[4]) {
  // Entry 0 is a filler so that the indices 1 to 3 of the tables can be used directly.
  f[0] = 0.0;
  f[1] = (1.0 - t) / 2.0;
  f[2] = 1.0 - t * t;
  f[3] = (1.0 + t) / 2.0;
}
void factorDerivs(double t, double (&f)[4]) {
  f[0] = 0.0;
  f[1] = -0.5;
  f[2] = -2.0 * t;
  f[3] = 0.5;
}

}  // namespace

bool KxHexahedron27CellExtract::initClass() {
  if (s_isInit) return s_isInit;
  // Both tables are rebuilt from constant seeds, so running again after exitClass gives the same
  // contents. The flag is set only once they are complete.
  computeSubTetrahedronNodesIndex();
  computeSubTriangleNodesIndex();
  s_isInit = true;
  return true;
}

void KxHexahedron27CellExtract::exitClass() { s_isInit = false; }

void KxHexahedron27CellExtract::addSubWedge(std::size_t a, std::size_t b, std::size_t c,
                                            std::size_t d, std::size_t e, std::size_t f,
                                            std::size_t flag, std::vector<std::size_t>& records) {
  // Record layout that computeSubTetrahedronNodesIndex unpacks: the flag first, then triangle a,
  // b, c and its opposite d, e, f, with edges a-d, b-e and c-f.
  const std::size_t record[kx_quadratic_volume::kRecordSize] = {flag, a, b, c, d, e, f};
  records.insert(records.end(), record, record + kx_quadratic_volume::kRecordSize);
}

void KxHexahedron27CellExtract::decomposeWedge(std::size_t flag, std::size_t a, std::size_t b,
                                               std::size_t c, std::size_t d, std::size_t e,
                                               std::size_t f, std::vector<std::size_t>& tets) {
  // Both patterns cut the wedge into the same three tetrahedra, with diagonals a-e, c-e and a-f.
  // The second exchanges two nodes in each, so that a wedge of the opposite handedness also gives
  // positive volumes.
  const std::size_t pattern0[12] = {a, b, c, e, a, c, f, e, a, d, e, f};
  const std::size_t pattern1[12] = {a, c, b, e, a, f, c, e, a, e, d, f};
  const std::size_t* p = flag == 0 ? pattern0 : pattern1;
  tets.insert(tets.end(), p, p + 12);
}

void KxHexahedron27CellExtract::addTriangle(std::size_t a, std::size_t b, std::size_t c,
                                            std::vector<std::size_t>& triangles) {
  triangles.push_back(a);
  triangles.push_back(b);
  triangles.push_back(c);
}

void KxHexahedron27CellExtract::computeSubTetrahedronNodesIndex() {
  std::vector<std::size_t> records;
  // The two seed wedges fill the octant at corner 0, cut by the plane through nodes 26, 11, 0 and
  // 24. The second is the mirror image of the first in that plane, hence its flag of 1.
  addSubWedge(26, 11, 20, 24, 0, 8, 0, records);
  addSubWedge(26, 11, 23, 24, 0, 16, 1, records);
  kx_quadratic_volume::appendMirrored(records, kMirrorU);
  kx_quadratic_volume::appendMirrored(records, kMirrorV);
  kx_quadratic_volume::appendMirrored(records, kMirrorW);
  std::vector<std::size_t> tets;
  for (std::size_t r = 0; r < records.size(); r += kx_quadratic_volume::kRecordSize) {
    const std::size_t* rec = &records[r];
    decomposeWedge(rec[0], rec[1], rec[2], rec[3], rec[4], rec[5], rec[6], tets);
  }
  // The copy needs 192 ids: 2 seeds doubled by three mirrors are 16 wedges, each giving 3
  // tetrahedra of 4 ids.
  for (std::size_t i = 0; i < 192; ++i) s_subTetrahedronNodeIds[i] = tets[i];
}

void KxHexahedron27CellExtract::computeSubTriangleNodesIndex() {
  for (std::size_t f = 0; f < kNumFacets; ++f) {
    const FacetSeed& seed = kFacetSeeds[f];
    std::vector<std::size_t> triangles;
    for (const auto& t : seed.triangles) addTriangle(t[0], t[1], t[2], triangles);
    // The second mirror works on the list that the first has extended, so 2 seed triangles become
    // 4 and then 8, the 24 ids copied below.
    kx_quadratic_volume::appendTriangleImages(triangles, 0, *seed.first, true);
    kx_quadratic_volume::appendTriangleImages(triangles, 0, *seed.second, true);
    for (std::size_t i = 0; i < 24; ++i) s_subFacetNode[f][i] = triangles[i];
  }
}

KbVec3<double> KxHexahedron27CellExtract::getIsoParametricCoord(std::size_t nodeIndex) {
  return KxCellKernelTools::nodeIsoCoord(s_nodesIsoParametricCoords, nodeIndex);
}

KbVec3<double> KxHexahedron27CellExtract::getIsoParametricCoord(const KiGeometryI& geometry,
                                                                const KiVolumeCell* cell,
                                                                const KbVec3<double>& point) {
  return invert(geometry, cell, point).coord;
}

void KxHexahedron27CellExtract::getWeight(const KbVec3<double>& c, std::vector<double>& w) {
  double fx[4], fy[4], fz[4], n[27];
  factors(2.0 * c.x - 1.0, fx);
  factors(2.0 * c.y - 1.0, fy);
  factors(2.0 * c.z - 1.0, fz);
  hierarchy(fx, fy, fz, n);
  // The vector is replaced as a whole, so a caller may pass one of any size and gets exactly 27
  // entries back.
  w.clear();
  w.reserve(kNumNodes);
  w.insert(w.end(), n, n + kNumNodes);
}

void KxHexahedron27CellExtract::getWeight(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                          const KbVec3<double>& point,
                                          std::vector<double>& weights) {
  getWeight(getIsoParametricCoord(geometry, cell, point), weights);
}

void KxHexahedron27CellExtract::get27Derivs(double xi, double eta, double zeta, std::size_t stride,
                                            std::vector<double>& d) {
  KxCellKernelTools::requireStride(stride, kNumNodes);
  KxCellKernelTools::requireSize(d, 2 * stride + kNumNodes, "derivatives");
  double fx[4], fy[4], fz[4], gx[4], gy[4], gz[4], n[27];
  factors(xi, fx);
  factors(eta, fy);
  factors(zeta, fz);
  factorDerivs(xi, gx);
  factorDerivs(eta, gy);
  factorDerivs(zeta, gz);
  // hierarchy is linear in the factors of each axis, so putting the derivative factors on one axis
  // alone yields the partial derivative along it. It assigns all 27 entries, which lets n be
  // reused for the three passes.
  hierarchy(gx, fy, fz, n);
  for (std::size_t i = 0; i < kNumNodes; ++i) d[i] = n[i];
  hierarchy(fx, gy, fz, n);
  for (std::size_t i = 0; i < kNumNodes; ++i) d[stride + i] = n[i];
  hierarchy(fx, fy, gz, n);
  for (std::size_t i = 0; i < kNumNodes; ++i) d[2 * stride + i] = n[i];
}

void KxHexahedron27CellExtract::getDerivs(const KbVec3<double>& c, std::vector<double>& d) {
  KxCellKernelTools::requireSize(d, 3 * kNumNodes, "derivatives");
  get27Derivs(2.0 * c.x - 1.0, 2.0 * c.y - 1.0, 2.0 * c.z - 1.0, kNumNodes, d);
  // Chain rule from the centred coordinates to the unit cube, where xi = 2u - 1.
  for (std::size_t i = 0; i < 3 * kNumNodes; ++i) d[i] *= 2.0;
}

bool KxHexahedron27CellExtract::isPointInsideCell(const KiGeometryI& geometry,
                                                  const KiVolumeCell* cell,
                                                  const KbVec3<double>& point,
                                                  std::vector<double>& weights) {
  return kx_quadratic_volume::inside(invert(geometry, cell, point), reference(), kNumNodes,
                                     &KxHexahedron27CellExtract::getWeight, weights);
}

std::size_t KxHexahedron27CellExtract::getNodesIndexOfFacet(std::size_t facet,
                                                            std::vector<std::size_t>& nodes) {
  // Only the four corners are given; the mid-edge nodes and the face centre are not part of this
  // list.
  KxCellKernelTools::requireBelow(facet, kNumFacets, "facet index");
  return KxCellKernelTools::assignIds(nodes, s_facetNode[facet], 4, 4);
}

std::size_t KxHexahedron27CellExtract::getSubTriangleNodesIndex(std::size_t facet,
                                                                std::vector<std::size_t>& nodes) {
  KxCellKernelTools::requireBelow(facet, kNumFacets, "facet index");
  return KxCellKernelTools::assignIds(nodes, s_subFacetNode[facet], 24, 8);
}

std::size_t KxHexahedron27CellExtract::getSubTetrahedronNodesIndex(
    std::vector<std::size_t>& nodes) {
  return KxCellKernelTools::assignIds(nodes, s_subTetrahedronNodeIds, 192, 48);
}
