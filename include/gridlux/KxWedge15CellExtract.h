// Geometry kernel of the 15-node serendipity wedge: weights, derivatives, inversion and inside
// test.
#pragma once

#include <cstddef>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiCell.h"
#include "gridlux/KiGeometry.h"

/// Static point operations on a serendipity wedge with 15 nodes: nodes 0..14 of
/// KxWedge18CellExtract (corners and edge middles, no face centres). The class has no node table
/// and no facet or sub-cell operations.
///
/// Weight and derivative vectors are sized by the caller (15 and 45 entries) and written by
/// index; a shorter vector is a contract error (assertion in debug builds, std::out_of_range
/// otherwise), a null cell or one of fewer than 15 nodes a std::invalid_argument. Every
/// operation is reentrant.
class GRIDLUX_API KxWedge15CellExtract {
 public:
  KxWedge15CellExtract& operator=(const KxWedge15CellExtract&) { return *this; }

  /// Iso-parametric coordinate of a point by Newton iteration from (0.5,0.5,0.5), at most 10
  /// steps; (-1,-1,-1) when the Jacobian is exactly singular.
  static KbVec3<double> getIsoParametricCoord(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                              const KbVec3<double>& point);
  /// Writes the 15 shape-function values at an iso-parametric coordinate.
  static void getWeight(const KbVec3<double>& isoCoord, std::vector<double>& weights);
  /// Weights at a point (inversion then weights); no inside check.
  static void getWeight(const KiGeometryI& geometry, const KiVolumeCell* cell,
                        const KbVec3<double>& point, std::vector<double>& weights);
  /// Writes the 45 derivatives: by u (0..14), by v (15..29), by w (30..44).
  static void getDerivs(const KbVec3<double>& isoCoord, std::vector<double>& derivs);
  /// True when u, v, w and u + v all lie strictly within (-1e-5, 1.00001); the weights are
  /// written only then.
  static bool isPointInsideCell(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                const KbVec3<double>& point, std::vector<double>& weights);

  /// True once initClass has run (at load).
  static bool s_isInit;

 protected:
  /// Sets s_isInit; returns true.
  static bool initClass();
  /// Clears s_isInit.
  static void exitClass();

  /// End corners of the edge of mid-edge node 6 + e.
  static const std::size_t s_iperm[2][9];
  /// Factor numbers of the edge function of node 6 + e: row 0 picks 4u, 4v or 4 lambda0 (1, 2,
  /// 3), row 1 v, lambda0 or (1 - zeta)/2 (1, 2, 3), row 2 (1 - zeta)/2 or (1 + zeta)/2 (2, 3).
  static const std::size_t s_imat0[3][9];
};
