// Quadratic wedge kernel with 18 nodes: quadratic triangle times quadratic height, and the facet
// triangles and sub-tetrahedra generated from seeds, the mirror in w and the rotation.
#include "gridlux/KxWedge18CellExtract.h"

#include <cstdint>

#include "cells/KxCellKernelTools.h"
#include "cells/KxQuadraticVolumeKernel.h"
#include "gridlux/KxWedgeCellExtract.h"

namespace {

// Evaluates a wedge cell whose 18 weights are products of six quadratic triangle functions in u, v
// and three quadratic height functions in w. A world point reaches them through a Newton inversion
// to (u, v, w), which also feeds the inside test and is given the linear six-node wedge as a
// coarser map. Separately, initClass builds static tables that cut the facets into triangles and
// the cell into 24 tetrahedra, from a few seeds and symmetry. The subdivision lookups just copy
// these tables, so initClass has to run before them; weights and derivatives do not read them.
constexpr std::size_t kNumNodes = 18;
constexpr std::size_t kNumFacets = 5;

// Node maps of the mirror w -> 1 - w and of the rotation taking corner 0 to 1, 1 to 2, 2 to 0.
constexpr std::size_t kMirrorW[18] = {3, 4, 5, 0, 1, 2, 9, 10, 11, 6, 7, 8, 12, 13, 14, 15, 16, 17};
// Both maps act on node ids and so must follow the numbering of s_nodesIsoParametricCoords:
// corners 0 to 5, mid-edges 6 to 14, quad face centers 15 to 17. Node 8, between corners 2 and 0,
// goes to node 6, between 0 and 1.
constexpr std::size_t kRotation[18] = {1,  2,  0, 4,  5,  3,  7,  8,  6,
                                       10, 11, 9, 13, 14, 12, 16, 17, 15};

// Nodes of triangle function t (T0..T5) times height function h (Z0 bottom, Z1 top, Z2 middle).
constexpr std::size_t kNode[3][6] = {
    {0, 1, 2, 6, 7, 8}, {3, 4, 5, 9, 10, 11}, {12, 13, 14, 15, 16, 17}};

// The unit wedge, with the map of the corners by the linear wedge for a retry's start.
KxCellKernelTools::Reference reference() {
  // The linear functions cover just the first 6 nodes, which fits because nodes 0 to 5 here are
  // the corners in the linear wedge's own order.
  return {KxCellKernelTools::Sum::kUV, KbVec3<double>(1.0 / 3.0, 1.0 / 3.0, 0.5), 6,
          &KxWedgeCellExtract::getWeight, &KxWedgeCellExtract::getDerivs};
}

// The Newton inversion of a point, with whether it settled.
KxCellKernelTools::Inversion invert(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                    const KbVec3<double>& point) {
  // Kept in a named local because the inversion takes its address.
  const KxCellKernelTools::Reference ref = reference();
  return KxCellKernelTools::newtonInversion(geometry, cell, point, kNumNodes,
                                            &KxWedge18CellExtract::getWeight,
                                            &KxWedge18CellExtract::getDerivs, &ref);
}

}  // namespace

const double KxWedge18CellExtract::s_nodesIsoParametricCoords[18][3] = {
    {0, 0, 0},   {1, 0, 0},     {0, 1, 0},   {0, 0, 1},     {1, 0, 1},       {0, 1, 1},
    {0.5, 0, 0}, {0.5, 0.5, 0}, {0, 0.5, 0}, {0.5, 0, 1},   {0.5, 0.5, 1},   {0, 0.5, 1},
    {0, 0, 0.5}, {1, 0, 0.5},   {0, 1, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0.5}, {0, 0.5, 0.5}};

bool KxWedge18CellExtract::s_isInit = false;

const std::size_t KxWedge18CellExtract::s_numLinearNodesPerFacet[5] = {3, 3, 4, 4, 4};
// Facet order is bottom, top, u = 0, u + v = 1, v = 0, and the rows of the sub-triangle table
// follow it. SIZE_MAX fills the fourth slot of a triangle and is not copied out, as the count
// there is 3.
const std::size_t KxWedge18CellExtract::s_linearNodesPerFacet[5][4] = {
    {0, 2, 1, SIZE_MAX}, {3, 4, 5, SIZE_MAX}, {0, 3, 5, 2}, {1, 2, 5, 4}, {0, 1, 4, 3}};
const std::size_t KxWedge18CellExtract::s_numSubTrianglePerFacet[5] = {4, 4, 8, 8, 8};
std::size_t KxWedge18CellExtract::s_subTrianglePerFacet[5][24] = {};
std::size_t KxWedge18CellExtract::s_subTetrahedronNodeIds[96] = {};

bool KxWedge18CellExtract::initClass() {
  // A repeated call keeps the tables as they are; the flag is raised last, after both are filled.
  if (s_isInit) return s_isInit;
  computeSubTetrahedronNodesIndex();
  computeSubTriangleNodesIndex();
  s_isInit = true;
  return true;
}

// Drops the flag but leaves the tables' contents, so the next initClass computes them again in
// place.
void KxWedge18CellExtract::exitClass() { s_isInit = false; }

void KxWedge18CellExtract::addSubWedge(std::size_t a, std::size_t b, std::size_t c, std::size_t d,
                                       std::size_t e, std::size_t f, std::size_t flag,
                                       std::vector<std::size_t>& records) {
  // The flag goes first and the six nodes after it, the order in which
  // computeSubTetrahedronNodesIndex unpacks a record.
  const std::size_t record[kx_quadratic_volume::kRecordSize] = {flag, a, b, c, d, e, f};
  records.insert(records.end(), record, record + kx_quadratic_volume::kRecordSize);
}

void KxWedge18CellExtract::decomposeWedge(std::size_t flag, std::size_t a, std::size_t b,
                                          std::size_t c, std::size_t d, std::size_t e,
                                          std::size_t f, std::vector<std::size_t>& tets) {
  // Both patterns hold the same three tetrahedra, abcf, debf and dbaf, but the second swaps two
  // nodes in each. That reverses their orientation, as a mirrored wedge requires.
  const std::size_t pattern0[12] = {a, b, c, f, d, e, b, f, d, b, a, f};
  const std::size_t pattern1[12] = {a, c, b, f, d, b, e, f, d, a, b, f};
  const std::size_t* p = flag == 0 ? pattern0 : pattern1;
  tets.insert(tets.end(), p, p + 12);
}

void KxWedge18CellExtract::addTriangle(std::size_t a, std::size_t b, std::size_t c,
                                       std::vector<std::size_t>& triangles) {
  triangles.push_back(a);
  triangles.push_back(b);
  triangles.push_back(c);
}

void KxWedge18CellExtract::computeSubTetrahedronNodesIndex() {
  std::vector<std::size_t> records;
  // The four seeds fill the lower half, w from 0 to 0.5: one wedge at corner 1, one at corner 2,
  // and two that share the block over nodes 0, 6, 7, 8, split along the plane through 0, 6, 16,
  // 17.
  addSubWedge(6, 1, 7, 15, 13, 16, 0, records);
  addSubWedge(16, 17, 14, 7, 8, 2, 0, records);
  addSubWedge(8, 17, 0, 7, 16, 6, 0, records);
  addSubWedge(6, 15, 16, 0, 12, 17, 0, records);
  kx_quadratic_volume::appendMirrored(records, kMirrorW);
  std::vector<std::size_t> tets;
  for (std::size_t r = 0; r < records.size(); r += kx_quadratic_volume::kRecordSize) {
    const std::size_t* rec = &records[r];
    decomposeWedge(rec[0], rec[1], rec[2], rec[3], rec[4], rec[5], rec[6], tets);
  }
  // Four seeds and their four mirror images, with three tetrahedra of four nodes each, give 8 * 3
  // * 4 = 96 ids.
  for (std::size_t i = 0; i < 96; ++i) s_subTetrahedronNodeIds[i] = tets[i];
}

void KxWedge18CellExtract::computeSubTriangleNodesIndex() {
  std::vector<std::size_t> bottom;
  // Wound so that the normals point down, out of the cell, like the facet's corner order 0, 2, 1.
  addTriangle(1, 6, 7, bottom);
  addTriangle(7, 8, 2, bottom);
  addTriangle(6, 0, 8, bottom);
  addTriangle(6, 8, 7, bottom);
  std::vector<std::size_t> top(bottom);
  // A mirror turns the winding over and a rotation keeps it, hence true here and false for the
  // rotations below.
  kx_quadratic_volume::appendTriangleImages(top, 0, kMirrorW, true);
  // The images were appended behind the 12 ids of the bottom; removing those leaves the top facet
  // alone.
  top.erase(top.begin(), top.begin() + 12);
  // Face u = 0: the lower half, then its mirror in w.
  std::vector<std::size_t> side;
  addTriangle(0, 12, 17, side);
  addTriangle(0, 17, 8, side);
  addTriangle(8, 17, 2, side);
  addTriangle(2, 17, 14, side);
  kx_quadratic_volume::appendTriangleImages(side, 0, kMirrorW, true);
  // Rotations: u = 0 becomes v = 0 (row 4), which becomes u + v = 1 (row 3).
  std::vector<std::size_t> front(side);
  kx_quadratic_volume::appendTriangleImages(front, 0, kRotation, false);
  front.erase(front.begin(), front.begin() + 24);
  std::vector<std::size_t> slanted(front);
  kx_quadratic_volume::appendTriangleImages(slanted, 0, kRotation, false);
  slanted.erase(slanted.begin(), slanted.begin() + 24);
  const std::vector<std::size_t>* rows[5] = {&bottom, &top, &side, &slanted, &front};
  for (std::size_t f = 0; f < kNumFacets; ++f) {
    // The triangular facets fill just 12 of the 24 slots. The rest stay 0, which is also a valid
    // node id, so readers must go by s_numSubTrianglePerFacet.
    for (std::size_t i = 0; i < 24; ++i) s_subTrianglePerFacet[f][i] = 0;
    for (std::size_t i = 0; i < rows[f]->size(); ++i) s_subTrianglePerFacet[f][i] = (*rows[f])[i];
  }
}

KbVec3<double> KxWedge18CellExtract::getIsoParametricCoord(std::size_t nodeIndex) {
  return KxCellKernelTools::nodeIsoCoord(s_nodesIsoParametricCoords, nodeIndex);
}

KbVec3<double> KxWedge18CellExtract::getIsoParametricCoord(const KiGeometryI& geometry,
                                                           const KiVolumeCell* cell,
                                                           const KbVec3<double>& point) {
  // Whether the inversion settled is dropped here; isPointInsideCell passes it on to its test.
  return invert(geometry, cell, point).coord;
}

void KxWedge18CellExtract::getWeight(const KbVec3<double>& c, std::vector<double>& w) {
  KxCellKernelTools::requireSize(w, kNumNodes, "weights");
  // The height functions are written for -1 to 1, so w = 0, 0.5, 1 become zeta = -1, 0, 1.
  const double u = c.x, v = c.y, zeta = 2.0 * c.z - 1.0;
  const double l0 = 1.0 - u - v;
  const double t[6] = {l0 * (2.0 * l0 - 1.0), u * (2.0 * u - 1.0), v * (2.0 * v - 1.0),
                       4.0 * u * l0,          4.0 * u * v,         4.0 * v * l0};
  const double z[3] = {zeta * (zeta - 1.0) / 2.0, zeta * (zeta + 1.0) / 2.0, 1.0 - zeta * zeta};
  // The order of z has to match the rows of kNode: bottom, top, middle. At the centroid z is {0,
  // 0, 1}, so nodes 12 to 14 get -1/9 each and 15 to 17 get 4/9 each, summing to 1. Weights can
  // thus be negative inside the cell and their signs are no inside test.
  for (std::size_t h = 0; h < 3; ++h)
    for (std::size_t i = 0; i < 6; ++i) w[kNode[h][i]] = t[i] * z[h];
}

void KxWedge18CellExtract::getWeight(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                     const KbVec3<double>& point, std::vector<double>& weights) {
  getWeight(getIsoParametricCoord(geometry, cell, point), weights);
}

// Writes three blocks, by u, by v and by zeta, that start stride apart. The last block needs just
// 18 entries, hence the required size of 2 * stride + 18. The third block is by zeta, not by w.
void KxWedge18CellExtract::get18Derivs(double u, double v, double zeta, std::size_t stride,
                                       std::vector<double>& d) {
  KxCellKernelTools::requireStride(stride, kNumNodes);
  KxCellKernelTools::requireSize(d, 2 * stride + kNumNodes, "derivatives");
  const double l0 = 1.0 - u - v;
  const double t[6] = {l0 * (2.0 * l0 - 1.0), u * (2.0 * u - 1.0), v * (2.0 * v - 1.0),
                       4.0 * u * l0,          4.0 * u * v,         4.0 * v * l0};
  const double tu[6] = {1.0 - 4.0 * l0, 4.0 * u - 1.0, 0.0, 4.0 * (l0 - u), 4.0 * v, -4.0 * v};
  const double tv[6] = {1.0 - 4.0 * l0, 0.0, 4.0 * v - 1.0, -4.0 * u, 4.0 * u, 4.0 * (l0 - v)};
  const double z[3] = {zeta * (zeta - 1.0) / 2.0, zeta * (zeta + 1.0) / 2.0, 1.0 - zeta * zeta};
  const double dz[3] = {zeta - 0.5, zeta + 0.5, -2.0 * zeta};
  for (std::size_t h = 0; h < 3; ++h)
    for (std::size_t i = 0; i < 6; ++i) {
      const std::size_t node = kNode[h][i];
      d[node] = tu[i] * z[h];
      d[stride + node] = tv[i] * z[h];
      d[2 * stride + node] = t[i] * dz[h];
    }
}

void KxWedge18CellExtract::getDerivs(const KbVec3<double>& c, std::vector<double>& d) {
  KxCellKernelTools::requireSize(d, 3 * kNumNodes, "derivatives");
  get18Derivs(c.x, c.y, 2.0 * c.z - 1.0, kNumNodes, d);
  // Chain rule: zeta = 2w - 1, so the derivative by w is twice that by zeta. For node 0 at the
  // origin, -1.5 becomes -3.
  for (std::size_t i = 2 * kNumNodes; i < 3 * kNumNodes; ++i) d[i] *= 2.0;
}

bool KxWedge18CellExtract::isPointInsideCell(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                             const KbVec3<double>& point,
                                             std::vector<double>& weights) {
  return kx_quadratic_volume::inside(invert(geometry, cell, point), reference(), kNumNodes,
                                     &KxWedge18CellExtract::getWeight, weights);
}

std::size_t KxWedge18CellExtract::getNodesIndexOfFacet(std::size_t facet,
                                                       std::vector<std::size_t>& nodes) {
  KxCellKernelTools::requireBelow(facet, kNumFacets, "facet index");
  const std::size_t n = s_numLinearNodesPerFacet[facet];
  return KxCellKernelTools::assignIds(nodes, s_linearNodesPerFacet[facet], n, n);
}

std::size_t KxWedge18CellExtract::getSubTriangleNodesIndex(std::size_t facet,
                                                           std::vector<std::size_t>& nodes) {
  KxCellKernelTools::requireBelow(facet, kNumFacets, "facet index");
  const std::size_t n = s_numSubTrianglePerFacet[facet];
  // Returns the number of triangles, while the vector gets three ids for each: 8 and 24 for a quad
  // facet.
  return KxCellKernelTools::assignIds(nodes, s_subTrianglePerFacet[facet], 3 * n, n);
}

std::size_t KxWedge18CellExtract::getSubTetrahedronNodesIndex(std::vector<std::size_t>& nodes) {
  return KxCellKernelTools::assignIds(nodes, s_subTetrahedronNodeIds, 96, 24);
}
