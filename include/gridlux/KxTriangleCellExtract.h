// Geometry kernel of the linear 3-node triangle in space: closed-form inversion, weights, sizes.
#pragma once

#include <cstddef>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiCell.h"
#include "gridlux/KiGeometry.h"

/// Static operations on a linear triangle with nodes 0..2 at (0,0), (1,0), (0,1).
///
/// A point is projected orthogonally onto the triangle's plane before it is inverted. Weight
/// vectors are sized by the caller (3 entries). Every operation is reentrant.
class GRIDLUX_API KxTriangleCellExtract {
 public:
  KxTriangleCellExtract& operator=(const KxTriangleCellExtract&) { return *this; }

  /// Iso-parametric coordinate of local node nodeIndex (below 3; an assertion in debug builds,
  /// std::out_of_range otherwise).
  static KbVec3<double> getIsoParametricCoord(std::size_t nodeIndex);
  /// (u, v, 0) of the point's projection; (-1,-1,-1) for collinear nodes.
  static KbVec3<double> getIsoParametricCoord(const KiGeometryI& geometry,
                                              const KiSurfaceCell* cell,
                                              const KbVec3<double>& point);
  /// Writes 1-u-v, u, v.
  static void getWeight(const KbVec3<double>& isoCoord, std::vector<double>& weights);
  /// Weights at a point; no inside check.
  static void getWeight(const KiGeometryI& geometry, const KiSurfaceCell* cell,
                        const KbVec3<double>& point, std::vector<double>& weights);
  /// Writes the 3 weights, then answers whether each lies strictly within (-1e-5, 1.00001); the
  /// weights stay written either way.
  static bool isPointInsideCell(const KiGeometryI& geometry, const KiSurfaceCell* cell,
                                const KbVec3<double>& point, std::vector<double>& weights);
  static double getLongestEdgeLength(const KiGeometryI& geometry, const KiSurfaceCell* cell);
  static double getShortestEdgeLength(const KiGeometryI& geometry, const KiSurfaceCell* cell);

  /// Iso-parametric coordinates of the 3 nodes.
  static const double s_nodesIsoParametricCoords[3][3];
};
