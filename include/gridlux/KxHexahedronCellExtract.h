// Geometry kernel of the linear 8-node hexahedron: shape functions, inversion, inside test, sizes.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiCell.h"
#include "gridlux/KiGeometry.h"

class KxTabOfMarchingCase;

/// Static operations on a trilinear hexahedron, for the library's cells and application cells.
///
/// Nodes 0..3 are the corners (0,0,0), (1,0,0), (1,1,0), (0,1,0) of the unit cube, 4..7 the same
/// corners at w = 1. A failed inversion gives (-1,-1,-1). Weight and derivative vectors are sized
/// by the caller (8 and 24 entries) and written by index. Every operation is reentrant.
class GRIDLUX_API KxHexahedronCellExtract {
 public:
  KxHexahedronCellExtract& operator=(const KxHexahedronCellExtract&) { return *this; }

  /// Iso-parametric coordinate of local node nodeIndex (below 8; an assertion in debug builds,
  /// std::out_of_range otherwise).
  static KbVec3<double> getIsoParametricCoord(std::size_t nodeIndex);
  /// Iso-parametric coordinate of a point by Newton iteration from (0.5,0.5,0.5), at most 10
  /// steps; (-1,-1,-1) when the Jacobian is exactly singular.
  static KbVec3<double> getIsoParametricCoord(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                              const KbVec3<double>& point);
  /// Writes the 8 shape-function values at an iso-parametric coordinate.
  static void getWeight(const KbVec3<double>& isoCoord, std::vector<double>& weights);
  /// Weights at a point (inversion then weights); no inside check.
  static void getWeight(const KiGeometryI& geometry, const KiVolumeCell* cell,
                        const KbVec3<double>& point, std::vector<double>& weights);
  /// Writes the 24 derivatives: by u (0..7), by v (8..15), by w (16..23).
  static void getDerivs(const KbVec3<double>& isoCoord, std::vector<double>& derivs);
  /// True when u, v and w all lie strictly within (-1e-5, 1.00001); the weights are written
  /// only then.
  static bool isPointInsideCell(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                const KbVec3<double>& point, std::vector<double>& weights);
  static double getLongestEdgeLength(const KiGeometryI& geometry, const KiVolumeCell* cell);
  static double getShortestEdgeLength(const KiGeometryI& geometry, const KiVolumeCell* cell);
  /// Volume as the sum of five unsigned tetrahedra; never negative.
  static double getVolume(const KiGeometryI& geometry, const KiVolumeCell* cell);
  /// Appends the cut edges (pairs of local nodes) of a marching case; polygons are separated by
  /// the pair with all bits set. The table must be built (it is, from load).
  static void getIsosurfTopology(unsigned char caseId,
                                 std::vector<std::pair<std::size_t, std::size_t>>& edges);

  /// Iso-parametric coordinates of the 8 nodes.
  static const double s_nodesIsoParametricCoords[8][3];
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
  static void initMarchingCase10();
  static void initMarchingCase11();
  static void initMarchingCase12();
  static void initMarchingCase13();
  static void initMarchingCase14();

  /// 256-case marching table; null before initClass and after exitClass.
  static KxTabOfMarchingCase* s_tabOfMarchingCube;
};
