// Hexahedron kernel with 20 nodes and a centre node: the serendipity functions corrected by the
// centre bubble.
#include "gridlux/KxHexahedron21CellExtract.h"

#include "cells/KxCellKernelTools.h"
#include "cells/KxQuadraticVolumeKernel.h"
#include "gridlux/KxHexahedron20CellExtract.h"
#include "gridlux/KxHexahedronCellExtract.h"

namespace {

constexpr std::size_t kNumNodes = 21;
constexpr std::size_t kNumFacets = 6;

// The unit cube, with the trilinear map of the corners for a retry's start.
KxCellKernelTools::Reference reference() {
  // Only the eight corners take part in this map; mid-edge and centre nodes are ignored.
  return {KxCellKernelTools::Sum::kNone, KbVec3<double>(0.5, 0.5, 0.5), 8,
          &KxHexahedronCellExtract::getWeight, &KxHexahedronCellExtract::getDerivs};
}

// The Newton inversion of a point, with whether it settled.
KxCellKernelTools::Inversion invert(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                    const KbVec3<double>& point) {
  const KxCellKernelTools::Reference ref = reference();
  return KxCellKernelTools::newtonInversion(geometry, cell, point, kNumNodes,
                                            &KxHexahedron21CellExtract::getWeight,
                                            &KxHexahedron21CellExtract::getDerivs, &ref);
}

}  // namespace

// The first 20 rows must keep the order of the 20-node kernel, because getWeight and getDerivs let
// that kernel fill those entries. The centre node is appended as 20.
const double KxHexahedron21CellExtract::s_nodesIsoParametricCoords[21][3] = {
    {0, 0, 0},   {1, 0, 0},   {1, 1, 0},   {0, 1, 0},   {0, 0, 1},   {1, 0, 1},   {1, 1, 1},
    {0, 1, 1},   {0.5, 0, 0}, {1, 0.5, 0}, {0.5, 1, 0}, {0, 0.5, 0}, {0.5, 0, 1}, {1, 0.5, 1},
    {0.5, 1, 1}, {0, 0.5, 1}, {0, 0, 0.5}, {1, 0, 0.5}, {1, 1, 0.5}, {0, 1, 0.5}, {0.5, 0.5, 0.5}};

bool KxHexahedron21CellExtract::s_isInit = false;

// The centre node lies on no facet, so only nodes 0 to 19 appear. In each row four corner
// triangles are followed by the two halves of the mid-edge diamond, wound about the outward normal
// on the unit cube.
const std::size_t KxHexahedron21CellExtract::s_subFacetNode[6][18] = {
    {0, 11, 8, 1, 8, 9, 2, 9, 10, 3, 10, 11, 8, 11, 9, 11, 10, 9},
    {4, 12, 15, 5, 13, 12, 6, 14, 13, 7, 15, 14, 12, 13, 15, 13, 14, 15},
    {0, 16, 11, 3, 11, 19, 7, 19, 15, 4, 15, 16, 16, 15, 19, 16, 19, 11},
    {1, 9, 17, 2, 18, 9, 6, 13, 18, 5, 17, 13, 13, 17, 18, 17, 9, 18},
    {0, 8, 16, 1, 17, 8, 5, 12, 17, 4, 16, 12, 12, 16, 17, 16, 8, 17},
    {2, 10, 18, 6, 18, 14, 7, 14, 19, 3, 19, 10, 10, 19, 18, 14, 18, 19}};

// Column e holds the two corners at the ends of edge node 8 + e, counted from 0. Column 8, for
// example, gives corners 0 and 4 around node 16.
const std::size_t KxHexahedron21CellExtract::s_iperm[2][12] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3}, {1, 2, 3, 0, 5, 6, 7, 4, 4, 5, 6, 7}};

bool KxHexahedron21CellExtract::initClass() {
  if (s_isInit) return s_isInit;
  s_isInit = true;
  return true;
}

void KxHexahedron21CellExtract::exitClass() { s_isInit = false; }

KbVec3<double> KxHexahedron21CellExtract::getIsoParametricCoord(std::size_t nodeIndex) {
  return KxCellKernelTools::nodeIsoCoord(s_nodesIsoParametricCoords, nodeIndex);
}

KbVec3<double> KxHexahedron21CellExtract::getIsoParametricCoord(const KiGeometryI& geometry,
                                                                const KiVolumeCell* cell,
                                                                const KbVec3<double>& point) {
  // The coordinate is returned whether or not the iteration settled.
  return invert(geometry, cell, point).coord;
}

void KxHexahedron21CellExtract::getWeight(const KbVec3<double>& c, std::vector<double>& w) {
  KxCellKernelTools::requireSize(w, kNumNodes, "weights");
  // This has to run before the corrections, since it assigns entries 0 to 19 and the lines below
  // adjust them in place.
  KxHexahedron20CellExtract::getWeight(c, w);
  const double xi = 2.0 * c.x - 1.0, eta = 2.0 * c.y - 1.0, zeta = 2.0 * c.z - 1.0;
  const double bubble = (1.0 - xi * xi) * (1.0 - eta * eta) * (1.0 - zeta * zeta);
  w[20] = bubble;
  // Each corner ends three edges, so it changes by -1/8 + 3/8 = +1/4 of the bubble, and each
  // mid-edge by -1/4. At the centre the bubble is 1: corners go from -0.25 to 0, mid-edges from
  // 0.25 to 0, and node 20 has weight 1. The changes add up to 1 + 8/4 - 12/4 = 0, so the sum of
  // the weights is kept.
  for (std::size_t i = 0; i < 8; ++i) w[i] -= bubble / 8.0;
  for (std::size_t e = 0; e < 12; ++e) {
    w[8 + e] -= bubble / 4.0;
    w[s_iperm[0][e]] += bubble / 8.0;
    w[s_iperm[1][e]] += bubble / 8.0;
  }
}

void KxHexahedron21CellExtract::getWeight(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                          const KbVec3<double>& point,
                                          std::vector<double>& weights) {
  getWeight(getIsoParametricCoord(geometry, cell, point), weights);
}

void KxHexahedron21CellExtract::getDerivs(const KbVec3<double>& c, std::vector<double>& d) {
  KxCellKernelTools::requireSize(d, 3 * kNumNodes, "derivatives");
  const double xi = 2.0 * c.x - 1.0, eta = 2.0 * c.y - 1.0, zeta = 2.0 * c.z - 1.0;
  // With a stride of 21 the serendipity kernel leaves the last slot of each block, 20, 41 and 62,
  // for the bubble's derivatives.
  KxHexahedron20CellExtract::get20Derivs(xi, eta, zeta, kNumNodes, d);
  d[20] = -2.0 * xi * (1.0 - eta * eta) * (1.0 - zeta * zeta);
  d[41] = -2.0 * eta * (1.0 - xi * xi) * (1.0 - zeta * zeta);
  d[62] = -2.0 * zeta * (1.0 - xi * xi) * (1.0 - eta * eta);
  // The correction is linear in the bubble, so the coefficients of getWeight apply to each
  // derivative block with the bubble's own derivative in its place. The two sets of coefficients
  // must be changed together.
  for (std::size_t offset = 0; offset < 3 * kNumNodes; offset += kNumNodes) {
    double* block = d.data() + offset;
    const double bubble = block[20];
    for (std::size_t i = 0; i < 8; ++i) block[i] -= bubble / 8.0;
    for (std::size_t e = 0; e < 12; ++e) {
      block[8 + e] -= bubble / 4.0;
      block[s_iperm[0][e]] += bubble / 8.0;
      block[s_iperm[1][e]] += bubble / 8.0;
    }
  }
  // Doubling comes last so that it also covers the bubble terms, which are by the centred
  // coordinates too.
  for (std::size_t i = 0; i < 3 * kNumNodes; ++i) d[i] *= 2.0;
}

bool KxHexahedron21CellExtract::isPointInsideCell(const KiGeometryI& geometry,
                                                  const KiVolumeCell* cell,
                                                  const KbVec3<double>& point,
                                                  std::vector<double>& weights) {
  // A single inversion is run, and its result goes to the test together with getWeight and the
  // caller's vector.
  return kx_quadratic_volume::inside(invert(geometry, cell, point), reference(), kNumNodes,
                                     &KxHexahedron21CellExtract::getWeight, weights);
}

std::size_t KxHexahedron21CellExtract::getSubTriangleNodesIndex(std::size_t facet,
                                                                std::vector<std::size_t>& nodes) {
  // Guards the row lookup; the 18 ids of a row make 6 triangles.
  KxCellKernelTools::requireBelow(facet, kNumFacets, "facet index");
  return KxCellKernelTools::assignIds(nodes, s_subFacetNode[facet], 18, 6);
}
