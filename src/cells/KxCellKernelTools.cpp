// Numerics shared by the cell kernels.
#include "cells/KxCellKernelTools.h"

#include <algorithm>
#include <cmath>

namespace {

// Determinant of the 3x3 matrix with columns a, b, c.
double det3(const KbVec3<double>& a, const KbVec3<double>& b, const KbVec3<double>& c) {
  return a.x * (b.y * c.z - c.y * b.z) - b.x * (a.y * c.z - c.y * a.z) +
         c.x * (a.y * b.z - b.y * a.z);
}

}  // namespace

double KxCellKernelTools::distance(const KbVec3<double>& a, const KbVec3<double>& b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  const double dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void KxCellKernelTools::requireCell(const KiCell* cell, std::size_t n) {
  if (cell == nullptr) throw std::invalid_argument("null cell given to a cell kernel");
  const std::size_t have = cell->getNumNodes();
  if (have < n)
    throw std::invalid_argument("cell of " + std::to_string(have) + " nodes given to a kernel of " +
                                std::to_string(n) + " nodes");
}

void KxCellKernelTools::readNodes(const KiGeometryI& geometry, const KiCell* cell, std::size_t n,
                                  std::vector<KbVec3<double>>& coords) {
  requireCell(cell, n);
  coords.resize(n);
  for (std::size_t i = 0; i < n; ++i) coords[i] = geometry.getCoord(cell->getNodeIndex(i));
}

namespace {

using Tools = KxCellKernelTools;

// Whether every change of a Newton step is below tol in absolute value (a NaN is not).
bool isSmall(const KbVec3<double>& change, double tol) {
  return std::fabs(change.x) < tol && std::fabs(change.y) < tol && std::fabs(change.z) < tol;
}

// What both cell mappings read: the nodes, the point, and the shape functions with buffers for
// their values and their derivatives along `dims` axes.
class ShapeMap {
 protected:
  ShapeMap(const std::vector<KbVec3<double>>& x, const KbVec3<double>& point,
           Tools::ShapeFn weightsFn, Tools::ShapeFn derivsFn, std::size_t dims,
           std::vector<double>& w, std::vector<double>& d)
      : m_x(x),
        m_point(point),
        m_n(x.size()),
        m_weightsFn(weightsFn),
        m_derivsFn(derivsFn),
        m_w(w),
        m_d(d) {
    m_w.assign(m_n, 0.0);
    m_d.assign(dims * m_n, 0.0);
  }

  const std::vector<KbVec3<double>>& m_x;
  const KbVec3<double>& m_point;
  std::size_t m_n;
  Tools::ShapeFn m_weightsFn;
  Tools::ShapeFn m_derivsFn;
  std::vector<double>& m_w;
  std::vector<double>& m_d;
};

// Buffers of one inversion. Each thread keeps one set, so a look-up allocates nothing once warm;
// an inversion started while the thread's set is in use (an application's getCoord probing in
// turn) gets a set of its own.
struct InversionBuffers {
  std::vector<KbVec3<double>> x;
  std::vector<double> w;
  std::vector<double> d;
  bool busy = false;
};

class InversionBuffersClaim {
 public:
  InversionBuffersClaim() {
    thread_local InversionBuffers kept;
    m_claimed = !kept.busy;
    m_buffers = m_claimed ? &kept : &m_own;
    m_buffers->busy = true;
  }
  ~InversionBuffersClaim() {
    if (m_claimed) m_buffers->busy = false;
  }
  InversionBuffersClaim(const InversionBuffersClaim&) = delete;
  InversionBuffersClaim& operator=(const InversionBuffersClaim&) = delete;
  InversionBuffers& operator*() { return *m_buffers; }

 private:
  InversionBuffers m_own;
  InversionBuffers* m_buffers;
  bool m_claimed;
};

// The mapping of a volume cell: the Newton change J^-1 (X(c) - P) and the squared residual.
class VolumeMap : ShapeMap {
 public:
  VolumeMap(const std::vector<KbVec3<double>>& x, const KbVec3<double>& point,
            Tools::ShapeFn weightsFn, Tools::ShapeFn derivsFn, std::vector<double>& w,
            std::vector<double>& d)
      : ShapeMap(x, point, weightsFn, derivsFn, 3, w, d) {}

  // False when the Jacobian determinant is exactly zero.
  bool change(const KbVec3<double>& c, KbVec3<double>& delta) {
    m_weightsFn(c, m_w);
    m_derivsFn(c, m_d);
    const std::size_t n = m_n;
    KbVec3<double> X, Xu, Xv, Xw;
    for (std::size_t i = 0; i < n; ++i) {
      X += m_x[i] * m_w[i];
      Xu += m_x[i] * m_d[i];
      Xv += m_x[i] * m_d[n + i];
      Xw += m_x[i] * m_d[2 * n + i];
    }
    const KbVec3<double> r = X - m_point;
    const double D = det3(Xu, Xv, Xw);
    if (D == 0.0) return false;
    delta = KbVec3<double>(det3(r, Xv, Xw) / D, det3(Xu, r, Xw) / D, det3(Xu, Xv, r) / D);
    return true;
  }

  double squaredResidual(const KbVec3<double>& c) {
    m_weightsFn(c, m_w);
    KbVec3<double> X;
    for (std::size_t i = 0; i < m_n; ++i) X += m_x[i] * m_w[i];
    return (X - m_point).sqrLength();
  }
};

// The mapping of a surface cell in its two kept axes a and b; changes and coordinates keep w = 0.
class SurfaceMap : ShapeMap {
 public:
  SurfaceMap(const std::vector<KbVec3<double>>& x, const KbVec3<double>& point,
             Tools::ShapeFn weightsFn, Tools::ShapeFn derivsFn, std::size_t a, std::size_t b,
             std::vector<double>& w, std::vector<double>& d)
      : ShapeMap(x, point, weightsFn, derivsFn, 2, w, d), m_a(a), m_b(b) {}

  bool change(const KbVec3<double>& c, KbVec3<double>& delta) {
    m_weightsFn(c, m_w);
    m_derivsFn(c, m_d);
    const std::size_t n = m_n, a = m_a, b = m_b;
    double Xa = 0, Xb = 0, J00 = 0, J01 = 0, J10 = 0, J11 = 0;
    for (std::size_t i = 0; i < n; ++i) {
      Xa += m_w[i] * m_x[i][a];
      Xb += m_w[i] * m_x[i][b];
      J00 += m_d[i] * m_x[i][a];
      J01 += m_d[n + i] * m_x[i][a];
      J10 += m_d[i] * m_x[i][b];
      J11 += m_d[n + i] * m_x[i][b];
    }
    const double D = J00 * J11 - J10 * J01;
    if (D == 0.0) return false;
    const double r0 = Xa - m_point[a];
    const double r1 = Xb - m_point[b];
    delta = KbVec3<double>((J11 * r0 - J01 * r1) / D, (J00 * r1 - J10 * r0) / D, 0.0);
    return true;
  }

  double squaredResidual(const KbVec3<double>& c) {
    m_weightsFn(c, m_w);
    double Xa = 0, Xb = 0;
    for (std::size_t i = 0; i < m_n; ++i) {
      Xa += m_w[i] * m_x[i][m_a];
      Xb += m_w[i] * m_x[i][m_b];
    }
    const double r0 = Xa - m_point[m_a];
    const double r1 = Xb - m_point[m_b];
    return r0 * r0 + r1 * r1;
  }

 private:
  std::size_t m_a;
  std::size_t m_b;
};

// Coordinates this far outside the unit cube cannot be accepted after refinement: they are left
// as settled, unrefined.
constexpr double kRefineMargin = 0.01;

bool isNearUnitCube(const KbVec3<double>& c) {
  const double lo = -kRefineMargin, hi = 1.0 + kRefineMargin;
  return c.x > lo && c.x < hi && c.y > lo && c.y < hi && c.z > lo && c.z < hi;
}

// Squared residual below which the damped iteration has settled: kNewtonRebuild of the diagonal
// of the node box, plus the rounding of coordinates of the nodes' and the point's magnitude; -1
// (never met) when a coordinate is not finite.
double settledSquaredResidual(const std::vector<KbVec3<double>>& x, const KbVec3<double>& point) {
  KbVec3<double> lo = x[0], hi = x[0];
  double magnitude = 0.0;
  for (std::size_t a = 0; a < 3; ++a) {
    if (!std::isfinite(point[a])) return -1.0;
    magnitude = std::max(magnitude, std::fabs(point[a]));
  }
  for (const KbVec3<double>& p : x) {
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

// The inversion shared by volume and surface cells: Newton steps from start as the kernels
// specify, then refinement of a settled coordinate, or the damped retry of an unsettled one.
template <class Map>
Tools::Inversion invert(Map& map, const KbVec3<double>& start, const std::vector<KbVec3<double>>& x,
                        const KbVec3<double>& point) {
  KbVec3<double> c = start;
  KbVec3<double> result = c;
  KbVec3<double> delta;
  for (int step = 0; step < Tools::kNewtonMaxSteps; ++step) {
    if (!map.change(c, delta)) return {Tools::failureCoord(), false};
    result = c - delta;
    if (isSmall(delta, Tools::kNewtonTolerance)) {
      refine(map, result, delta);
      return {result, true};
    }
    c = result;
  }
  KbVec3<double> rescued;
  if (dampedNewton(map, start, settledSquaredResidual(x, point), rescued)) return {rescued, true};
  return {result, false};
}

}  // namespace

KxCellKernelTools::Inversion KxCellKernelTools::newtonInversion(const KiGeometryI& geometry,
                                                                const KiCell* cell,
                                                                const KbVec3<double>& point,
                                                                std::size_t n, ShapeFn weightsFn,
                                                                ShapeFn derivsFn) {
  InversionBuffersClaim claim;
  InversionBuffers& buffers = *claim;
  const std::vector<KbVec3<double>>& x = buffers.x;
  readNodes(geometry, cell, n, buffers.x);
  VolumeMap map(x, point, weightsFn, derivsFn, buffers.w, buffers.d);
  return invert(map, KbVec3<double>(kNewtonStart, kNewtonStart, kNewtonStart), x, point);
}

int KxCellKernelTools::droppedAxis(const KbVec3<double>& normal) {
  int axis = 0;
  double best = std::fabs(normal.x) > 0.0 ? std::fabs(normal.x) : 0.0;
  if (std::fabs(normal.y) > best) {
    axis = 1;
    best = std::fabs(normal.y);
  }
  if (std::fabs(normal.z) > best) axis = 2;
  return axis;
}

KxCellKernelTools::Inversion KxCellKernelTools::newtonSurfaceInversion(
    const KiGeometryI& geometry, const KiCell* cell, const KbVec3<double>& point, std::size_t n,
    ShapeFn weightsFn, ShapeFn derivsFn, const KbVec3<double>& normal) {
  InversionBuffersClaim claim;
  InversionBuffers& buffers = *claim;
  const std::vector<KbVec3<double>>& x = buffers.x;
  readNodes(geometry, cell, n, buffers.x);
  const int drop = droppedAxis(normal);
  const std::size_t a = drop == 0 ? 1 : 0;
  const std::size_t b = drop == 2 ? 1 : 2;
  SurfaceMap map(x, point, weightsFn, derivsFn, a, b, buffers.w, buffers.d);
  return invert(map, KbVec3<double>(kNewtonStart, kNewtonStart, 0.0), x, point);
}

namespace {

// Visits the lengths of the listed edges of a cell.
auto edgeLengths(const KiGeometryI& geometry, const KiCell* cell, const int (*edges)[2],
                 std::size_t numEdges) {
  return [&geometry, cell, edges, numEdges](auto&& sink) {
    for (std::size_t e = 0; e < numEdges; ++e)
      sink(KxCellKernelTools::distance(
          KxCellKernelTools::nodeCoord(geometry, cell, static_cast<std::size_t>(edges[e][0])),
          KxCellKernelTools::nodeCoord(geometry, cell, static_cast<std::size_t>(edges[e][1]))));
  };
}

}  // namespace

double KxCellKernelTools::longestEdgeLength(const KiGeometryI& geometry, const KiCell* cell,
                                            const int (*edges)[2], std::size_t numEdges) {
  return largestOf(edgeLengths(geometry, cell, edges, numEdges));
}

double KxCellKernelTools::shortestEdgeLength(const KiGeometryI& geometry, const KiCell* cell,
                                             const int (*edges)[2], std::size_t numEdges) {
  return smallestOf(edgeLengths(geometry, cell, edges, numEdges));
}

double KxCellKernelTools::tetrahedraVolume(const KiGeometryI& geometry, const KiCell* cell,
                                           const int (*tetrahedra)[4], std::size_t numTetrahedra) {
  double sum = 0.0;
  for (std::size_t t = 0; t < numTetrahedra; ++t) {
    const KbVec3<double> xa = nodeCoord(geometry, cell, static_cast<std::size_t>(tetrahedra[t][0]));
    const KbVec3<double> xb = nodeCoord(geometry, cell, static_cast<std::size_t>(tetrahedra[t][1]));
    const KbVec3<double> xc = nodeCoord(geometry, cell, static_cast<std::size_t>(tetrahedra[t][2]));
    const KbVec3<double> xd = nodeCoord(geometry, cell, static_cast<std::size_t>(tetrahedra[t][3]));
    sum += std::fabs((xd - xa).dot((xc - xa).cross(xb - xa)));
  }
  return sum / 6.0;
}

KbVec3<double> KxCellKernelTools::newellNormal(const std::vector<KbVec3<double>>& points) {
  KbVec3<double> normal(0.0, 0.0, 0.0);
  const std::size_t n = points.size();
  if (n == 0) return normal;
  KbVec3<double> p = points[0];
  for (std::size_t i = 1; i <= n; ++i) {
    const KbVec3<double>& c = points[i % n];
    normal.x += (p.y - c.y) * (p.z + c.z);
    normal.y += (p.z - c.z) * (p.x + c.x);
    normal.z += (p.x - c.x) * (p.y + c.y);
    p = c;
  }
  normal.normalize();
  return normal;
}
