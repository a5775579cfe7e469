// Linear triangle kernel.
#include "gridlux/KxTriangleCellExtract.h"

#include "cells/KxCellKernelTools.h"
#include "framework/KxMatrix2x2.h"

namespace {

// Solves the linear triangle directly: a point is projected onto the plane of the nodes, one axis
// is dropped, and a 2x2 system gives (u, v). The weights follow from that coordinate, and the
// inside test from the weights. No iteration is needed because the map is affine.
constexpr std::size_t kNumNodes = 3;

constexpr int kEdges[3][2] = {{0, 1}, {1, 2}, {2, 0}};

}  // namespace

const double KxTriangleCellExtract::s_nodesIsoParametricCoords[3][3] = {
    {0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

KbVec3<double> KxTriangleCellExtract::getIsoParametricCoord(std::size_t nodeIndex) {
  return KxCellKernelTools::nodeIsoCoord(s_nodesIsoParametricCoords, nodeIndex);
}

KbVec3<double> KxTriangleCellExtract::getIsoParametricCoord(const KiGeometryI& geometry,
                                                            const KiSurfaceCell* cell,
                                                            const KbVec3<double>& point) {
  const KbVec3<double> x0 = KxCellKernelTools::nodeCoord(geometry, cell, 0);
  const KbVec3<double> x1 = KxCellKernelTools::nodeCoord(geometry, cell, 1);
  const KbVec3<double> x2 = KxCellKernelTools::nodeCoord(geometry, cell, 2);
  KbVec3<double> normal = (x2 - x1).cross(x0 - x1);
  normal.normalize();
  // Removes the offset along the unit normal, so a point off the plane gets the coordinate of its
  // foot on it.
  const KbVec3<double> projected = point - normal * (point - x0).dot(normal);

  const int drop = KxCellKernelTools::droppedAxis(normal);
  // The two kept axes in rising order: drop 0 keeps 1 and 2, drop 1 keeps 0 and 2, drop 2 keeps 0
  // and 1. They must match the rows that the matrix builds for the same drop.
  const std::size_t a = drop == 0 ? 1 : 0;
  const std::size_t b = drop == 2 ? 1 : 2;
  // Rows (e1[a], e2[a]) and (e1[b], e2[b]), so that M (u, v) = P' - x0 in the kept axes.
  KxMatrix2x2 m(x1 - x0, x2 - x0, drop, false);
  // A matrix without an inverse has no (u, v) to offer, so the failure coordinate is returned
  // before any product.
  if (!m.invert()) return KxCellKernelTools::failureCoord();
  KxVec2d fromPoint, fromOrigin;
  m.multiply(KxVec2d{projected[a], projected[b]}, fromPoint);
  m.multiply(KxVec2d{x0[a], x0[b]}, fromOrigin);
  // With x0 = (1, 1, 0), x1 = (3, 1, 0), x2 = (1, 5, 0), the point (2, 2, 7) and axis 2 dropped,
  // this is (1, 0.5) - (0.5, 0.25) = (0.5, 0.25).
  return KbVec3<double>(fromPoint[0] - fromOrigin[0], fromPoint[1] - fromOrigin[1], 0.0);
}

void KxTriangleCellExtract::getWeight(const KbVec3<double>& c, std::vector<double>& weights) {
  KxCellKernelTools::requireSize(weights, kNumNodes, "weights");
  weights[1] = c.x;
  weights[2] = c.y;
  // Taken as the remainder, so the weights sum to 1 up to rounding even for a point outside.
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
  // The weights are written whatever the result, unlike in the quadratic kernels, which write them
  // only for a point inside.
  getWeight(getIsoParametricCoord(geometry, cell, point), weights);
  return KxCellKernelTools::allInBand(weights, kNumNodes);
}

double KxTriangleCellExtract::getLongestEdgeLength(const KiGeometryI& geometry,
                                                   const KiSurfaceCell* cell) {
  return KxCellKernelTools::longestEdgeLength(geometry, cell, kEdges);
}

double KxTriangleCellExtract::getShortestEdgeLength(const KiGeometryI& geometry,
                                                    const KiSurfaceCell* cell) {
  return KxCellKernelTools::shortestEdgeLength(geometry, cell, kEdges);
}
