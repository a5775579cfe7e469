// Linear triangle kernel.
#include "gridlux/KxTriangleCellExtract.h"

#include <cassert>

#include "cells/KxCellKernelTools.h"

namespace {

constexpr std::size_t kNumNodes = 3;

constexpr int kEdges[3][2] = {{0, 1}, {1, 2}, {2, 0}};

}  // namespace

const double KxTriangleCellExtract::s_nodesIsoParametricCoords[3][3] = {
    {0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

KbVec3<double> KxTriangleCellExtract::getIsoParametricCoord(std::size_t nodeIndex) {
  assert(nodeIndex < kNumNodes);
  const double* row = s_nodesIsoParametricCoords[nodeIndex];
  return KbVec3<double>(row[0], row[1], row[2]);
}

KbVec3<double> KxTriangleCellExtract::getIsoParametricCoord(const KiGeometryI& geometry,
                                                            const KiSurfaceCell* cell,
                                                            const KbVec3<double>& point) {
  const KbVec3<double> x0 = KxCellKernelTools::nodeCoord(geometry, cell, 0);
  const KbVec3<double> x1 = KxCellKernelTools::nodeCoord(geometry, cell, 1);
  const KbVec3<double> x2 = KxCellKernelTools::nodeCoord(geometry, cell, 2);
  KbVec3<double> normal = (x2 - x1).cross(x0 - x1);
  normal.normalize();
  const KbVec3<double> projected = point - normal * (point - x0).dot(normal);

  const int drop = KxCellKernelTools::droppedAxis(normal);
  const std::size_t a = drop == 0 ? 1 : 0;
  const std::size_t b = drop == 2 ? 1 : 2;
  const KbVec3<double> e1 = x1 - x0;
  const KbVec3<double> e2 = x2 - x0;
  // Rows (e1[a], e2[a]) and (e1[b], e2[b]), inverted in place.
  const double a00 = e1[a], a01 = e2[a], a10 = e1[b], a11 = e2[b];
  const double det = a00 * a11 - a01 * a10;
  if (det == 0.0) return KxCellKernelTools::failureCoord();
  const double i00 = a11 / det, i01 = -a01 / det, i10 = -a10 / det, i11 = a00 / det;
  // M^-1 P' - M^-1 x0, as two products.
  const double pu = i00 * projected[a] + i01 * projected[b];
  const double pv = i10 * projected[a] + i11 * projected[b];
  const double ou = i00 * x0[a] + i01 * x0[b];
  const double ov = i10 * x0[a] + i11 * x0[b];
  return KbVec3<double>(pu - ou, pv - ov, 0.0);
}

void KxTriangleCellExtract::getWeight(const KbVec3<double>& c, std::vector<double>& weights) {
  assert(weights.size() >= kNumNodes);
  weights[1] = c.x;
  weights[2] = c.y;
  weights[0] = 1.0 - weights[1] - weights[2];
}

void KxTriangleCellExtract::getWeight(const KiGeometryI& geometry, const KiSurfaceCell* cell,
                                      const KbVec3<double>& point, std::vector<double>& weights) {
  getWeight(getIsoParametricCoord(geometry, cell, point), weights);
}

bool KxTriangleCellExtract::isPointInsideCell(const KiGeometryI& geometry,
                                              const KiSurfaceCell* cell,
                                              const KbVec3<double>& point,
                                              std::vector<double>& weights) {
  getWeight(getIsoParametricCoord(geometry, cell, point), weights);
  for (std::size_t i = 0; i < kNumNodes; ++i)
    if (!KxCellKernelTools::isInBand(weights[i])) return false;
  return true;
}

double KxTriangleCellExtract::getLongestEdgeLength(const KiGeometryI& geometry,
                                                   const KiSurfaceCell* cell) {
  return KxCellKernelTools::longestEdgeLength(geometry, cell, kEdges, 3);
}

double KxTriangleCellExtract::getShortestEdgeLength(const KiGeometryI& geometry,
                                                    const KiSurfaceCell* cell) {
  return KxCellKernelTools::shortestEdgeLength(geometry, cell, kEdges, 3);
}
