// Geometry kernel of the 20-node quadratic hexahedron: serendipity weights, derivatives,
// inversion, inside test, facet corners, facet triangles and sub-tetrahedra.
#pragma once

#include <cstddef>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiCell.h"
#include "gridlux/KiGeometry.h"

/// Static operations on a serendipity hexahedron with 20 nodes, for application cells.
///
/// Nodes 0..7 are the corners of the unit cube in the linear hexahedron's order, 8..11 the
/// middles of the edges 0-1, 1-2, 2-3, 3-0, 12..15 those of 4-5, 5-6, 6-7, 7-4 and 16..19 those
/// of 0-4, 1-5, 2-6, 3-7. All node lists hold local node indices. Directions: the corner list of
/// each facet has its right-hand normal into the cell (as a KiVolumeCell's facets); the facet
/// triangles have theirs out of the cell; the sub-tetrahedra are positively oriented.
///
/// A failed inversion gives (-1,-1,-1). Weight and derivative vectors are sized by the caller (20
/// and 60 entries, 2 stride + 20 for get20Derivs) and written by index; a shorter vector, a node
/// index from 20 on or a facet index from 6 on is a contract error (assertion in debug builds,
/// std::out_of_range otherwise); a stride below 20, a null cell or one of fewer than 20 nodes is
/// a std::invalid_argument. Every operation is reentrant.
class GRIDLUX_API KxHexahedron20CellExtract {
 public:
  KxHexahedron20CellExtract& operator=(const KxHexahedron20CellExtract&) { return *this; }

  /// Iso-parametric coordinate of local node nodeIndex (below 20).
  static KbVec3<double> getIsoParametricCoord(std::size_t nodeIndex);
  /// Iso-parametric coordinate of a point by Newton iteration from (0.5,0.5,0.5), at most 10
  /// steps; (-1,-1,-1) when the Jacobian is exactly singular.
  static KbVec3<double> getIsoParametricCoord(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                              const KbVec3<double>& point);
  /// Writes the 20 shape-function values at an iso-parametric coordinate.
  static void getWeight(const KbVec3<double>& isoCoord, std::vector<double>& weights);
  /// Weights at a point (inversion then weights); no inside check.
  static void getWeight(const KiGeometryI& geometry, const KiVolumeCell* cell,
                        const KbVec3<double>& point, std::vector<double>& weights);
  /// Derivatives of the 20 shape functions by the centred coordinates xi = 2u - 1, eta = 2v - 1,
  /// zeta = 2w - 1, at entries i, stride + i and 2 stride + i; other entries are left untouched.
  static void get20Derivs(double xi, double eta, double zeta, std::size_t stride,
                          std::vector<double>& derivs);
  /// Writes the 60 derivatives: by u (0..19), by v (20..39), by w (40..59).
  static void getDerivs(const KbVec3<double>& isoCoord, std::vector<double>& derivs);
  /// True when u, v and w all lie strictly within (-1e-5, 1.00001); the weights are written
  /// only then.
  static bool isPointInsideCell(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                const KbVec3<double>& point, std::vector<double>& weights);
  /// Replaces the content of nodes by the 4 corners of a facet (below 6), normal inward; returns 4.
  static std::size_t getNodesIndexOfFacet(std::size_t facet, std::vector<std::size_t>& nodes);
  /// Replaces the content of nodes by the 6 triangles of a facet, normals outward; returns 6.
  static std::size_t getSubTriangleNodesIndex(std::size_t facet, std::vector<std::size_t>& nodes);
  /// Replaces the content of nodes by the 22 sub-tetrahedra (88 ids); returns 22.
  static std::size_t getSubTetrahedronNodesIndex(std::vector<std::size_t>& nodes);

  /// Iso-parametric coordinates of the 20 nodes.
  static const double s_nodesIsoParametricCoords[20][3];
  /// True once initClass has run (at load).
  static bool s_isInit;

 protected:
  /// Builds tetrahedra 11 to 21 as the mirror images of tetrahedra 0 to 10 unless s_isInit is
  /// already set; returns true.
  static bool initClass();
  /// Clears s_isInit; the tables stay.
  static void exitClass();

  /// Corner nodes of each facet, normals inward: w = 0, w = 1, u = 0, u = 1, v = 0, v = 1.
  static const std::size_t s_facetNode[6][4];
  /// Six triangles per facet: the four corner triangles, then the inner quadrangle's two halves.
  static const std::size_t s_subFacetNode[6][18];
  /// 22 tetrahedra; 0 to 10 fill the lower half, 11 to 21 are built by initClass.
  static std::size_t s_subTetrahedronNodeIds[88];
  /// Image of each node under the mirror through the plane w = 0.5.
  static const std::size_t s_symetricByFace_16_17_18_19[20];
};
