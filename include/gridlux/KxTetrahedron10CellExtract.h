// Geometry kernel of the 10-node quadratic tetrahedron: weights, derivatives, inversion, inside
// test, facet corners, facet triangles and sub-tetrahedra.
#pragma once

#include <cstddef>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiCell.h"
#include "gridlux/KiGeometry.h"

/// Static operations on a quadratic tetrahedron with 10 nodes, for application cells.
///
/// Nodes 0..3 are the corners (0,0,0), (1,0,0), (0,1,0), (0,0,1), 4..9 the middles of the edges
/// 0-1, 1-2, 2-0, 0-3, 1-3, 2-3. Facets: u = 0, v = 0, w = 0 and the slanted face. Points are
/// inverted by Newton iteration and tested on their coordinates, unlike the linear tetrahedron.
/// Directions: the corner list of each facet AND its four triangles have their right-hand
/// normals into the cell (unlike the other kernels' facet triangles); the eight sub-tetrahedra
/// are positively oriented.
///
/// Weight and derivative vectors are sized by the caller (10 and 30 entries) and written by
/// index; a shorter vector, a node index from 10 on or a facet index from 4 on is a contract
/// error (assertion in debug builds, std::out_of_range otherwise), a null cell or one of fewer
/// than 10 nodes a std::invalid_argument. Every operation is reentrant.
class GRIDLUX_API KxTetrahedron10CellExtract {
 public:
  KxTetrahedron10CellExtract& operator=(const KxTetrahedron10CellExtract&) { return *this; }

  /// Iso-parametric coordinate of local node nodeIndex (below 10).
  static KbVec3<double> getIsoParametricCoord(std::size_t nodeIndex);
  /// Iso-parametric coordinate of a point by Newton iteration from (0.5,0.5,0.5), at most 10
  /// steps; (-1,-1,-1) when the Jacobian is exactly singular.
  static KbVec3<double> getIsoParametricCoord(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                              const KbVec3<double>& point);
  /// Writes the 10 shape-function values at an iso-parametric coordinate.
  static void getWeight(const KbVec3<double>& isoCoord, std::vector<double>& weights);
  /// Weights at a point (inversion then weights); no inside check.
  static void getWeight(const KiGeometryI& geometry, const KiVolumeCell* cell,
                        const KbVec3<double>& point, std::vector<double>& weights);
  /// Writes the 30 derivatives: by u (0..9), by v (10..19), by w (20..29).
  static void getDerivs(const KbVec3<double>& isoCoord, std::vector<double>& derivs);
  /// True when u, v, w and (u + v) + w all lie strictly within (-1e-5, 1.00001); the weights
  /// are written only then.
  static bool isPointInsideCell(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                const KbVec3<double>& point, std::vector<double>& weights);
  /// Replaces the content of nodes by the 3 corners of a facet (below 4), normal inward;
  /// returns 3.
  static std::size_t getNodesIndexOfFacet(std::size_t facet, std::vector<std::size_t>& nodes);
  /// Replaces the content of nodes by the 4 triangles of a facet, normals inward; returns 4.
  static std::size_t getSubTriangleNodesIndex(std::size_t facet, std::vector<std::size_t>& nodes);
  /// Replaces the content of nodes by the 8 sub-tetrahedra (32 ids); returns 8.
  static std::size_t getSubTetrahedronNodesIndex(std::vector<std::size_t>& nodes);

  /// Iso-parametric coordinates of the 10 nodes.
  static const double s_nodesIsoParametricCoords[10][3];
  /// True once initClass has run (at load).
  static bool s_isInit;

 protected:
  /// Sets s_isInit; returns true.
  static bool initClass();
  /// Clears s_isInit.
  static void exitClass();

  /// Corner nodes of each facet, normals inward.
  static const std::size_t s_facetNode[4][3];
  /// Four triangles per facet (three corner triangles, then the middle one), normals inward.
  static const std::size_t s_subFacetNode[4][12];
  /// Four corner tetrahedra, then the inner octahedron cut around its diagonal 6-8.
  static const std::size_t s_subTetrahedronNodeIds[32];
};
