// Linear pyramid kernel. The marching-case part of the class lives with the marching tables.
#include "gridlux/KxPyramidCellExtract.h"

#include "cells/KxCellKernelTools.h"
#include "gridlux/KxTetrahedronCellExtract.h"

namespace {

constexpr std::size_t kNumNodes = 5;

constexpr int kEdges[8][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}, {1, 4}, {2, 4}, {3, 4}};

constexpr int kTetrahedra[2][4] = {{0, 1, 2, 4}, {0, 2, 3, 4}};

}  // namespace

bool KxPyramidCellExtract::s_isInit = false;
KxHalfPyramidCell KxPyramidCellExtract::s_halfPyramid;

namespace {

// The inversion of a point, with whether it settled. The reference pyramid is the unit cube with
// its top face collapsed onto the apex, so a retry accepts a coordinate in the cube's band and
// starts at the pyramid's centroid, a quarter of the way up; the pyramid's map is its own corner
// map. The inside test is the two halves' and does not read the coordinate: the retry only makes
// the weights of a point inside those of a coordinate in the cell.
KxCellKernelTools::Inversion invert(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                    const KbVec3<double>& point) {
  // At w = 1 the u and v columns of the Jacobian vanish: Newton cannot reach the apex itself.
  if (KxCellKernelTools::nodeCoord(geometry, cell, 4) == point)
    return {KbVec3<double>(0, 0, 1), true};
  const KxCellKernelTools::Reference reference = {
      KxCellKernelTools::Sum::kNone, KbVec3<double>(0.5, 0.5, 0.25), 0, nullptr, nullptr};
  return KxCellKernelTools::newtonInversion(geometry, cell, point, kNumNodes,
                                            &KxPyramidCellExtract::getWeight,
                                            &KxPyramidCellExtract::getDerivs, &reference);
}

}  // namespace

KbVec3<double> KxPyramidCellExtract::getIsoParametricCoord(const KiGeometryI& geometry,
                                                           const KiVolumeCell* cell,
                                                           const KbVec3<double>& point) {
  return invert(geometry, cell, point).coord;
}

void KxPyramidCellExtract::getWeight(const KbVec3<double>& c, std::vector<double>& weights) {
  KxCellKernelTools::requireSize(weights, kNumNodes, "weights");
  const double u = c.x, v = c.y, w = c.z;
  const double mu = 1.0 - u, mv = 1.0 - v, mw = 1.0 - w;
  weights[0] = mu * mv * mw;
  weights[1] = u * mv * mw;
  weights[2] = u * v * mw;
  weights[3] = mu * v * mw;
  weights[4] = w;
}

void KxPyramidCellExtract::getWeight(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                     const KbVec3<double>& point, std::vector<double>& weights) {
  getWeight(getIsoParametricCoord(geometry, cell, point), weights);
}

void KxPyramidCellExtract::getDerivs(const KbVec3<double>& c, std::vector<double>& d) {
  KxCellKernelTools::requireSize(d, 3 * kNumNodes, "derivatives");
  const double u = c.x, v = c.y, w = c.z;
  const double mu = 1.0 - u, mv = 1.0 - v, mw = 1.0 - w;
  // by u
  d[0] = -mv * mw;
  d[1] = mv * mw;
  d[2] = v * mw;
  d[3] = -v * mw;
  d[4] = 0.0;
  // by v
  d[5] = -mu * mw;
  d[6] = -u * mw;
  d[7] = u * mw;
  d[8] = mu * mw;
  d[9] = 0.0;
  // by w
  d[10] = -mu * mv;
  d[11] = -u * mv;
  d[12] = -u * v;
  d[13] = -mu * v;
  d[14] = 1.0;
}

bool KxPyramidCellExtract::isPointInsideCell(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                             const KbVec3<double>& point,
                                             std::vector<double>& weights) {
  KxCellKernelTools::requireSize(weights, kNumNodes, "weights");
  KxCellKernelTools::requireCell(cell, kNumNodes);
  const std::size_t ids[5] = {cell->getNodeIndex(0), cell->getNodeIndex(1), cell->getNodeIndex(2),
                              cell->getNodeIndex(3), cell->getNodeIndex(4)};
  // A half cell of this call only: the test must stay reentrant.
  KxHalfPyramidCell half;
  // Pyramid node of each local node of the accepting half.
  const std::size_t* halfNodes = nullptr;
  static constexpr std::size_t kFirstHalf[4] = {0, 1, 2, 4};
  static constexpr std::size_t kSecondHalf[4] = {0, 2, 3, 4};

  half.setNodeIds(ids[0], ids[1], ids[2], ids[4]);
  if (KxTetrahedronCellExtract::isPointInsideCell(geometry, &half, point, weights)) {
    halfNodes = kFirstHalf;
  } else {
    half.setNodeIds(ids[0], ids[2], ids[3], ids[4]);
    if (KxTetrahedronCellExtract::isPointInsideCell(geometry, &half, point, weights))
      halfNodes = kSecondHalf;
  }
  if (halfNodes == nullptr) return false;

  const KxCellKernelTools::Inversion inversion = invert(geometry, cell, point);
  if (!inversion.settled) {
    // The pyramid weights of the failure value or of an unsettled iterate would not interpolate;
    // the accepting half's barycentric weights do, with 0 on the node that half lacks.
    const double halfWeights[4] = {weights[0], weights[1], weights[2], weights[3]};
    for (std::size_t i = 0; i < kNumNodes; ++i) weights[i] = 0.0;
    for (std::size_t k = 0; k < 4; ++k) weights[halfNodes[k]] = halfWeights[k];
    return true;
  }
  getWeight(inversion.coord, weights);
  return true;
}

double KxPyramidCellExtract::getLongestEdgeLength(const KiGeometryI& geometry,
                                                  const KiVolumeCell* cell) {
  return KxCellKernelTools::longestEdgeLength(geometry, cell, kEdges);
}

double KxPyramidCellExtract::getShortestEdgeLength(const KiGeometryI& geometry,
                                                   const KiVolumeCell* cell) {
  return KxCellKernelTools::shortestEdgeLength(geometry, cell, kEdges);
}

double KxPyramidCellExtract::getVolume(const KiGeometryI& geometry, const KiVolumeCell* cell) {
  return KxCellKernelTools::tetrahedraVolume(geometry, cell, kTetrahedra);
}
