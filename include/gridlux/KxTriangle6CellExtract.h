// Geometry kernel of the 6-node quadratic triangle in space: weights, derivatives, inversion,
// inside test, sub-triangles.
#pragma once

#include <cstddef>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiCell.h"
#include "gridlux/KiGeometry.h"

/// Static operations on a quadratic triangle with 6 nodes, for application cells that describe such
/// cells.
///
/// Nodes 0..2 are the corners (0,0), (1,0), (0,1), 3..5 the middles of the edges
/// 0-1, 1-2, 2-0; for a straight-edged triangle the normal is the plane's. Coordinates are (u, v,
/// 0); points are inverted in the coordinate plane that drops the axis of the largest component of
/// the normal (x2 - x0) x (x3 - x1), without projecting the point onto the cell. A failed inversion
/// gives (-1,-1,-1). Weight and derivative vectors are sized by the caller (6 and 12 entries) and
/// written by index; a shorter vector or a node index from 6 on is a contract error (assertion in
/// debug builds, std::out_of_range otherwise), a null cell or one of fewer than 6 nodes a
/// std::invalid_argument. Every operation is reentrant.
class GRIDLUX_API KxTriangle6CellExtract {
 public:
  KxTriangle6CellExtract& operator=(const KxTriangle6CellExtract&) { return *this; }

  /// Iso-parametric coordinate of local node nodeIndex (below 6).
  static KbVec3<double> getIsoParametricCoord(std::size_t nodeIndex);
  /// (u, v, 0) by plane Newton iteration from (0.5, 0.5), at most 10 steps; (-1,-1,-1) when the
  /// 2x2 Jacobian is exactly singular.
  static KbVec3<double> getIsoParametricCoord(const KiGeometryI& geometry,
                                              const KiSurfaceCell* cell,
                                              const KbVec3<double>& point);
  /// Writes the 6 shape-function values at an iso-parametric coordinate.
  static void getWeight(const KbVec3<double>& isoCoord, std::vector<double>& weights);
  /// Weights at a point (inversion then weights); no inside check.
  static void getWeight(const KiGeometryI& geometry, const KiSurfaceCell* cell,
                        const KbVec3<double>& point, std::vector<double>& weights);
  /// Writes the 12 derivatives: by u (0..5), by v (6..11).
  static void getDerivs(const KbVec3<double>& isoCoord, std::vector<double>& derivs);
  /// True when u, v and u + v lie strictly within (-1e-5, 1.00001); the weights are written
  /// only then.
  static bool isPointInsideCell(const KiGeometryI& geometry, const KiSurfaceCell* cell,
                                const KbVec3<double>& point, std::vector<double>& weights);
  /// Replaces the content of triangleNodes by the 12 local node ids of s_subTriangleNodeIds;
  /// returns 4, the number of triangles.
  static std::size_t getSubTriangleNodesIndex(std::vector<std::size_t>& triangleNodes);

  /// Iso-parametric coordinates of the 6 nodes.
  static const double s_nodesIsoParametricCoords[6][3];
  /// The cell as 4 linear triangles, three local node ids each, wound like the cell.
  static const std::size_t s_subTriangleNodeIds[12];
};
