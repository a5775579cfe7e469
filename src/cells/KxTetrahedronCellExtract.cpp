// Linear tetrahedron kernel. The marching-case part of the class lives with the marching tables.
#include "gridlux/KxTetrahedronCellExtract.h"

#include "cells/KxCellKernelTools.h"
#include "framework/KxMatrix3x3.h"

namespace {

constexpr std::size_t kNumNodes = 4;

constexpr int kEdges[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};

constexpr int kTetrahedra[1][4] = {{0, 1, 2, 3}};

}  // namespace

const double KxTetrahedronCellExtract::s_nodesIsoParametricCoords[4][3] = {
    {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

bool KxTetrahedronCellExtract::s_isInit = false;

KbVec3<double> KxTetrahedronCellExtract::getIsoParametricCoord(std::size_t nodeIndex) {
  return KxCellKernelTools::nodeIsoCoord(s_nodesIsoParametricCoords, nodeIndex);
}

KbVec3<double> KxTetrahedronCellExtract::getIsoParametricCoord(const KiGeometryI& geometry,
                                                               const KiVolumeCell* cell,
                                                               const KbVec3<double>& point) {
  const KbVec3<double> x0 = KxCellKernelTools::nodeCoord(geometry, cell, 0);
  const KbVec3<double> x1 = KxCellKernelTools::nodeCoord(geometry, cell, 1);
  const KbVec3<double> x2 = KxCellKernelTools::nodeCoord(geometry, cell, 2);
  const KbVec3<double> x3 = KxCellKernelTools::nodeCoord(geometry, cell, 3);
  KxMatrix3x3 m(x1 - x0, x2 - x0, x3 - x0);
  if (m.determinant() == 0.0) return KxCellKernelTools::failureCoord();
  if (!m.invert()) return KxCellKernelTools::failureCoord();
  // M^-1 P + M^-1 (-x0), two products rather than one of P - x0.
  KbVec3<double> fromPoint, fromOrigin;
  m.multiply(point, fromPoint);
  m.multiply(-x0, fromOrigin);
  return fromPoint + fromOrigin;
}

void KxTetrahedronCellExtract::getWeight(const KbVec3<double>& c, std::vector<double>& weights) {
  KxCellKernelTools::requireSize(weights, kNumNodes, "weights");
  weights[1] = c.x;
  weights[2] = c.y;
  weights[3] = c.z;
  weights[0] = 1.0 - weights[1] - weights[2] - weights[3];
}

void KxTetrahedronCellExtract::getWeight(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                         const KbVec3<double>& point,
                                         std::vector<double>& weights) {
  getWeight(getIsoParametricCoord(geometry, cell, point), weights);
}

bool KxTetrahedronCellExtract::isPointInsideCell(const KiGeometryI& geometry,
                                                 const KiVolumeCell* cell,
                                                 const KbVec3<double>& point,
                                                 std::vector<double>& weights) {
  getWeight(getIsoParametricCoord(geometry, cell, point), weights);
  return KxCellKernelTools::allInBand(weights, kNumNodes);
}

double KxTetrahedronCellExtract::getLongestEdgeLength(const KiGeometryI& geometry,
                                                      const KiVolumeCell* cell) {
  return KxCellKernelTools::longestEdgeLength(geometry, cell, kEdges);
}

double KxTetrahedronCellExtract::getShortestEdgeLength(const KiGeometryI& geometry,
                                                       const KiVolumeCell* cell) {
  return KxCellKernelTools::shortestEdgeLength(geometry, cell, kEdges);
}

double KxTetrahedronCellExtract::getVolume(const KiGeometryI& geometry, const KiVolumeCell* cell) {
  return KxCellKernelTools::tetrahedraVolume(geometry, cell, kTetrahedra);
}
