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

// The 8 shape-function values at c into weights, which must hold them.
void weightsAt(const KbVec3<double>& c, std::vector<double>& weights) {
  KxCellKernelTools::requireSize(weights, kNumNodes, "weights");
  valuesAt(c, weights.data());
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

// Two doubles, one operation for both (GCC and Clang vector extension; plain doubles where the
// target has no vector unit).
typedef double Pair __attribute__((vector_size(16)));

// The mapping of kx_newton::VolumeMap over valuesAt and derivsAt, the same operations in the same
// order, two lanes at a time: per node i, lanes (value i, derivative i by u) and (by v, by w)
// scaled by each node coordinate build (X, Xu) and (Xv, Xw) per axis. The products of each value
// and derivative are those of valuesAt and derivsAt, and every sum adds its terms in node order
// from zero. A product and its sum are separate statements, so nothing fuses them.
class TrilinearMap {
 public:
  TrilinearMap(const KbVec3<double>* x, const KbVec3<double>& point) : m_x(x), m_point(point) {}

  // Inlined into each call of the iteration, so that the first step's constant coordinate folds
  // its shape-function factors.
  __attribute__((always_inline)) bool change(const KbVec3<double>& c, KbVec3<double>& delta) {
    const double u = c.x, v = c.y, w = c.z;
    const double mu = 1.0 - u, mv = 1.0 - v, mw = 1.0 - w;
    const double muMv = mu * mv, uMv = u * mv, uV = u * v, muV = mu * v;
    const Pair byMw = {mw, mw}, byW = {w, w};
    // Per node of the face w = 0 and of its twin on w = 1: the value and the derivative by u
    // before their factor in w.
    const Pair inFace[4] = {Pair{muMv, -mv}, Pair{uMv, mv}, Pair{uV, v}, Pair{muV, -v}};
    Pair first[kNumNodes], second[kNumNodes];
    for (std::size_t i = 0; i < 4; ++i) {
      first[i] = inFace[i] * byMw;
      first[i + 4] = inFace[i] * byW;
    }
    const Pair mwMv = {mw, mv}, mwV = {mw, v}, wMv = {w, mv}, wV = {w, v};
    second[0] = Pair{-mu, -mu} * mwMv;
    second[1] = Pair{-u, -u} * mwMv;
    second[2] = Pair{u, -u} * mwV;
    second[3] = Pair{mu, -mu} * mwV;
    second[4] = Pair{-mu, mu} * wMv;
    second[5] = Pair{-u, u} * wMv;
    second[6] = Pair{u, u} * wV;
    second[7] = Pair{mu, mu} * wV;
    Pair sumFirst[3] = {}, sumSecond[3] = {};
    // Unrolled, so that the six sums stay in registers.
#pragma GCC unroll 8
    for (std::size_t i = 0; i < kNumNodes; ++i) {
#pragma GCC unroll 3
      for (std::size_t a = 0; a < 3; ++a) {
        const Pair spread = {m_x[i][a], m_x[i][a]};
        const Pair termFirst = spread * first[i];
        const Pair termSecond = spread * second[i];
        sumFirst[a] += termFirst;
        sumSecond[a] += termSecond;
      }
    }
    const KbVec3<double> r =
        KbVec3<double>(sumFirst[0][0], sumFirst[1][0], sumFirst[2][0]) - m_point;
    const KbVec3<double> Xu(sumFirst[0][1], sumFirst[1][1], sumFirst[2][1]);
    const KbVec3<double> Xv(sumSecond[0][0], sumSecond[1][0], sumSecond[2][0]);
    const KbVec3<double> Xw(sumSecond[0][1], sumSecond[1][1], sumSecond[2][1]);
    const double D = kx_newton::det3(Xu, Xv, Xw);
    if (D == 0.0) return false;
    delta = KbVec3<double>(kx_newton::det3(r, Xv, Xw) / D, kx_newton::det3(Xu, r, Xw) / D,
                           kx_newton::det3(Xu, Xv, r) / D);
    return true;
  }

  double squaredResidual(const KbVec3<double>& c) {
    double w[kNumNodes];
    valuesAt(c, w);
    KbVec3<double> X;
    for (std::size_t i = 0; i < kNumNodes; ++i) X += m_x[i] * w[i];
    return (X - m_point).sqrLength();
  }

 private:
  const KbVec3<double>* m_x;
  const KbVec3<double>& m_point;
};

// The Newton inversion of a point, with whether it settled.
KxCellKernelTools::Inversion invert(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                    const KbVec3<double>& point) {
  return kx_newton::volumeInversion<kNumNodes, TrilinearMap>(geometry, cell, point);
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
  weightsAt(c, weights);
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
  weightsAt(inversion.coord, weights);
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
