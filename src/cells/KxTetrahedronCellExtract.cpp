// Linear tetrahedron kernel. The marching-case part of the class lives with the marching tables.
#include "gridlux/KxTetrahedronCellExtract.h"

#include "cells/KxCellKernelTools.h"
#include "framework/KxMatrix3x3.h"

namespace {

constexpr std::size_t kNumNodes = 4;

constexpr int kEdges[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};

constexpr int kTetrahedra[1][4] = {{0, 1, 2, 3}};

// The iso-parametric coordinate of point in cell (failureCoord for a singular cell). The node
// count of a cell of at least four nodes is asked once; the nodes of a smaller one (or of a null
// cell) are read as nodeCoord reads them, which throws for the first one missing.
KbVec3<double> isoCoordOf(const KiGeometryI& geometry, const KiVolumeCell* cell,
                          const KbVec3<double>& point) {
  const bool whole = cell != nullptr && cell->getNumNodes() >= kNumNodes;
  const auto node = [&](std::size_t i) {
    return whole ? geometry.getCoord(cell->getNodeIndex(i))
                 : KxCellKernelTools::nodeCoord(geometry, cell, i);
  };
  const KbVec3<double> x0 = node(0);
  const KbVec3<double> x1 = node(1);
  const KbVec3<double> x2 = node(2);
  const KbVec3<double> x3 = node(3);
  KxMatrix3x3 m(x1 - x0, x2 - x0, x3 - x0);
  if (m.determinant() == 0.0) return KxCellKernelTools::failureCoord();
  if (!m.invert()) return KxCellKernelTools::failureCoord();
  // M^-1 P + M^-1 (-x0), two products rather than one of P - x0.
  KbVec3<double> fromPoint, fromOrigin;
  m.multiply(point, fromPoint);
  m.multiply(-x0, fromOrigin);
  return fromPoint + fromOrigin;
}

// The barycentric weights of coordinate c.
void weightsAt(const KbVec3<double>& c, std::vector<double>& weights) {
  KxCellKernelTools::requireSize(weights, kNumNodes, "weights");
  weights[1] = c.x;
  weights[2] = c.y;
  weights[3] = c.z;
  weights[0] = 1.0 - weights[1] - weights[2] - weights[3];
}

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
  return isoCoordOf(geometry, cell, point);
}

void KxTetrahedronCellExtract::getWeight(const KbVec3<double>& c, std::vector<double>& weights) {
  weightsAt(c, weights);
}

void KxTetrahedronCellExtract::getWeight(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                         const KbVec3<double>& point,
                                         std::vector<double>& weights) {
  weightsAt(isoCoordOf(geometry, cell, point), weights);
}

bool KxTetrahedronCellExtract::isPointInsideCell(const KiGeometryI& geometry,
                                                 const KiVolumeCell* cell,
                                                 const KbVec3<double>& point,
                                                 std::vector<double>& weights) {
  weightsAt(isoCoordOf(geometry, cell, point), weights);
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
