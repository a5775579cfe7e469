// General polygon kernel: Newell normal, area and cotangent (Wachspress) weights.
#include "gridlux/KxPolygonCellExtract.h"

#include <cmath>
#include <utility>

#include "cells/KxCellKernelTools.h"

namespace {

// Interpolates and measures on a polygon whose node count is read from the cell at run time. The
// weight query and the inside test share one weight computation, which walks the corners and stops
// early at a node or at a negative weight; the inside test also uses how it ended. The two edge
// length queries share a visitor over the boundary. Node coordinates are read anew on each call,
// and no method here reads the init flag.
constexpr double kMinDenominator = 1e-6;
constexpr double kAtNodeDistance = 1e-6;

// Keeps a cotangent denominator away from zero, with its sign; an exact zero becomes positive.
double clampDenominator(double t) {
  // Keeping the sign matters because it tells on which side of an edge the point lies: -2e-7
  // becomes -1e-6, 0 becomes 1e-6, and 0.5 passes unchanged.
  if (t > -kMinDenominator && t < 0.0) return -kMinDenominator;
  if (t >= 0.0 && t < kMinDenominator) return kMinDenominator;
  return t;
}

using WeightOutcome = KxCellKernelTools::WeightOutcome;

// Each node's raw weight is the sum of the cotangents between the direction to the point and its
// two edges, divided by the squared distance. Only the kNormalised and kAtNode outcomes leave
// weights that sum to one.
WeightOutcome computeWeights(const KiGeometryI& geometry, const KiSurfaceCell* cell,
                             const KbVec3<double>& point, std::vector<double>& weights) {
  KxCellKernelTools::requireCell(cell, 0);
  const std::size_t n = cell->getNumNodes();
  KxCellKernelTools::requireSize(weights, n, "weights");
  for (std::size_t i = 0; i < n; ++i) weights[i] = 0.0;
  if (n == 0) return WeightOutcome::kNoNodes;
  std::vector<KbVec3<double>> x;
  KxCellKernelTools::readNodes(geometry, cell, n, x);
  const KbVec3<double> normal = KxCellKernelTools::newellNormal(x);

  double sum = 0.0;
  // The walk starts with the last node as predecessor, which closes the polygon.
  std::size_t prev = n - 1;
  for (std::size_t i = 0; i < n; ++i) {
    const KbVec3<double> d = point - x[i];
    const double r2 = d.sqrLength();
    // Tested before the division by r2, which would blow up at a node.
    if (std::sqrt(r2) < kAtNodeDistance) {
      // Nodes visited earlier already hold raw weights, so all are cleared before this one gets 1.
      for (std::size_t k = 0; k < n; ++k) weights[k] = 0.0;
      weights[i] = 1.0;
      return WeightOutcome::kAtNode;
    }
    const KbVec3<double> eNext = x[(i + 1) % n] - x[i];
    const KbVec3<double> ePrev = x[prev] - x[i];
    const double t1 = clampDenominator(normal.dot(eNext.cross(d)));
    const double t2 = clampDenominator(normal.dot(d.cross(ePrev)));
    // At the centre of a unit square, with normal (0, 0, 1) and counterclockwise nodes, both terms
    // are 0.5 / 0.5 = 1, so w is 2, then 4 after the division by r2 = 0.5; the four weights
    // normalise to 0.25.
    double w = eNext.dot(d) / t1 + ePrev.dot(d) / t2;
    // The walk ends here with earlier weights raw, this one negative and later ones zero.
    if (w < 0.0) {
      weights[i] = w;
      return WeightOutcome::kNegative;
    }
    w /= r2;
    weights[i] = w;
    sum += w;
    prev = i;
  }
  // A zero sum (degenerate polygon) cannot be normalised; the raw weights are then all zero.
  if (sum == 0.0) return WeightOutcome::kZeroSum;
  for (std::size_t i = 0; i < n; ++i) weights[i] /= sum;
  return WeightOutcome::kNormalised;
}

// Visits the lengths of the polygon's boundary edges.
auto boundaryEdgeLengths(const KiGeometryI& geometry, const KiSurfaceCell* cell) {
  std::vector<KbVec3<double>> x;
  KxCellKernelTools::readNodes(geometry, cell, cell->getNumNodes(), x);
  // The closure owns the coordinates, so it stays usable after this function returns. The modulo
  // adds the closing edge from the last node to the first.
  return [x = std::move(x)](auto&& sink) {
    const std::size_t n = x.size();
    for (std::size_t i = 0; i < n; ++i) sink(KxCellKernelTools::distance(x[i], x[(i + 1) % n]));
  };
}

}  // namespace

bool KxPolygonCellExtract::s_isInit = false;

bool KxPolygonCellExtract::initClass() {
  s_isInit = true;
  return true;
}

void KxPolygonCellExtract::exitClass() { s_isInit = false; }

double KxPolygonCellExtract::cot(const KbVec3<double>& a, const KbVec3<double>& b,
                                 const KbVec3<double>& n) {
  // The sign follows n: for a = (1, 0, 0), b = (1, 1, 0) and n = (0, 0, 1) the result is 1, and
  // with n reversed it is -1. Parallel vectors give a large finite value.
  return a.dot(b) / clampDenominator(a.cross(b).dot(n));
}

KbVec3<double> KxPolygonCellExtract::getNormal(const KiGeometryI& geometry,
                                               const KiSurfaceCell* cell) {
  std::vector<KbVec3<double>> x;
  KxCellKernelTools::readNodes(geometry, cell, cell->getNumNodes(), x);
  return KxCellKernelTools::newellNormal(x);
}

double KxPolygonCellExtract::getArea(const KiGeometryI& geometry, const KiSurfaceCell* cell) {
  std::vector<KbVec3<double>> x;
  const std::size_t n = cell->getNumNodes();
  KxCellKernelTools::readNodes(geometry, cell, n, x);
  const KbVec3<double> normal = KxCellKernelTools::newellNormal(x);
  KbVec3<double> s(0.0, 0.0, 0.0);
  // Over a closed boundary these cross products add up to twice the vector area, wherever the
  // origin lies. For a unit square the sum has length 2, hence the halving below, and fabs makes
  // the node order irrelevant.
  for (std::size_t i = 0; i < n; ++i) s += x[i].cross(x[(i + 1) % n]);
  return std::fabs(normal.dot(s)) / 2.0;
}

double KxPolygonCellExtract::getLongestEdgeLength(const KiGeometryI& geometry,
                                                  const KiSurfaceCell* cell) {
  return KxCellKernelTools::largestOf(boundaryEdgeLengths(geometry, cell));
}

double KxPolygonCellExtract::getShortestEdgeLength(const KiGeometryI& geometry,
                                                   const KiSurfaceCell* cell) {
  return KxCellKernelTools::smallestOf(boundaryEdgeLengths(geometry, cell));
}

void KxPolygonCellExtract::getWeight(const KiGeometryI& geometry, const KiSurfaceCell* cell,
                                     const KbVec3<double>& point, std::vector<double>& weights) {
  // The outcome is dropped, so the caller cannot tell from this call whether the weights were
  // normalised.
  computeWeights(geometry, cell, point, weights);
}

bool KxPolygonCellExtract::isPointInsideCell(const KiGeometryI& geometry, const KiSurfaceCell* cell,
                                             const KbVec3<double>& point,
                                             std::vector<double>& weights) {
  return KxCellKernelTools::isInsideByWeights(computeWeights(geometry, cell, point, weights),
                                              weights, cell->getNumNodes());
}
