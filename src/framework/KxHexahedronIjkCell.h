// A hexahedron of a vertex-hexahedron-ijk mesh given by its eight corner coordinates.
#pragma once

#include <cstddef>
#include <vector>

#include "gridlux/KbVec3.h"

// Corners in the hexahedron's local order: (0,0,0), (1,0,0), (1,1,0), (0,1,0), then the same at
// the upper k. Facets 0..5 are k-min {0,1,2,3}, k-max {4,7,6,5}, i-min {0,3,7,4}, i-max {1,5,6,2},
// j-min {0,4,5,1}, j-max {3,2,6,7}. The corners are the KbVec3 values the application's
// getCellCoords writes.
class KxHexahedronIjkCell {
 public:
  KxHexahedronIjkCell() = default;
  KxHexahedronIjkCell(const KxHexahedronIjkCell& other) = default;
  KxHexahedronIjkCell& operator=(const KxHexahedronIjkCell& other) = default;
  virtual ~KxHexahedronIjkCell() = default;

  /// Appends the 4 corners of the facet on the lower (side 0) or upper (side 1) end of axis
  /// I = 0, J = 1 or K = 2; returns 4, or 0 and nothing appended out of range.
  virtual std::size_t getFacetCoords(int axis, std::size_t side,
                                     std::vector<KbVec3<double>>& coords) const;
  /// Appends the 4 corners of the facet opposite facet (0..5); returns 4, or 0 out of range.
  virtual std::size_t getOppositeFacetCoords(std::size_t facet,
                                             std::vector<KbVec3<double>>& coords) const;

  /// Local facet of an axis and side; 6 out of range.
  static std::size_t facetOf(int axis, std::size_t side);
  /// Facet opposite facet f; 6 out of range.
  static std::size_t oppositeFacet(std::size_t f);

  KbVec3<double> corners[8];

 private:
  std::size_t appendFacet(std::size_t facet, std::vector<KbVec3<double>>& coords) const;
};
