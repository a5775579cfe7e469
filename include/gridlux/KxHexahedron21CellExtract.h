// Geometry kernel of the 21-node hexahedron (the 20-node one with a centre node): weights,
// derivatives, inversion, inside test and facet triangles.
#pragma once

#include <cstddef>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiCell.h"
#include "gridlux/KiGeometry.h"

/// Static operations on a hexahedron with the 20 nodes of KxHexahedron20CellExtract and a 21st
/// node at the centre (0.5, 0.5, 0.5), whose bubble function corrects the serendipity weights.
///
/// The facet triangles are those of the 20-node kernel, right-hand normals out of the cell.
/// Weight and derivative vectors are sized by the caller (21 and 63 entries) and written by
/// index; the contract checks are those of the 20-node kernel with 21 nodes. Every operation is
/// reentrant.
class GRIDLUX_API KxHexahedron21CellExtract {
 public:
  KxHexahedron21CellExtract& operator=(const KxHexahedron21CellExtract&) { return *this; }

  /// Iso-parametric coordinate of local node nodeIndex (below 21).
  static KbVec3<double> getIsoParametricCoord(std::size_t nodeIndex);
  /// Iso-parametric coordinate of a point by Newton iteration from (0.5,0.5,0.5), at most 10
  /// steps; (-1,-1,-1) when the Jacobian is exactly singular.
  static KbVec3<double> getIsoParametricCoord(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                              const KbVec3<double>& point);
  /// Writes the 21 shape-function values at an iso-parametric coordinate.
  static void getWeight(const KbVec3<double>& isoCoord, std::vector<double>& weights);
  /// Weights at a point (inversion then weights); no inside check.
  static void getWeight(const KiGeometryI& geometry, const KiVolumeCell* cell,
                        const KbVec3<double>& point, std::vector<double>& weights);
  /// Writes the 63 derivatives: by u (0..20), by v (21..41), by w (42..62).
  static void getDerivs(const KbVec3<double>& isoCoord, std::vector<double>& derivs);
  /// True when u, v and w all lie strictly within (-1e-5, 1.00001); the weights are written
  /// only then.
  static bool isPointInsideCell(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                const KbVec3<double>& point, std::vector<double>& weights);
  /// Replaces the content of nodes by the 6 triangles of a facet (below 6), normals outward;
  /// returns 6.
  static std::size_t getSubTriangleNodesIndex(std::size_t facet, std::vector<std::size_t>& nodes);

  /// Iso-parametric coordinates of the 21 nodes.
  static const double s_nodesIsoParametricCoords[21][3];
  /// True once initClass has run (at load).
  static bool s_isInit;

 protected:
  /// Sets s_isInit; returns true.
  static bool initClass();
  /// Clears s_isInit.
  static void exitClass();

  /// Six triangles per facet, as in the 20-node kernel.
  static const std::size_t s_subFacetNode[6][18];
  /// End corners of the edge of mid-edge node 8 + e.
  static const std::size_t s_iperm[2][12];
};
