// Geometry kernel of the general polygon: normal, area, edge lengths and generalized weights.
#pragma once

#include <cstddef>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiCell.h"
#include "gridlux/KiGeometry.h"

/// Static operations on a polygon of any node count (asked from the cell), nodes in boundary
/// order, not necessarily planar or convex. Every operation is reentrant.
class GRIDLUX_API KxPolygonCellExtract {
 public:
  KxPolygonCellExtract& operator=(const KxPolygonCellExtract&) { return *this; }

  /// Unit normal by Newell's method, right-handed with the node order; (0,0,0) for a degenerate
  /// or empty polygon.
  static KbVec3<double> getNormal(const KiGeometryI& geometry, const KiSurfaceCell* cell);
  /// Area of the polygon projected on its normal; 0 for a degenerate or empty polygon.
  static double getArea(const KiGeometryI& geometry, const KiSurfaceCell* cell);
  /// Longest edge; 0 for a polygon without nodes.
  static double getLongestEdgeLength(const KiGeometryI& geometry, const KiSurfaceCell* cell);
  /// Shortest edge; the largest finite double for a polygon without nodes.
  static double getShortestEdgeLength(const KiGeometryI& geometry, const KiSurfaceCell* cell);
  /// Writes getNumNodes() generalized barycentric weights of the point (the vector is sized by
  /// the caller). A point at a node gets 1 there and 0 elsewhere. When a raw weight turns
  /// negative (point outside, or in a concave corner) the computation stops there: that entry
  /// holds the negative value, earlier entries their unnormalised values, later entries 0.
  static void getWeight(const KiGeometryI& geometry, const KiSurfaceCell* cell,
                        const KbVec3<double>& point, std::vector<double>& weights);
  /// True when every weight is >= 0. A polygon without nodes, or weights that sum to 0, never
  /// contain the point. A point inside a non-convex polygon may be reported outside.
  static bool isPointInsideCell(const KiGeometryI& geometry, const KiSurfaceCell* cell,
                                const KbVec3<double>& point, std::vector<double>& weights);

  /// True once initClass has run (at load).
  static bool s_isInit;

 protected:
  /// Sets s_isInit; returns true.
  static bool initClass();
  /// Clears s_isInit.
  static void exitClass();
  /// (a . b) / ((a x b) . n), the denominator kept at least 1e-6 away from zero with its sign.
  static double cot(const KbVec3<double>& a, const KbVec3<double>& b, const KbVec3<double>& n);
};
