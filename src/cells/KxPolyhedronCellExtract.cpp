// General polyhedron kernel: facet normals, node distances and per-facet cotangent weights.
#include "gridlux/KxPolyhedronCellExtract.h"

#include <cassert>
#include <cmath>
#include <utility>

#include "cells/KxCellKernelTools.h"

namespace {

// Computes interpolation weights, an inside test, facet normals and node distances for a cell
// described by a list of facets. The weight computation first measures the point against every
// node, then adds a term for each facet corner, and finally scales and normalises the sums; the
// weight query and the inside test both run it. It relies on the node order of the facets, which
// decides the side on which the point counts as inside. The distance queries share a visitor over
// node pairs.
constexpr double kSmall = 1e-6;

using WeightOutcome = KxCellKernelTools::WeightOutcome;

double cotangent(const KbVec3<double>& a, const KbVec3<double>& b) {
  double s = a.cross(b).length();
  // The length of the cross product is never negative, so a lower bound is enough; the sign of the
  // result comes from the dot product and is negative for an obtuse angle.
  if (s < kSmall) s = kSmall;
  return a.dot(b) / s;
}

// A node's weight grows with every facet it belongs to, so it is final only after the facet loop.
// An early stop for a point behind a facet leaves raw partial sums in the weights.
WeightOutcome computeWeights(const KiGeometryI& geometry, const KiVolumeCell* cell,
                             const KbVec3<double>& point, std::vector<double>& weights) {
  KxCellKernelTools::requireCell(cell, 0);
  const std::size_t n = cell->getNumNodes();
  KxCellKernelTools::requireSize(weights, n, "weights");
  for (std::size_t i = 0; i < n; ++i) weights[i] = 0.0;
  if (n == 0) return WeightOutcome::kNoNodes;

  std::vector<KbVec3<double>> x(n);
  std::vector<KbVec3<double>> d(n);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = geometry.getCoord(cell->getNodeIndex(i));
    d[i] = point - x[i];
    // Done for all nodes before any facet, while the other weights are still zero; it also keeps
    // the later division by the cubed distance away from zero.
    if (d[i].length() < kSmall) {
      weights[i] = 1.0;
      return WeightOutcome::kAtNode;
    }
  }

  std::vector<std::size_t> facet;
  const std::size_t numFacets = cell->getNumFacets();
  for (std::size_t j = 0; j < numFacets; ++j) {
    // The call below appends, so the nodes of the previous facet must go first.
    facet.clear();
    cell->appendLocalNodesIndexOfFacet(j, facet);
    const std::size_t m = facet.size();
    // A facet of fewer than three nodes spans no plane; one that names a node the cell does not
    // have is an application error that must not read out of range.
    if (m < 3) continue;
    bool validFacet = true;
    for (std::size_t i : facet) validFacet = validFacet && i < n;
    assert(validFacet);
    if (!validFacet) continue;
    std::size_t prev = facet[m - 1];
    for (std::size_t k = 0; k < m; ++k) {
      const std::size_t i = facet[k];
      const std::size_t next = facet[(k + 1) % m];
      const KbVec3<double> ePrev = x[prev] - x[i];
      const KbVec3<double> eNext = x[next] - x[i];
      // The normal is taken at each corner, so a warped facet has a different one at each node.
      // The side it points to, set by the node order, is where D is positive and the point counts
      // as inside.
      KbVec3<double> nrm = eNext.cross(ePrev);
      nrm.normalize();
      double D = nrm.dot(d[i]);
      // A point within 1e-6 of the plane counts as just inside, on either side of it: D = -5e-7
      // becomes 1e-6, while D = -2e-6 ends the computation below.
      if (std::fabs(D) < kSmall) {
        D = kSmall;
      } else if (D < 0.0) {
        weights[i] = D;
        return WeightOutcome::kNegative;
      }
      const double c1 = cotangent(eNext, d[i]);
      const double c2 = cotangent(d[i], ePrev);
      // Distance within the corner's plane from the node to the foot of the point's perpendicular.
      const double h = (d[i] - nrm * D).length();
      // At the centre of a unit cube c1 and c2 are about 0.707, h is 0.707 and D is 0.5, so a
      // corner adds 2. Each node collects 6 from its three facets, and the eight equal weights
      // normalise to 0.125.
      weights[i] += (c1 + c2) * h / D;
      prev = i;
    }
  }

  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double len = d[i].length();
    weights[i] /= len * len * len;
    sum += weights[i];
  }
  // A zero sum (no usable facet) cannot be normalised; the scaled weights stay as they are.
  if (sum == 0.0) return WeightOutcome::kZeroSum;
  for (std::size_t i = 0; i < n; ++i) weights[i] /= sum;
  return WeightOutcome::kNormalised;
}

// Visits the distances between every two nodes of the cell.
auto nodeDistances(const KiGeometryI& geometry, const KiVolumeCell* cell) {
  std::vector<KbVec3<double>> x;
  KxCellKernelTools::readNodes(geometry, cell, cell->getNumNodes(), x);
  return [x = std::move(x)](auto&& sink) {
    const std::size_t n = x.size();
    // Starting j at i + 1 visits each pair once, 28 for eight nodes. Diagonals are included, so
    // the longest distance in a unit cube is the square root of 3, not 1.
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = i + 1; j < n; ++j) sink(KxCellKernelTools::distance(x[i], x[j]));
  };
}

}  // namespace

bool KxPolyhedronCellExtract::s_isInit = false;

bool KxPolyhedronCellExtract::initClass() {
  s_isInit = true;
  return true;
}

void KxPolyhedronCellExtract::exitClass() { s_isInit = false; }

double KxPolyhedronCellExtract::cot(const KbVec3<double>& a, const KbVec3<double>& b) {
  return cotangent(a, b);
}

KbVec3<double> KxPolyhedronCellExtract::getFacetNormal(std::size_t facet,
                                                       const KiGeometryI& geometry,
                                                       const KiVolumeCell* cell) {
  std::vector<std::size_t> ids;
  // These indices go straight to the geometry, unlike the local ones in computeWeights, which
  // index the cell's own nodes. The direction of the normal follows their order.
  cell->appendNodesIndexOfFacet(facet, ids);
  std::vector<KbVec3<double>> x(ids.size());
  for (std::size_t k = 0; k < ids.size(); ++k) x[k] = geometry.getCoord(ids[k]);
  return KxCellKernelTools::newellNormal(x);
}

double KxPolyhedronCellExtract::getLongestDistance(const KiGeometryI& geometry,
                                                   const KiVolumeCell* cell) {
  return KxCellKernelTools::largestOf(nodeDistances(geometry, cell));
}

double KxPolyhedronCellExtract::getShortestDistance(const KiGeometryI& geometry,
                                                    const KiVolumeCell* cell) {
  return KxCellKernelTools::smallestOf(nodeDistances(geometry, cell));
}

void KxPolyhedronCellExtract::getWeight(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                        const KbVec3<double>& point, std::vector<double>& weights) {
  // Weights of a point outside may come back unnormalised, and the outcome that would tell is not
  // passed on.
  computeWeights(geometry, cell, point, weights);
}

bool KxPolyhedronCellExtract::isPointInsideCell(const KiGeometryI& geometry,
                                                const KiVolumeCell* cell,
                                                const KbVec3<double>& point,
                                                std::vector<double>& weights) {
  // The outcome goes along with the weights, since the values alone do not show how the
  // computation ended.
  return KxCellKernelTools::isInsideByWeights(computeWeights(geometry, cell, point, weights),
                                              weights, cell->getNumNodes());
}
