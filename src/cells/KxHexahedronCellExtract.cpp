// Trilinear hexahedron kernel. The marching-case part of the class lives with the marching tables.
#include "gridlux/KxHexahedronCellExtract.h"

#include "cells/KxCellKernelTools.h"
#include "cells/KxNewtonIteration.h"

namespace {

constexpr std::size_t kNumNodes = 8;

constexpr int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                               {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// Four corner tetrahedra and the middle one; exact for a parallelepiped.
constexpr int kTetrahedra[5][4] = {
    {0, 1, 2, 5}, {2, 5, 6, 7}, {0, 4, 5, 7}, {0, 2, 3, 7}, {0, 2, 5, 7}};

// The 8 shape-function values at c.
inline void valuesAt(const KbVec3<double>& c, double* weights) {
  const double u = c.x, v = c.y, w = c.z;
  const double mu = 1.0 - u, mv = 1.0 - v, mw = 1.0 - w;
  weights[0] = mu * mv * mw;
  weights[1] = u * mv * mw;
  weights[2] = u * v * mw;
  weights[3] = mu * v * mw;
  weights[4] = mu * mv * w;
  weights[5] = u * mv * w;
  weights[6] = u * v * w;
  weights[7] = mu * v * w;
}

// The 24 derivatives at c: by u, by v, by w.
inline void derivsAt(const KbVec3<double>& c, double* d) {
  const double u = c.x, v = c.y, w = c.z;
  const double mu = 1.0 - u, mv = 1.0 - v, mw = 1.0 - w;
  // by u
  d[0] = -mv * mw;
  d[1] = mv * mw;
  d[2] = v * mw;
  d[3] = -v * mw;
  d[4] = -mv * w;
  d[5] = mv * w;
  d[6] = v * w;
  d[7] = -v * w;
  // by v
  d[8] = -mu * mw;
  d[9] = -u * mw;
  d[10] = u * mw;
  d[11] = mu * mw;
  d[12] = -mu * w;
  d[13] = -u * w;
  d[14] = u * w;
  d[15] = mu * w;
  // by w
  d[16] = -mu * mv;
  d[17] = -u * mv;
  d[18] = -u * v;
  d[19] = -mu * v;
  d[20] = mu * mv;
  d[21] = u * mv;
  d[22] = u * v;
  d[23] = mu * v;
}

// The Newton inversion of a point, with whether it settled.
KxCellKernelTools::Inversion invert(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                    const KbVec3<double>& point) {
  return kx_newton::volumeInversion<kNumNodes, &valuesAt, &derivsAt>(geometry, cell, point);
}

}  // namespace

const double KxHexahedronCellExtract::s_nodesIsoParametricCoords[8][3] = {
    {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};

bool KxHexahedronCellExtract::s_isInit = false;

KbVec3<double> KxHexahedronCellExtract::getIsoParametricCoord(std::size_t nodeIndex) {
  return KxCellKernelTools::nodeIsoCoord(s_nodesIsoParametricCoords, nodeIndex);
}

KbVec3<double> KxHexahedronCellExtract::getIsoParametricCoord(const KiGeometryI& geometry,
                                                              const KiVolumeCell* cell,
                                                              const KbVec3<double>& point) {
  return invert(geometry, cell, point).coord;
}

void KxHexahedronCellExtract::getWeight(const KbVec3<double>& c, std::vector<double>& weights) {
  KxCellKernelTools::requireSize(weights, kNumNodes, "weights");
  valuesAt(c, weights.data());
}

void KxHexahedronCellExtract::getWeight(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                        const KbVec3<double>& point, std::vector<double>& weights) {
  getWeight(getIsoParametricCoord(geometry, cell, point), weights);
}

void KxHexahedronCellExtract::getDerivs(const KbVec3<double>& c, std::vector<double>& d) {
  KxCellKernelTools::requireSize(d, 3 * kNumNodes, "derivatives");
  derivsAt(c, d.data());
}

bool KxHexahedronCellExtract::isPointInsideCell(const KiGeometryI& geometry,
                                                const KiVolumeCell* cell,
                                                const KbVec3<double>& point,
                                                std::vector<double>& weights) {
  const KxCellKernelTools::Inversion inversion = invert(geometry, cell, point);
  if (!KxCellKernelTools::settledInCube(inversion)) return false;
  getWeight(inversion.coord, weights);
  return true;
}

double KxHexahedronCellExtract::getLongestEdgeLength(const KiGeometryI& geometry,
                                                     const KiVolumeCell* cell) {
  return KxCellKernelTools::longestEdgeLength(geometry, cell, kEdges);
}

double KxHexahedronCellExtract::getShortestEdgeLength(const KiGeometryI& geometry,
                                                      const KiVolumeCell* cell) {
  return KxCellKernelTools::shortestEdgeLength(geometry, cell, kEdges);
}

double KxHexahedronCellExtract::getVolume(const KiGeometryI& geometry, const KiVolumeCell* cell) {
  return KxCellKernelTools::tetrahedraVolume(geometry, cell, kTetrahedra);
}
