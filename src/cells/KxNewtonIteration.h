// The Newton iteration that inverts the mapping of a cell, over the caller's storage of its nodes
// and shape-function values.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

#include "cells/KxCellKernelTools.h"

// A Shape gives a cell type's shape functions at an iso-parametric coordinate, into storage of its
// own: size() is the node count n; evaluate(c) computes the values and the derivatives,
// evaluateValues(c) the values only; values() points at the n values, derivs() at the derivatives
// by u, by v (and by w), n each. The iteration does the same arithmetic in the same order whatever
// the Shape, and a kernel's own map (volumeInversion) computes as VolumeMap does, so that its
// inversion equals the one over the vectors of KxCellKernelTools::ShapeFn to the last bit.
namespace kx_newton {

using Tools = KxCellKernelTools;

// Determinant of the 3x3 matrix with columns a, b, c.
inline double det3(const KbVec3<double>& a, const KbVec3<double>& b, const KbVec3<double>& c) {
  return a.x * (b.y * c.z - c.y * b.z) - b.x * (a.y * c.z - c.y * a.z) +
         c.x * (a.y * b.z - b.y * a.z);
}

// Whether every change of a Newton step is below tol in absolute value (a NaN is not).
inline bool isSmall(const KbVec3<double>& change, double tol) {
  return std::fabs(change.x) < tol && std::fabs(change.y) < tol && std::fabs(change.z) < tol;
}

// The mapping of a volume cell: the Newton change J^-1 (X(c) - P) and the squared residual.
template <class Shape>
class VolumeMap {
 public:
  VolumeMap(Shape& shape, const KbVec3<double>* x, const KbVec3<double>& point)
      : m_shape(shape), m_x(x), m_point(point) {}

  // False when the Jacobian determinant is exactly zero.
  bool change(const KbVec3<double>& c, KbVec3<double>& delta) {
    m_shape.evaluate(c);
    const double* w = m_shape.values();
    const double* d = m_shape.derivs();
    const std::size_t n = m_shape.size();
    KbVec3<double> X, Xu, Xv, Xw;
    for (std::size_t i = 0; i < n; ++i) {
      X += m_x[i] * w[i];
      Xu += m_x[i] * d[i];
      Xv += m_x[i] * d[n + i];
      Xw += m_x[i] * d[2 * n + i];
    }
    const KbVec3<double> r = X - m_point;
    const double D = det3(Xu, Xv, Xw);
    if (D == 0.0) return false;
    delta = KbVec3<double>(det3(r, Xv, Xw) / D, det3(Xu, r, Xw) / D, det3(Xu, Xv, r) / D);
    return true;
  }

  double squaredResidual(const KbVec3<double>& c) {
    m_shape.evaluateValues(c);
    const double* w = m_shape.values();
    KbVec3<double> X;
    for (std::size_t i = 0; i < m_shape.size(); ++i) X += m_x[i] * w[i];
    return (X - m_point).sqrLength();
  }

 private:
  Shape& m_shape;
  const KbVec3<double>* m_x;
  const KbVec3<double>& m_point;
};

// The mapping of a surface cell in its two kept axes a and b; changes and coordinates keep w = 0.
template <class Shape>
class SurfaceMap {
 public:
  SurfaceMap(Shape& shape, const KbVec3<double>* x, const KbVec3<double>& point, std::size_t a,
             std::size_t b)
      : m_shape(shape), m_x(x), m_point(point), m_a(a), m_b(b) {}

  bool change(const KbVec3<double>& c, KbVec3<double>& delta) {
    m_shape.evaluate(c);
    const double* w = m_shape.values();
    const double* d = m_shape.derivs();
    const std::size_t n = m_shape.size(), a = m_a, b = m_b;
    double Xa = 0, Xb = 0, J00 = 0, J01 = 0, J10 = 0, J11 = 0;
    for (std::size_t i = 0; i < n; ++i) {
      Xa += w[i] * m_x[i][a];
      Xb += w[i] * m_x[i][b];
      J00 += d[i] * m_x[i][a];
      J01 += d[n + i] * m_x[i][a];
      J10 += d[i] * m_x[i][b];
      J11 += d[n + i] * m_x[i][b];
    }
    const double D = J00 * J11 - J10 * J01;
    if (D == 0.0) return false;
    const double r0 = Xa - m_point[a];
    const double r1 = Xb - m_point[b];
    delta = KbVec3<double>((J11 * r0 - J01 * r1) / D, (J00 * r1 - J10 * r0) / D, 0.0);
    return true;
  }

  double squaredResidual(const KbVec3<double>& c) {
    m_shape.evaluateValues(c);
    const double* w = m_shape.values();
    double Xa = 0, Xb = 0;
    for (std::size_t i = 0; i < m_shape.size(); ++i) {
      Xa += w[i] * m_x[i][m_a];
      Xb += w[i] * m_x[i][m_b];
    }
    const double r0 = Xa - m_point[m_a];
    const double r1 = Xb - m_point[m_b];
    return r0 * r0 + r1 * r1;
  }

 private:
  Shape& m_shape;
  const KbVec3<double>* m_x;
  const KbVec3<double>& m_point;
  std::size_t m_a;
  std::size_t m_b;
};

// Coordinates this far outside the unit cube cannot be accepted after refinement: they are left
// as settled, unrefined.
constexpr double kRefineMargin = 0.01;

inline bool isNearUnitCube(const KbVec3<double>& c) {
  const double lo = -kRefineMargin, hi = 1.0 + kRefineMargin;
  return c.x > lo && c.x < hi && c.y > lo && c.y < hi && c.z > lo && c.z < hi;
}

// Squared residual below which the damped iteration has settled: kNewtonRebuild of the diagonal
// of the box of the n nodes x, plus the rounding of coordinates of the nodes' and the point's
// magnitude; -1 (never met) when a coordinate is not finite.
inline double settledSquaredResidual(const KbVec3<double>* x, std::size_t n,
                                     const KbVec3<double>& point) {
  KbVec3<double> lo = x[0], hi = x[0];
  double magnitude = 0.0;
  for (std::size_t a = 0; a < 3; ++a) {
    if (!std::isfinite(point[a])) return -1.0;
    magnitude = std::max(magnitude, std::fabs(point[a]));
  }
  for (std::size_t i = 0; i < n; ++i) {
    const KbVec3<double>& p = x[i];
    for (std::size_t a = 0; a < 3; ++a) {
      if (!std::isfinite(p[a])) return -1.0;
      lo[a] = std::min(lo[a], p[a]);
      hi[a] = std::max(hi[a], p[a]);
      magnitude = std::max(magnitude, std::fabs(p[a]));
    }
  }
  const double tol = Tools::kNewtonRebuild * (hi - lo).length() + 1e-14 * magnitude;
  return tol * tol;
}

// Continues a settled iteration while its changes shrink and are not yet below kNewtonPolish.
template <class Map>
void refine(Map& map, KbVec3<double>& c, KbVec3<double> lastChange) {
  if (!isNearUnitCube(c)) return;
  for (int step = 0; step < Tools::kNewtonPolishSteps; ++step) {
    if (isSmall(lastChange, Tools::kNewtonPolish)) return;
    KbVec3<double> delta;
    if (!map.change(c, delta)) return;
    // A change that does not shrink is rounding noise.
    if (!(delta.sqrLength() < lastChange.sqrLength())) return;
    c -= delta;
    lastChange = delta;
  }
}

// Damped Newton iteration from start: each step is halved until the residual decreases enough
// (Armijo), and the iteration settles once the squared residual is at most settled. False when
// no halving decreases the residual, the Jacobian is singular, a value is not finite, or the
// steps run out.
template <class Map>
bool dampedNewton(Map& map, const KbVec3<double>& start, double settled, KbVec3<double>& out) {
  KbVec3<double> c = start;
  double f = map.squaredResidual(c);
  for (int step = 0;; ++step) {
    if (f <= settled) {
      out = c;
      return true;
    }
    KbVec3<double> delta;
    if (step == Tools::kNewtonRescueSteps || !(f < std::numeric_limits<double>::infinity()) ||
        !map.change(c, delta))
      return false;
    double lambda = 1.0;
    KbVec3<double> trial = c - delta;
    double ft = map.squaredResidual(trial);
    for (int halving = 0; !(ft < (1.0 - 1e-4 * lambda) * f); ++halving) {
      if (halving == Tools::kNewtonRescueHalvings) return false;
      lambda *= 0.5;
      trial = c - delta * lambda;
      ft = map.squaredResidual(trial);
    }
    c = trial;
    f = ft;
  }
}

// The inversion shared by volume and surface cells of the n nodes x: Newton steps from start as
// the kernels specify, then refinement of a settled coordinate, or the damped retry of an
// unsettled one.
template <class Map>
Tools::Inversion invert(Map& map, const KbVec3<double>& start, const KbVec3<double>* x,
                        std::size_t n, const KbVec3<double>& point) {
  KbVec3<double> delta;
  // The first step apart, at start itself: a map inlined here sees the start's coordinates.
  if (!map.change(start, delta)) return {Tools::failureCoord(), false};
  KbVec3<double> result = start - delta;
  for (int step = 1;; ++step) {
    if (isSmall(delta, Tools::kNewtonTolerance)) {
      refine(map, result, delta);
      return {result, true};
    }
    if (step == Tools::kNewtonMaxSteps) break;
    const KbVec3<double> c = result;
    if (!map.change(c, delta)) return {Tools::failureCoord(), false};
    result = c - delta;
  }
  KbVec3<double> rescued;
  if (dampedNewton(map, start, settledSquaredResidual(x, n, point), rescued)) {
    return {rescued, true};
  }
  return {result, false};
}

// The coordinates of the cell's nodes I..., read in order (a braced list is evaluated in order)
// straight into the array.
template <std::size_t... I>
std::array<KbVec3<double>, sizeof...(I)> readNodes(const KiGeometryI& geometry, const KiCell* cell,
                                                   std::index_sequence<I...>) {
  return {{geometry.getCoord(cell->getNodeIndex(I))...}};
}

// KxCellKernelTools::newtonInversion of a volume cell type of N nodes over Map, built from the
// nodes and the point, that computes the changes and residuals as VolumeMap over the type's shape
// functions does, to the last bit: the nodes live on the stack.
template <std::size_t N, class Map>
Tools::Inversion volumeInversion(const KiGeometryI& geometry, const KiCell* cell,
                                 const KbVec3<double>& point) {
  Tools::requireCell(cell, N);
  const std::array<KbVec3<double>, N> x = readNodes(geometry, cell, std::make_index_sequence<N>());
  Map map(x.data(), point);
  const double s = Tools::kNewtonStart;
  return invert(map, KbVec3<double>(s, s, s), x.data(), N, point);
}

}  // namespace kx_newton
