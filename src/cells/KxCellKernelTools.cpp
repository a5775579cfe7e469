// Numerics shared by the cell kernels.
#include "cells/KxCellKernelTools.h"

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

KbVec3<double> KxCellKernelTools::newtonIsoParametricCoord(const KiGeometryI& geometry,
                                                           const KiCell* cell,
                                                           const KbVec3<double>& point,
                                                           std::size_t n, ShapeFn weightsFn,
                                                           ShapeFn derivsFn) {
  std::vector<KbVec3<double>> x;
  readNodes(geometry, cell, n, x);
  std::vector<double> w(n, 0.0);
  std::vector<double> d(3 * n, 0.0);

  KbVec3<double> c(kNewtonStart, kNewtonStart, kNewtonStart);
  KbVec3<double> result = c;
  for (int step = 0; step < kNewtonMaxSteps; ++step) {
    weightsFn(c, w);
    derivsFn(c, d);
    KbVec3<double> X, Xu, Xv, Xw;
    for (std::size_t i = 0; i < n; ++i) {
      X += x[i] * w[i];
      Xu += x[i] * d[i];
      Xv += x[i] * d[n + i];
      Xw += x[i] * d[2 * n + i];
    }
    const KbVec3<double> r = X - point;
    const double D = det3(Xu, Xv, Xw);
    if (D == 0.0) return failureCoord();
    const double du = det3(r, Xv, Xw) / D;
    const double dv = det3(Xu, r, Xw) / D;
    const double dw = det3(Xu, Xv, r) / D;
    result = KbVec3<double>(c.x - du, c.y - dv, c.z - dw);
    if (std::fabs(du) < kNewtonTolerance && std::fabs(dv) < kNewtonTolerance &&
        std::fabs(dw) < kNewtonTolerance)
      break;
    c = result;
  }
  return result;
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

KbVec3<double> KxCellKernelTools::newtonSurfaceIsoParametricCoord(
    const KiGeometryI& geometry, const KiCell* cell, const KbVec3<double>& point, std::size_t n,
    ShapeFn weightsFn, ShapeFn derivsFn, const KbVec3<double>& normal) {
  std::vector<KbVec3<double>> x;
  readNodes(geometry, cell, n, x);
  std::vector<double> w(n, 0.0);
  std::vector<double> d(2 * n, 0.0);

  const int drop = droppedAxis(normal);
  const std::size_t a = drop == 0 ? 1 : 0;
  const std::size_t b = drop == 2 ? 1 : 2;

  KbVec3<double> result(kNewtonStart, kNewtonStart, 0.0);
  KbVec3<double> c(kNewtonStart, kNewtonStart, 0.0);
  for (int step = 0; step < kNewtonMaxSteps; ++step) {
    weightsFn(c, w);
    derivsFn(c, d);
    double Xa = 0, Xb = 0, J00 = 0, J01 = 0, J10 = 0, J11 = 0;
    for (std::size_t i = 0; i < n; ++i) {
      Xa += w[i] * x[i][a];
      Xb += w[i] * x[i][b];
      J00 += d[i] * x[i][a];
      J01 += d[n + i] * x[i][a];
      J10 += d[i] * x[i][b];
      J11 += d[n + i] * x[i][b];
    }
    const double D = J00 * J11 - J10 * J01;
    if (D == 0.0) return failureCoord();
    const double r0 = Xa - point[a];
    const double r1 = Xb - point[b];
    const double du = (J11 * r0 - J01 * r1) / D;
    const double dv = (J00 * r1 - J10 * r0) / D;
    result.x = c.x - du;
    result.y = c.y - dv;
    if (std::fabs(du) < kNewtonTolerance && std::fabs(dv) < kNewtonTolerance) break;
    c.x = result.x;
    c.y = result.y;
  }
  return result;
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
