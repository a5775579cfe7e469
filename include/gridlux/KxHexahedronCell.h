// Hexahedron cell of an ijk mesh: the implicit hexahedron plus facet lookups by logical axis.
#pragma once

#include <cstddef>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KxHexahedronCellImplicit.h"

/// An implicit hexahedron whose facets can be chosen by logical axis and side, by opposite facet,
/// and mapped to the direction of the neighbouring cell.
class GRIDLUX_API KxHexahedronCell : public KxHexahedronCellImplicit {
 public:
  /// Logical axes of an ijk mesh.
  enum SliceAxis { I = 0, J = 1, K = 2 };

  using KxHexahedronCellImplicit::KxHexahedronCellImplicit;
  KxHexahedronCell() = default;
  KxHexahedronCell(const KxHexahedronCell& other) = default;
  KxHexahedronCell& operator=(const KxHexahedronCell& other) = default;
  ~KxHexahedronCell() override = default;

  using KxHexahedronCellImplicit::appendNodesIndexOfFacet;
  /// Appends the 4 node ids of the facet on the lower (side 0) or upper (side 1) end of an axis:
  /// I gives facets 2 and 3, J 4 and 5, K 0 and 1. Returns 4; 0 and nothing appended for an axis
  /// or side out of range.
  virtual std::size_t appendNodesIndexOfFacet(SliceAxis axis, int side,
                                              std::vector<std::size_t>& facetNodes) const;
  /// Appends the 4 node ids of the facet opposite facet (0..5); returns 4, or 0 out of range.
  virtual std::size_t appendNodesIndexOfOppositeFacet(std::size_t facet,
                                                      std::vector<std::size_t>& facetNodes) const;
  /// Offset (di, dj, dk) of the cell across facet (0..5); (0, 0, 0) out of range.
  void getNeighbourCellDirectionForFacet(std::size_t facet, int& di, int& dj, int& dk) const;
};
