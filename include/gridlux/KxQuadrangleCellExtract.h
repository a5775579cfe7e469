// Geometry kernel of the linear 4-node quadrangle in space: bilinear weights, inversion, sizes.
#pragma once

#include <cstddef>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiCell.h"
#include "gridlux/KiGeometry.h"

/// Static operations on a bilinear quadrangle with nodes 0..3 at (0,0), (1,0), (1,1), (0,1).
///
/// Coordinates are (u, v, 0). Points are inverted in the coordinate plane that drops the axis of
/// the largest component of the diagonals' normal; a point off the cell's plane is not projected,
/// its coordinate along the dropped axis is ignored. Weight and derivative vectors are sized by
/// the caller (4 and 8 entries). Every operation is reentrant.
class GRIDLUX_API KxQuadrangleCellExtract {
 public:
  KxQuadrangleCellExtract& operator=(const KxQuadrangleCellExtract&) { return *this; }

  /// Iso-parametric coordinate of local node nodeIndex (below 4; an assertion in debug builds,
  /// std::out_of_range otherwise).
  static KbVec3<double> getIsoParametricCoord(std::size_t nodeIndex);
  /// (u, v, 0) by plane Newton iteration from (0.5, 0.5); (-1,-1,-1) when the 2x2 Jacobian is
  /// exactly singular.
  static KbVec3<double> getIsoParametricCoord(const KiGeometryI& geometry,
                                              const KiSurfaceCell* cell,
                                              const KbVec3<double>& point);
  /// Writes the 4 bilinear weights.
  static void getWeight(const KbVec3<double>& isoCoord, std::vector<double>& weights);
  /// Weights at a point; no inside check.
  static void getWeight(const KiGeometryI& geometry, const KiSurfaceCell* cell,
                        const KbVec3<double>& point, std::vector<double>& weights);
  /// Writes the 8 derivatives: by u (0..3), by v (4..7).
  static void getDerivs(const KbVec3<double>& isoCoord, std::vector<double>& derivs);
  /// True when u and v lie strictly within (-1e-5, 1.00001); the weights are written only then.
  static bool isPointInsideCell(const KiGeometryI& geometry, const KiSurfaceCell* cell,
                                const KbVec3<double>& point, std::vector<double>& weights);
  static double getLongestEdgeLength(const KiGeometryI& geometry, const KiSurfaceCell* cell);
  static double getShortestEdgeLength(const KiGeometryI& geometry, const KiSurfaceCell* cell);

  /// Iso-parametric coordinates of the 4 nodes.
  static const double s_nodesIsoParametricCoords[4][3];
  /// True once initClass has run (at load).
  static bool s_isInit;

 protected:
  /// Sets s_isInit; returns true.
  static bool initClass();
  /// Clears s_isInit.
  static void exitClass();
};
