// Quadratic tetrahedron kernel with 10 nodes.
#include "gridlux/KxTetrahedron10CellExtract.h"

#include "cells/KxCellKernelTools.h"
#include "cells/KxQuadraticVolumeKernel.h"
#include "gridlux/KxTetrahedronCellExtract.h"

namespace {

// Maps points to reference coordinates and weights for a tetrahedron with a node on the middle of
// each edge, and splits it into linear pieces. The map is quadratic, so a point is inverted by
// Newton iteration over getWeight and getDerivs, which must therefore stay consistent with each
// other and with the node order of s_nodesIsoParametricCoords. getIsoParametricCoord keeps the
// coordinate of that inversion, while isPointInsideCell also uses whether it settled. The facet
// and sub-cell tables are constant and need no initClass.
constexpr std::size_t kNumNodes = 10;
constexpr std::size_t kNumFacets = 4;

// Derivatives of the linear tetrahedron's shape functions, by u, by v, then by w.
void cornerDerivs(const KbVec3<double>&, std::vector<double>& d) {
  KxCellKernelTools::requireSize(d, 12, "derivatives");
  // Four values per axis: the u block is -1, 1, 0, 0. The linear map has a constant gradient, so
  // the coordinate is not used.
  const double values[12] = {-1, 1, 0, 0, -1, 0, 1, 0, -1, 0, 0, 1};
  for (std::size_t i = 0; i < 12; ++i) d[i] = values[i];
}

// The unit tetrahedron, with the affine map of the corners for a retry's start.
KxCellKernelTools::Reference reference() {
  // The start point is the centroid, where all four corner weights of the linear map are 1/4.
  return {KxCellKernelTools::Sum::kUVW, KbVec3<double>(0.25, 0.25, 0.25), 4,
          &KxTetrahedronCellExtract::getWeight, &cornerDerivs};
}

// The Newton inversion of a point, with whether it settled.
KxCellKernelTools::Inversion invert(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                    const KbVec3<double>& point) {
  // Held in a local because the inversion takes its address, which must stay valid for the whole
  // call.
  const KxCellKernelTools::Reference ref = reference();
  return KxCellKernelTools::newtonInversion(geometry, cell, point, kNumNodes,
                                            &KxTetrahedron10CellExtract::getWeight,
                                            &KxTetrahedron10CellExtract::getDerivs, &ref);
}

}  // namespace

const double KxTetrahedron10CellExtract::s_nodesIsoParametricCoords[10][3] = {
    {0, 0, 0},     {1, 0, 0},   {0, 1, 0},   {0, 0, 1},     {0.5, 0, 0},
    {0.5, 0.5, 0}, {0, 0.5, 0}, {0, 0, 0.5}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};

bool KxTetrahedron10CellExtract::s_isInit = false;

// Corner nodes only. Seen in the reference cell, each facet winds so that its right-hand normal
// points into the cell: 0, 1, 2 gives +w.
const std::size_t KxTetrahedron10CellExtract::s_facetNode[4][3] = {
    {0, 2, 3}, {0, 3, 1}, {0, 1, 2}, {1, 3, 2}};

// Each row cuts its facet into three corner triangles and the middle one, all wound as the facet
// is. In row 0, edges 0-2, 2-3 and 3-0 have middles 6, 9 and 7, hence the middle triangle 6, 9, 7.
const std::size_t KxTetrahedron10CellExtract::s_subFacetNode[4][12] = {
    {0, 6, 7, 2, 9, 6, 3, 7, 9, 6, 9, 7},
    {0, 7, 4, 3, 8, 7, 1, 4, 8, 4, 7, 8},
    {0, 4, 6, 1, 5, 4, 2, 6, 5, 4, 5, 6},
    {1, 8, 5, 3, 9, 8, 2, 5, 9, 5, 8, 9}};

// Four corner tetrahedra, then the inner octahedron cut into four around its diagonal 6-8, which
// all four share. Each of the eight has positive orientation and volume 1/48 in the reference
// cell, together its full 1/6.
const std::size_t KxTetrahedron10CellExtract::s_subTetrahedronNodeIds[32] = {
    0, 4, 6, 7, 1, 5, 4, 8, 2, 6, 5, 9, 3, 7, 9, 8, 4, 6, 7, 8, 6, 7, 8, 9, 5, 6, 8, 9, 4, 5, 6, 8};

bool KxTetrahedron10CellExtract::initClass() {
  // There is no table to build, so the flag is the whole state and both paths return true.
  if (s_isInit) return s_isInit;
  s_isInit = true;
  return true;
}

void KxTetrahedron10CellExtract::exitClass() { s_isInit = false; }

KbVec3<double> KxTetrahedron10CellExtract::getIsoParametricCoord(std::size_t nodeIndex) {
  return KxCellKernelTools::nodeIsoCoord(s_nodesIsoParametricCoords, nodeIndex);
}

KbVec3<double> KxTetrahedron10CellExtract::getIsoParametricCoord(const KiGeometryI& geometry,
                                                                 const KiVolumeCell* cell,
                                                                 const KbVec3<double>& point) {
  return invert(geometry, cell, point).coord;
}

void KxTetrahedron10CellExtract::getWeight(const KbVec3<double>& c, std::vector<double>& w) {
  KxCellKernelTools::requireSize(w, kNumNodes, "weights");
  const double u = c.x, v = c.y, t = c.z;
  const double l0 = 1.0 - u - v - t;
  // A corner function l (2 l - 1) vanishes at l = 0 and l = 1/2, hence at every other node. At u =
  // 1/2, v = t = 0, w[0] and w[1] are 0 and w[4] is 1. Corner weights can be negative inside the
  // cell: at the centroid each is -1/8 and each edge weight 1/4, which sums to 1.
  w[0] = l0 * (2.0 * l0 - 1.0);
  w[1] = u * (2.0 * u - 1.0);
  w[2] = v * (2.0 * v - 1.0);
  w[3] = t * (2.0 * t - 1.0);
  w[4] = 4.0 * l0 * u;
  w[5] = 4.0 * u * v;
  w[6] = 4.0 * v * l0;
  w[7] = 4.0 * l0 * t;
  w[8] = 4.0 * u * t;
  w[9] = 4.0 * v * t;
}

void KxTetrahedron10CellExtract::getWeight(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                           const KbVec3<double>& point,
                                           std::vector<double>& weights) {
  getWeight(getIsoParametricCoord(geometry, cell, point), weights);
}

void KxTetrahedron10CellExtract::getDerivs(const KbVec3<double>& c, std::vector<double>& d) {
  KxCellKernelTools::requireSize(d, 3 * kNumNodes, "derivatives");
  const double u = c.x, v = c.y, t = c.z;
  const double l0 = 1.0 - u - v - t;
  // One row per node, by u, v and t. l0 falls by 1 along each axis, so its factor 4 l0 - 1 appears
  // negated in row 0.
  const double rows[10][3] = {{1.0 - 4.0 * l0, 1.0 - 4.0 * l0, 1.0 - 4.0 * l0},
                              {4.0 * u - 1.0, 0.0, 0.0},
                              {0.0, 4.0 * v - 1.0, 0.0},
                              {0.0, 0.0, 4.0 * t - 1.0},
                              {4.0 * (l0 - u), -4.0 * u, -4.0 * u},
                              {4.0 * v, 4.0 * u, 0.0},
                              {-4.0 * v, 4.0 * (l0 - v), -4.0 * v},
                              {-4.0 * t, -4.0 * t, 4.0 * (l0 - t)},
                              {4.0 * t, 0.0, 4.0 * u},
                              {0.0, 4.0 * t, 4.0 * v}};
  // Transposed on writing: d holds ten values by u, then ten by v, then ten by t.
  for (std::size_t i = 0; i < kNumNodes; ++i)
    for (std::size_t axis = 0; axis < 3; ++axis) d[axis * kNumNodes + i] = rows[i][axis];
}

bool KxTetrahedron10CellExtract::isPointInsideCell(const KiGeometryI& geometry,
                                                   const KiVolumeCell* cell,
                                                   const KbVec3<double>& point,
                                                   std::vector<double>& weights) {
  // The test goes by coordinates rather than weights, because a point inside can have negative
  // corner weights.
  return kx_quadratic_volume::inside(invert(geometry, cell, point), reference(), kNumNodes,
                                     &KxTetrahedron10CellExtract::getWeight, weights);
}

std::size_t KxTetrahedron10CellExtract::getNodesIndexOfFacet(std::size_t facet,
                                                             std::vector<std::size_t>& nodes) {
  // Must precede the use of facet as a row index.
  KxCellKernelTools::requireBelow(facet, kNumFacets, "facet index");
  return KxCellKernelTools::assignIds(nodes, s_facetNode[facet], 3, 3);
}

std::size_t KxTetrahedron10CellExtract::getSubTriangleNodesIndex(std::size_t facet,
                                                                 std::vector<std::size_t>& nodes) {
  KxCellKernelTools::requireBelow(facet, kNumFacets, "facet index");
  return KxCellKernelTools::assignIds(nodes, s_subFacetNode[facet], 12, 4);
}

std::size_t KxTetrahedron10CellExtract::getSubTetrahedronNodesIndex(
    std::vector<std::size_t>& nodes) {
  return KxCellKernelTools::assignIds(nodes, s_subTetrahedronNodeIds, 32, 8);
}
