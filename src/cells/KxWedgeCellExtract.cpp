// Linear wedge kernel. The marching-case part of the class lives with the marching tables.
#include "gridlux/KxWedgeCellExtract.h"

#include "cells/KxCellKernelTools.h"

namespace {

// Computes weights, derivatives, the inside test, edge lengths and volume of a six-node wedge.
// Each weight is a triangle coordinate (1 - u - v, u or v) times a height factor (1 - w or w); a
// Newton inversion uses these weights and their derivatives to turn a world point into (u, v, w).
// The 18-node wedge borrows the same two functions as its corner map, so node order and derivative
// layout must stay in step with it.
constexpr std::size_t kNumNodes = 6;

constexpr int kEdges[9][2] = {{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 5},
                              {5, 3}, {0, 3}, {1, 4}, {2, 5}};

// The three tetrahedra fill the wedge and cut its quad faces along 1-3, 2-3 and 1-5. When a quad
// face is warped, the volume depends on this choice of diagonals.
constexpr int kTetrahedra[3][4] = {{0, 1, 2, 3}, {1, 2, 3, 5}, {1, 3, 4, 5}};

// The unit wedge; its map is its own corner map, so a retry starts at the centroid only.
KxCellKernelTools::Reference reference() {
  return {KxCellKernelTools::Sum::kUV, KbVec3<double>(1.0 / 3.0, 1.0 / 3.0, 0.5), 0, nullptr,
          nullptr};
}

// The Newton inversion of a point, with whether it settled.
KxCellKernelTools::Inversion invert(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                    const KbVec3<double>& point) {
  const KxCellKernelTools::Reference ref = reference();
  return KxCellKernelTools::newtonInversion(geometry, cell, point, kNumNodes,
                                            &KxWedgeCellExtract::getWeight,
                                            &KxWedgeCellExtract::getDerivs, &ref);
}

}  // namespace

const double KxWedgeCellExtract::s_nodesIsoParametricCoords[6][3] = {
    {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}};

// Handed to KxMarchingTableOwner by initClass and exitClass; the geometry functions here do not
// read it.
bool KxWedgeCellExtract::s_isInit = false;

KbVec3<double> KxWedgeCellExtract::getIsoParametricCoord(std::size_t nodeIndex) {
  return KxCellKernelTools::nodeIsoCoord(s_nodesIsoParametricCoords, nodeIndex);
}

KbVec3<double> KxWedgeCellExtract::getIsoParametricCoord(const KiGeometryI& geometry,
                                                         const KiVolumeCell* cell,
                                                         const KbVec3<double>& point) {
  return invert(geometry, cell, point).coord;
}

void KxWedgeCellExtract::getWeight(const KbVec3<double>& c, std::vector<double>& weights) {
  KxCellKernelTools::requireSize(weights, kNumNodes, "weights");
  const double u = c.x, v = c.y, w = c.z;
  const double t = 1.0 - u - v, mw = 1.0 - w;
  // The weights sum to 1 for any u, v, w; at the centroid each is 1/3 * 0.5 = 1/6.
  weights[0] = t * mw;
  weights[1] = u * mw;
  weights[2] = v * mw;
  weights[3] = t * w;
  weights[4] = u * w;
  weights[5] = v * w;
}

void KxWedgeCellExtract::getWeight(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                   const KbVec3<double>& point, std::vector<double>& weights) {
  getWeight(getIsoParametricCoord(geometry, cell, point), weights);
}

void KxWedgeCellExtract::getDerivs(const KbVec3<double>& c, std::vector<double>& d) {
  // Six values per parameter, one block after another, in node order. Each block sums to 0 because
  // the weights sum to 1. At w = 0.25 the block by u is -0.75, 0.75, 0, -0.25, 0.25, 0.
  KxCellKernelTools::requireSize(d, 3 * kNumNodes, "derivatives");
  const double u = c.x, v = c.y, w = c.z;
  const double t = 1.0 - u - v, mw = 1.0 - w;
  // by u
  d[0] = -mw;
  d[1] = mw;
  d[2] = 0.0;
  d[3] = -w;
  d[4] = w;
  d[5] = 0.0;
  // by v
  d[6] = -mw;
  d[7] = 0.0;
  d[8] = mw;
  d[9] = -w;
  d[10] = 0.0;
  d[11] = w;
  // by w
  d[12] = -t;
  d[13] = -u;
  d[14] = -v;
  d[15] = t;
  d[16] = u;
  d[17] = v;
}

bool KxWedgeCellExtract::isPointInsideCell(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                           const KbVec3<double>& point,
                                           std::vector<double>& weights) {
  const KxCellKernelTools::Inversion inversion = invert(geometry, cell, point);
  // On a miss this function leaves the weights unwritten, so they are meaningful just after true.
  if (!KxCellKernelTools::settledIn(inversion, reference(), 3)) return false;
  getWeight(inversion.coord, weights);
  return true;
}

double KxWedgeCellExtract::getLongestEdgeLength(const KiGeometryI& geometry,
                                                const KiVolumeCell* cell) {
  return KxCellKernelTools::longestEdgeLength(geometry, cell, kEdges);
}

double KxWedgeCellExtract::getShortestEdgeLength(const KiGeometryI& geometry,
                                                 const KiVolumeCell* cell) {
  return KxCellKernelTools::shortestEdgeLength(geometry, cell, kEdges);
}

double KxWedgeCellExtract::getVolume(const KiGeometryI& geometry, const KiVolumeCell* cell) {
  return KxCellKernelTools::tetrahedraVolume(geometry, cell, kTetrahedra);
}
