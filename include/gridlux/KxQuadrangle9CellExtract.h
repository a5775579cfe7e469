// Geometry kernel of the 9-node biquadratic quadrangle in space: weights, derivatives, inversion,
// inside test, sub-triangles.
#pragma once

#include <cstddef>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiCell.h"
#include "gridlux/KiGeometry.h"

/// Static operations on a biquadratic quadrangle with 9 nodes, for application cells that describe
/// such cells.
///
/// Nodes 0..3 are the corners (0,0), (1,0), (1,1), (0,1), 4..7 the middles of the
/// edges 0-1, 1-2, 2-3, 3-0, and 8 the centre. Coordinates are (u, v, 0); points are inverted in
/// the coordinate plane that drops the axis of the largest component of the normal (x2 - x0) x (x3
/// - x1), without projecting the point onto the cell. A failed inversion gives (-1,-1,-1). Weight
/// and derivative vectors are sized by the caller (9 and 18 entries) and written by index; a
/// shorter vector or a node index from 9 on is a contract error (assertion in debug builds,
/// std::out_of_range otherwise), a null cell or one of fewer than 9 nodes a std::invalid_argument.
/// Every operation is reentrant.
class GRIDLUX_API KxQuadrangle9CellExtract {
 public:
  KxQuadrangle9CellExtract& operator=(const KxQuadrangle9CellExtract&) { return *this; }

  /// Iso-parametric coordinate of local node nodeIndex (below 9).
  static KbVec3<double> getIsoParametricCoord(std::size_t nodeIndex);
  /// (u, v, 0) by plane Newton iteration from (0.5, 0.5), at most 10 steps; (-1,-1,-1) when the
  /// 2x2 Jacobian is exactly singular.
  static KbVec3<double> getIsoParametricCoord(const KiGeometryI& geometry,
                                              const KiSurfaceCell* cell,
                                              const KbVec3<double>& point);
  /// Writes the 9 shape-function values at an iso-parametric coordinate.
  static void getWeight(const KbVec3<double>& isoCoord, std::vector<double>& weights);
  /// Weights at a point (inversion then weights); no inside check.
  static void getWeight(const KiGeometryI& geometry, const KiSurfaceCell* cell,
                        const KbVec3<double>& point, std::vector<double>& weights);
  /// Writes the 18 derivatives: by u (0..8), by v (9..17).
  static void getDerivs(const KbVec3<double>& isoCoord, std::vector<double>& derivs);
  /// True when u and v lie strictly within (-1e-5, 1.00001); the weights are written only
  /// then.
  static bool isPointInsideCell(const KiGeometryI& geometry, const KiSurfaceCell* cell,
                                const KbVec3<double>& point, std::vector<double>& weights);
  /// Replaces the content of triangleNodes by the 24 local node ids of s_subTriangleNodeIds;
  /// returns 8, the number of triangles.
  static std::size_t getSubTriangleNodesIndex(std::vector<std::size_t>& triangleNodes);

  /// Iso-parametric coordinates of the 9 nodes.
  static const double s_nodesIsoParametricCoords[9][3];
  /// The cell as 8 linear triangles, three local node ids each, wound like the cell.
  static const std::size_t s_subTriangleNodeIds[24];
};
