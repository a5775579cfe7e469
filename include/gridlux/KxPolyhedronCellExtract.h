// Geometry kernel of the general polyhedron: facet normals, node distances, generalized weights.
#pragma once

#include <cstddef>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiCell.h"
#include "gridlux/KiGeometry.h"

/// Static operations on a polyhedron described entirely by its KiVolumeCell facets.
///
/// The weights require every facet's nodes in the inward orientation: at each facet node x_i,
/// (x_next - x_i) x (x_prev - x_i) points into the cell. Every operation is reentrant.
class GRIDLUX_API KxPolyhedronCellExtract {
 public:
  KxPolyhedronCellExtract& operator=(const KxPolyhedronCellExtract&) { return *this; }

  /// Unit normal of a facet by Newell's method; points into the cell for inward facets, (0,0,0)
  /// for a degenerate facet.
  static KbVec3<double> getFacetNormal(std::size_t facet, const KiGeometryI& geometry,
                                       const KiVolumeCell* cell);
  /// Largest distance between two nodes; 0 for fewer than two nodes.
  static double getLongestDistance(const KiGeometryI& geometry, const KiVolumeCell* cell);
  /// Smallest distance between two different nodes; the largest finite double for fewer than two.
  static double getShortestDistance(const KiGeometryI& geometry, const KiVolumeCell* cell);
  /// Writes getNumNodes() generalized barycentric weights of the point (the vector is sized by
  /// the caller). A point at a node gets 1 there and 0 elsewhere. A point beyond a facet's plane
  /// stops the computation: that node's entry holds the negative signed distance, the others
  /// their unscaled partial sums or 0. Facets with fewer than three nodes, or naming a local
  /// node the cell does not have (asserted in debug builds), are skipped.
  static void getWeight(const KiGeometryI& geometry, const KiVolumeCell* cell,
                        const KbVec3<double>& point, std::vector<double>& weights);
  /// True when every weight is >= 0. A cell without nodes, or weights that sum to 0, never
  /// contain the point.
  static bool isPointInsideCell(const KiGeometryI& geometry, const KiVolumeCell* cell,
                                const KbVec3<double>& point, std::vector<double>& weights);

  /// True once initClass has run (at load).
  static bool s_isInit;

 protected:
  /// Sets s_isInit; returns true.
  static bool initClass();
  /// Clears s_isInit.
  static void exitClass();
  /// (a . b) / |a x b|, the denominator kept at least 1e-6.
  static double cot(const KbVec3<double>& a, const KbVec3<double>& b);
};
