// Numerics shared by the cell kernels: inside band, Newton inversions, edge lengths, volumes.
#pragma once

#include <cassert>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "gridlux/KbVec3.h"
#include "gridlux/KiCell.h"
#include "gridlux/KiGeometry.h"

/// Static helpers; every kernel answers its coordinate, inside and size questions through them so
/// that all cell types share one set of tolerances and one inversion scheme.
class KxCellKernelTools {
 public:
  /// Shape functions or their derivatives of a cell type at an iso-parametric coordinate.
  using ShapeFn = void (*)(const KbVec3<double>& isoCoord, std::vector<double>& values);

  static constexpr double kInsideLower = -1e-5;
  static constexpr double kInsideUpper = 1.00001;
  static constexpr double kNewtonStart = 0.5;
  static constexpr double kNewtonTolerance = 0.001;
  static constexpr int kNewtonMaxSteps = 10;
  // A settled inversion near the reference cell goes on until a change is below this, at most
  // kNewtonPolishSteps more steps, so that its weights rebuild the point.
  static constexpr double kNewtonPolish = 1e-7;
  static constexpr int kNewtonPolishSteps = 4;
  // An inversion that does not settle within kNewtonMaxSteps is retried by a damped Newton
  // iteration of at most kNewtonRescueSteps steps, each halving its step at most
  // kNewtonRescueHalvings times.
  static constexpr int kNewtonRescueSteps = 50;
  static constexpr int kNewtonRescueHalvings = 10;
  // The damped iteration settles once the point is rebuilt to this fraction of the diagonal of
  // the cell's node box (plus the rounding of the node coordinates).
  static constexpr double kNewtonRebuild = 1e-10;
  static constexpr double kFailure = -1.0;

  /// The failure value (-1,-1,-1) of a singular inversion.
  static KbVec3<double> failureCoord() { return KbVec3<double>(kFailure, kFailure, kFailure); }

  /// -1e-5 < t < 1.00001, both strict; a NaN is outside.
  static bool isInBand(double t) { return t > kInsideLower && t < kInsideUpper; }
  /// Whether each of the first n values is in the band.
  static bool allInBand(const std::vector<double>& values, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
      if (!isInBand(values[i])) return false;
    return true;
  }

  /// Contract of an index or a size given by the caller: an assertion in debug builds, a
  /// std::out_of_range naming what in release builds.
  static void requireBelow(std::size_t i, std::size_t n, const char* what) {
    if (i < n) return;
    assert(i < n && "index out of range");
    throw std::out_of_range(std::string(what) + " " + std::to_string(i) + " is not below " +
                            std::to_string(n));
  }
  /// The caller's vector holds at least n entries (same contract as requireBelow).
  template <typename T>
  static void requireSize(const std::vector<T>& values, std::size_t n, const char* what) {
    if (values.size() >= n) return;
    assert(values.size() >= n && "vector too short");
    throw std::out_of_range(std::string(what) + " vector holds " + std::to_string(values.size()) +
                            " entries, " + std::to_string(n) + " needed");
  }
  /// A derivative stride must leave room for the n values of a block.
  static void requireStride(std::size_t stride, std::size_t n) {
    if (stride < n)
      throw std::invalid_argument("derivative stride " + std::to_string(stride) +
                                  " is below the node count " + std::to_string(n));
  }
  /// The cell exists and has at least n nodes; std::invalid_argument otherwise.
  static void requireCell(const KiCell* cell, std::size_t n);

  /// Row i of a kernel's table of node iso-parametric coordinates (i below N, see requireBelow).
  template <std::size_t N>
  static KbVec3<double> nodeIsoCoord(const double (&table)[N][3], std::size_t i) {
    requireBelow(i, N, "node index");
    return KbVec3<double>(table[i][0], table[i][1], table[i][2]);
  }

  /// Replaces the content of ids by the n entries from first; returns count.
  static std::size_t assignIds(std::vector<std::size_t>& ids, const std::size_t* first,
                               std::size_t n, std::size_t count) {
    ids.assign(first, first + n);
    return count;
  }

  /// An inverted point: its coordinate, and whether an iteration settled on it. Only a settled
  /// coordinate may be judged inside; the failure value is never settled.
  struct Inversion {
    KbVec3<double> coord;
    bool settled;
  };

  /// The bands an inside test checks beyond u, v (and w of a volume): none, u + v, (u + v) + w.
  enum class Sum { kNone, kUV, kUVW };

  /// The reference cell of a kernel's inversion. A quadratic map, or the linear wedge's and
  /// pyramid's, can take more than one coordinate to a point, so an inversion whose first attempt
  /// does not settle in the cell starts again inside it: from the inverse of the map of its corner
  /// nodes (the first `corners`, with the linear shape functions of the same shape; exact for a
  /// straight-sided cell) moved to the nearest point of the cell, then from the centroid when that
  /// differs from the first start. A retry is kept only when it settles in the cell; otherwise the
  /// first attempt stands.
  struct Reference {
    Sum sum;
    KbVec3<double> centroid;
    std::size_t corners;
    ShapeFn cornerWeights;
    ShapeFn cornerDerivs;
  };

  /// Volume inversion with n nodes, start (0.5,0.5,0.5), at most 10 Cramer steps without
  /// pivoting, stopped when every change is below 0.001; an exactly zero Jacobian determinant
  /// gives the failure value. A coordinate settled near the reference cell is refined by up to
  /// kNewtonPolishSteps more steps. Without settling, a damped iteration from the start point
  /// (backtracking on the residual) settles only on a coordinate that rebuilds the point to
  /// kNewtonRebuild of the cell's node box; if it does not, the 10th iterate is returned unsettled.
  /// Given a reference cell, a result that is not settled in it is retried as Reference says.
  static Inversion newtonInversion(const KiGeometryI& geometry, const KiCell* cell,
                                   const KbVec3<double>& point, std::size_t n, ShapeFn weights,
                                   ShapeFn derivs, const Reference* reference = nullptr);
  /// The coordinate of newtonInversion.
  static KbVec3<double> newtonIsoParametricCoord(const KiGeometryI& geometry, const KiCell* cell,
                                                 const KbVec3<double>& point, std::size_t n,
                                                 ShapeFn weights, ShapeFn derivs) {
    return newtonInversion(geometry, cell, point, n, weights, derivs).coord;
  }

  /// Surface inversion in the coordinate plane that drops the axis of the largest component of
  /// normal (ties to the lower axis); the point is not projected onto the cell. Same steps,
  /// refinement, damped retry and retries in the reference cell as newtonInversion, in the two
  /// kept axes.
  static Inversion newtonSurfaceInversion(const KiGeometryI& geometry, const KiCell* cell,
                                          const KbVec3<double>& point, std::size_t n,
                                          ShapeFn weights, ShapeFn derivs,
                                          const KbVec3<double>& normal,
                                          const Reference* reference = nullptr);
  /// The coordinate of newtonSurfaceInversion.
  static KbVec3<double> newtonSurfaceIsoParametricCoord(const KiGeometryI& geometry,
                                                        const KiCell* cell,
                                                        const KbVec3<double>& point, std::size_t n,
                                                        ShapeFn weights, ShapeFn derivs,
                                                        const KbVec3<double>& normal) {
    return newtonSurfaceInversion(geometry, cell, point, n, weights, derivs, normal).coord;
  }

  /// A settled inversion whose u, v and w are in the band (see isInBand); a NaN fails.
  static bool settledInCube(const Inversion& inversion) {
    const KbVec3<double>& c = inversion.coord;
    return inversion.settled && isInBand(c.x) && isInBand(c.y) && isInBand(c.z);
  }
  /// A settled inversion whose u and v are in the band (w of a surface coordinate is 0).
  static bool settledInSquare(const Inversion& inversion) {
    const KbVec3<double>& c = inversion.coord;
    return inversion.settled && isInBand(c.x) && isInBand(c.y);
  }

  /// A settled inversion in the reference cell: u, v (and w of a volume, dims 3) in the band,
  /// then the sum of the reference cell, in the order of the kernels' inside tests.
  static bool settledIn(const Inversion& inversion, const Reference& reference, std::size_t dims) {
    if (!(dims == 3 ? settledInCube(inversion) : settledInSquare(inversion))) return false;
    const KbVec3<double>& c = inversion.coord;
    if (reference.sum == Sum::kUV) return isInBand(c.x + c.y);
    if (reference.sum == Sum::kUVW) return isInBand((c.x + c.y) + c.z);
    return true;
  }

  /// Axis dropped for a planar inversion: the largest |component|, ties to the lower axis.
  static int droppedAxis(const KbVec3<double>& normal);

  /// Coordinate of local node i of the cell (the cell checked by requireCell).
  static KbVec3<double> nodeCoord(const KiGeometryI& geometry, const KiCell* cell, std::size_t i) {
    requireCell(cell, i + 1);
    return geometry.getCoord(cell->getNodeIndex(i));
  }

  static double distance(const KbVec3<double>& a, const KbVec3<double>& b);

  /// Largest of the values visit(sink) passes to sink, at least 0.
  template <typename Visit>
  static double largestOf(const Visit& visit) {
    double largest = 0.0;
    visit([&largest](double v) {
      if (v > largest) largest = v;
    });
    return largest;
  }
  /// Smallest of the values visit(sink) passes to sink, at most the largest finite double.
  template <typename Visit>
  static double smallestOf(const Visit& visit) {
    double smallest = std::numeric_limits<double>::max();
    visit([&smallest](double v) {
      if (v < smallest) smallest = v;
    });
    return smallest;
  }

  /// Longest of the listed edges (pairs of local nodes), at least 0.
  static double longestEdgeLength(const KiGeometryI& geometry, const KiCell* cell,
                                  const int (*edges)[2], std::size_t numEdges);
  template <std::size_t N>
  static double longestEdgeLength(const KiGeometryI& geometry, const KiCell* cell,
                                  const int (&edges)[N][2]) {
    return longestEdgeLength(geometry, cell, edges, N);
  }
  /// Shortest of the listed edges, at most the largest finite double.
  static double shortestEdgeLength(const KiGeometryI& geometry, const KiCell* cell,
                                   const int (*edges)[2], std::size_t numEdges);
  template <std::size_t N>
  static double shortestEdgeLength(const KiGeometryI& geometry, const KiCell* cell,
                                   const int (&edges)[N][2]) {
    return shortestEdgeLength(geometry, cell, edges, N);
  }

  /// Sum of the unsigned volumes of the listed tetrahedra (quadruples of local nodes).
  static double tetrahedraVolume(const KiGeometryI& geometry, const KiCell* cell,
                                 const int (*tetrahedra)[4], std::size_t numTetrahedra);
  template <std::size_t N>
  static double tetrahedraVolume(const KiGeometryI& geometry, const KiCell* cell,
                                 const int (&tetrahedra)[N][4]) {
    return tetrahedraVolume(geometry, cell, tetrahedra, N);
  }

  /// How a generalised-barycentric weight computation ended.
  enum class WeightOutcome { kNoNodes, kAtNode, kNegative, kZeroSum, kNormalised };
  /// The inside answer of the polygon and polyhedron kernels: weights that were normalised or
  /// snapped to a node, with none of the first n negative.
  static bool isInsideByWeights(WeightOutcome outcome, const std::vector<double>& weights,
                                std::size_t n) {
    if (outcome == WeightOutcome::kNoNodes || outcome == WeightOutcome::kZeroSum) return false;
    for (std::size_t i = 0; i < n; ++i)
      if (weights[i] < 0.0) return false;
    return true;
  }

  /// Unit normal of a closed polygon by Newell's method; (0,0,0) when degenerate or empty.
  static KbVec3<double> newellNormal(const std::vector<KbVec3<double>>& points);

  /// Fills a vector of the n node coordinates of a cell (the cell checked by requireCell).
  static void readNodes(const KiGeometryI& geometry, const KiCell* cell, std::size_t n,
                        std::vector<KbVec3<double>>& coords);
};
