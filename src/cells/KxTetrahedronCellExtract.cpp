// Linear tetrahedron kernel. The marching-case part of the class lives with the marching tables.
#include "gridlux/KxTetrahedronCellExtract.h"

#include <cassert>
#include <cmath>

#include "cells/KxCellKernelTools.h"

namespace {

constexpr std::size_t kNumNodes = 4;

constexpr int kEdges[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};

constexpr int kTetrahedra[1][4] = {{0, 1, 2, 3}};

// Edge matrix stored column by column (element (r, c) at m[3c + r]), inverted with the same
// relative singularity test as the library's small 3x3 matrix.
struct EdgeMatrix {
  double m[9];

  EdgeMatrix(const KbVec3<double>& c0, const KbVec3<double>& c1, const KbVec3<double>& c2)
      : m{c0.x, c0.y, c0.z, c1.x, c1.y, c1.z, c2.x, c2.y, c2.z} {}

  double determinant() const {
    return (m[5] * m[6] - m[3] * m[8]) * m[1] + (m[4] * m[8] - m[7] * m[5]) * m[0] +
           (m[7] * m[3] - m[4] * m[6]) * m[2];
  }

  bool invert() {
    if (m[0] == 1.0 && m[4] == 1.0 && m[8] == 1.0 && m[1] == 0.0 && m[2] == 0.0 && m[3] == 0.0 &&
        m[5] == 0.0 && m[6] == 0.0 && m[7] == 0.0)
      return true;
    const double terms[6] = {m[4] * m[0] * m[8],    m[5] * m[1] * m[6],    m[3] * m[2] * m[7],
                             -(m[4] * m[2] * m[6]), -(m[3] * m[1] * m[8]), -(m[5] * m[0] * m[7])};
    double pos = 0.0, neg = 0.0;
    for (double t : terms) {
      if (t >= 0.0)
        pos += t;
      else
        neg += t;
    }
    const double det = neg + pos;
    // All-zero terms make the relative test 0/0; such a matrix is singular, not invertible.
    if (pos - neg == 0.0 || std::fabs(det / (pos - neg)) < 1e-15) return false;
    const double o[9] = {m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]};
    m[0] = (o[8] * o[4] - o[7] * o[5]) / det;
    m[1] = -(o[8] * o[1] - o[7] * o[2]) / det;
    m[2] = (o[5] * o[1] - o[4] * o[2]) / det;
    m[3] = -(o[8] * o[3] - o[6] * o[5]) / det;
    m[4] = (o[8] * o[0] - o[6] * o[2]) / det;
    m[5] = -(o[5] * o[0] - o[3] * o[2]) / det;
    m[6] = (o[7] * o[3] - o[6] * o[4]) / det;
    m[7] = -(o[7] * o[0] - o[6] * o[1]) / det;
    m[8] = (o[4] * o[0] - o[3] * o[1]) / det;
    return true;
  }

  KbVec3<double> multiply(const KbVec3<double>& v) const {
    return KbVec3<double>(m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
                          m[2] * v.x + m[5] * v.y + m[8] * v.z);
  }
};

}  // namespace

const double KxTetrahedronCellExtract::s_nodesIsoParametricCoords[4][3] = {
    {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

bool KxTetrahedronCellExtract::s_isInit = false;

KbVec3<double> KxTetrahedronCellExtract::getIsoParametricCoord(std::size_t nodeIndex) {
  assert(nodeIndex < kNumNodes);
  const double* row = s_nodesIsoParametricCoords[nodeIndex];
  return KbVec3<double>(row[0], row[1], row[2]);
}

KbVec3<double> KxTetrahedronCellExtract::getIsoParametricCoord(const KiGeometryI& geometry,
                                                               const KiVolumeCell* cell,
                                                               const KbVec3<double>& point) {
  const KbVec3<double> x0 = KxCellKernelTools::nodeCoord(geometry, cell, 0);
  const KbVec3<double> x1 = KxCellKernelTools::nodeCoord(geometry, cell, 1);
  const KbVec3<double> x2 = KxCellKernelTools::nodeCoord(geometry, cell, 2);
  const KbVec3<double> x3 = KxCellKernelTools::nodeCoord(geometry, cell, 3);
  EdgeMatrix m(x1 - x0, x2 - x0, x3 - x0);
  if (m.determinant() == 0.0) return KxCellKernelTools::failureCoord();
  if (!m.invert()) return KxCellKernelTools::failureCoord();
  // M^-1 P + M^-1 (-x0): the two products keep the rounding of the reference computation.
  return m.multiply(point) + m.multiply(-x0);
}

void KxTetrahedronCellExtract::getWeight(const KbVec3<double>& c, std::vector<double>& weights) {
  assert(weights.size() >= kNumNodes);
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
  for (std::size_t i = 0; i < kNumNodes; ++i)
    if (!KxCellKernelTools::isInBand(weights[i])) return false;
  return true;
}

double KxTetrahedronCellExtract::getLongestEdgeLength(const KiGeometryI& geometry,
                                                      const KiVolumeCell* cell) {
  return KxCellKernelTools::longestEdgeLength(geometry, cell, kEdges, 6);
}

double KxTetrahedronCellExtract::getShortestEdgeLength(const KiGeometryI& geometry,
                                                       const KiVolumeCell* cell) {
  return KxCellKernelTools::shortestEdgeLength(geometry, cell, kEdges, 6);
}

double KxTetrahedronCellExtract::getVolume(const KiGeometryI& geometry, const KiVolumeCell* cell) {
  return KxCellKernelTools::tetrahedraVolume(geometry, cell, kTetrahedra, 1);
}
