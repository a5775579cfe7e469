// Geometry kernel of the linear 4-node tetrahedron: closed-form inversion, weights, sizes.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiCell.h"
#include "gridlux/KiGeometry.h"

class KxTabOfMarchingCase;

/// Static operations on a linear tetrahedron (reference simplex u, v, w >= 0, u+v+w <= 1).
///
/// A degenerate cell inverts to (-1,-1,-1). Weight vectors are sized by the caller (4 entries)
/// and written by index. Every operation is reentrant.
class GRIDLUX_API KxTetrahedronCellExtract {
 public:
  KxTetrahedronCellExtract& operator=(const KxTetrahedronCellExtract&) { return *this; }

  /// Iso-parametric coordinate of local node nodeIndex (below 4; an assertion in debug builds,
  /// std::out_of_range otherwise).
  static KbVec3<double> getIsoParametricCoord(std::size_t nodeIndex);
  /// Components of point - x0 along the three edges from node 0; (-1,-1,-1) for a singular cell.
  static KbVec3<double> getIsoParametricCoord(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                              const KbVec3<double>& point);
  /// Writes 1-u-v-w, u, v, w.
  static void getWeight(const KbVec3<double>& isoCoord, std::vector<double>& weights);
  /// Weights at a point; no inside check.
  static void getWeight(const KiGeometryI& geometry, const KiVolumeCell* cell,
                        const KbVec3<double>& point, std::vector<double>& weights);
  /// Writes the 4 weights, then answers whether each lies strictly within (-1e-5, 1.00001); the
  /// weights stay written either way.
  static bool isPointInsideCell(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                const KbVec3<double>& point, std::vector<double>& weights);
  static double getLongestEdgeLength(const KiGeometryI& geometry, const KiVolumeCell* cell);
  static double getShortestEdgeLength(const KiGeometryI& geometry, const KiVolumeCell* cell);
  /// Unsigned volume.
  static double getVolume(const KiGeometryI& geometry, const KiVolumeCell* cell);
  /// Appends the cut edges of a marching case (nothing for a case id of 16 or more).
  static void getIsosurfTopology(unsigned char caseId,
                                 std::vector<std::pair<std::size_t, std::size_t>>& edges);

  /// Iso-parametric coordinates of the 4 nodes.
  static const double s_nodesIsoParametricCoords[4][3];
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

  /// 16-case marching table; null before initClass and after exitClass.
  static KxTabOfMarchingCase* s_tabOfMarchingTetra;
};
