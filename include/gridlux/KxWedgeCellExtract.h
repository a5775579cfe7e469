// Geometry kernel of the linear 6-node wedge: shape functions, inversion, inside test, sizes.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiCell.h"
#include "gridlux/KiGeometry.h"

class KxTabOfMarchingCase;

/// Static operations on a linear wedge: bottom triangle 0, 1, 2 and top triangle 3, 4, 5, node
/// 3 above 0, 4 above 1, 5 above 2; reference cell the unit triangle in (u, v) times [0,1] in w.
///
/// Weight and derivative vectors are sized by the caller (6 and 18 entries) and written by index.
/// Every operation is reentrant.
class GRIDLUX_API KxWedgeCellExtract {
 public:
  KxWedgeCellExtract& operator=(const KxWedgeCellExtract&) { return *this; }

  /// Iso-parametric coordinate of local node nodeIndex (below 6; an assertion in debug builds,
  /// std::out_of_range otherwise).
  static KbVec3<double> getIsoParametricCoord(std::size_t nodeIndex);
  /// Newton iteration from (0.5,0.5,0.5); (-1,-1,-1) when the Jacobian is exactly singular.
  static KbVec3<double> getIsoParametricCoord(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                              const KbVec3<double>& point);
  /// Writes the 6 shape-function values at an iso-parametric coordinate.
  static void getWeight(const KbVec3<double>& isoCoord, std::vector<double>& weights);
  /// Weights at a point; no inside check.
  static void getWeight(const KiGeometryI& geometry, const KiVolumeCell* cell,
                        const KbVec3<double>& point, std::vector<double>& weights);
  /// Writes the 18 derivatives: by u (0..5), by v (6..11), by w (12..17).
  static void getDerivs(const KbVec3<double>& isoCoord, std::vector<double>& derivs);
  /// True when u, v, w and u+v lie strictly within (-1e-5, 1.00001); weights written only then.
  static bool isPointInsideCell(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                const KbVec3<double>& point, std::vector<double>& weights);
  static double getLongestEdgeLength(const KiGeometryI& geometry, const KiVolumeCell* cell);
  static double getShortestEdgeLength(const KiGeometryI& geometry, const KiVolumeCell* cell);
  /// Sum of three unsigned tetrahedra; never negative.
  static double getVolume(const KiGeometryI& geometry, const KiVolumeCell* cell);
  /// Appends the cut edges of a marching case (nothing for a case id of 64 or more).
  static void getIsosurfTopology(unsigned char caseId,
                                 std::vector<std::pair<std::size_t, std::size_t>>& edges);

  /// Iso-parametric coordinates of the 6 nodes.
  static const double s_nodesIsoParametricCoords[6][3];
  /// True once initClass has run (at load).
  static bool s_isInit;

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
  static void initMarchingCase6();
  static void initMarchingCase7();
  static void initMarchingCase8();
  static void initMarchingCase9();

  /// 64-case marching table; null before initClass and after exitClass.
  static KxTabOfMarchingCase* s_tabOfMarchingWedge;
};
