// Geometry kernel of the linear 5-node pyramid: shape functions, inversion, inside test, sizes.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiCell.h"
#include "gridlux/KiGeometry.h"
#include "gridlux/KxHalfPyramidCell.h"

class KxTabOfMarchingCase;

/// Static operations on a linear pyramid: base corners 0..3 at (0,0,0), (1,0,0), (1,1,0),
/// (0,1,0), apex 4 reached by every coordinate with w = 1.
///
/// Weight and derivative vectors are sized by the caller (5 and 15 entries) and written by index.
/// Every operation is reentrant, the inside test included.
class GRIDLUX_API KxPyramidCellExtract {
 public:
  KxPyramidCellExtract& operator=(const KxPyramidCellExtract&) { return *this; }

  /// (0,0,1) for a point exactly at the apex, otherwise Newton iteration from (0.5,0.5,0.5);
  /// (-1,-1,-1) when the Jacobian is exactly singular.
  static KbVec3<double> getIsoParametricCoord(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                              const KbVec3<double>& point);
  /// Writes the 5 shape-function values at an iso-parametric coordinate.
  static void getWeight(const KbVec3<double>& isoCoord, std::vector<double>& weights);
  /// Weights at a point; no inside check.
  static void getWeight(const KiGeometryI& geometry, const KiVolumeCell* cell,
                        const KbVec3<double>& point, std::vector<double>& weights);
  /// Writes the 15 derivatives: by u (0..4), by v (5..9), by w (10..14).
  static void getDerivs(const KbVec3<double>& isoCoord, std::vector<double>& derivs);
  /// Tests the tetrahedra (0,1,2,4) and (0,2,3,4). When one accepts the point, the pyramid
  /// weights are written (or, if the inversion fails, that tetrahedron's weights spread on the
  /// pyramid's nodes) and true is returned. Otherwise entries 0..3 hold the weights of the second
  /// tetrahedron for its nodes 0, 2, 3, 4.
  static bool isPointInsideCell(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                const KbVec3<double>& point, std::vector<double>& weights);
  static double getLongestEdgeLength(const KiGeometryI& geometry, const KiVolumeCell* cell);
  static double getShortestEdgeLength(const KiGeometryI& geometry, const KiVolumeCell* cell);
  /// Sum of the unsigned volumes of the tetrahedra (0,1,2,4) and (0,2,3,4).
  static double getVolume(const KiGeometryI& geometry, const KiVolumeCell* cell);
  /// Appends the cut edges of a marching case (nothing for a case id of 32 or more).
  static void getIsosurfTopology(unsigned char caseId,
                                 std::vector<std::pair<std::size_t, std::size_t>>& edges);

  /// True once initClass has run (at load).
  static bool s_isInit;
  /// A half cell present from load. The inside test never touches it: it loads a half cell of
  /// its own per call, so that concurrent tests do not interfere.
  static KxHalfPyramidCell s_halfPyramid;

 protected:
  /// Builds the marching table unless already built; returns true.
  static bool initClass();
  /// Releases the marching table and clears s_isInit.
  static void exitClass();

  static void initMarchingCase0();
  static void initMarchingCase1();
  static void initMarchingCase2();
  static void initMarchingCase3();
  static void initMarchingCase4();
  static void initMarchingCase5();

  /// 32-case marching table; null before initClass and after exitClass.
  static KxTabOfMarchingCase* s_tabOfMarchingPyramid;
};
