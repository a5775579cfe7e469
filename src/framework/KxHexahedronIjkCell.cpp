// A hexahedron given by its eight corner coordinates.
#include "framework/KxHexahedronIjkCell.h"

namespace {

// Each row winds so that its right-hand normal points into the cell when i, j, k are right-handed:
// 0, 1, 2, 3 turns from i to j, giving +k on the k-min facet.
const std::size_t kFacets[6][4] = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 3, 7, 4},
                                   {1, 5, 6, 2}, {0, 4, 5, 1}, {3, 2, 6, 7}};
// Indexed by 2 * axis + side: the upper J side is entry 3, facet 5 (j-max).
const std::size_t kAxisSideFacet[6] = {2, 3, 4, 5, 0, 1};
const std::size_t kOpposite[6] = {1, 0, 3, 2, 5, 4};

}  // namespace

std::size_t KxHexahedronIjkCell::facetOf(int axis, std::size_t side) {
  // The 6 returned here goes on to appendFacet, which appends nothing for it, so getFacetCoords
  // needs no range check.
  if (axis < 0 || axis > 2 || side > 1) return 6;
  return kAxisSideFacet[2 * static_cast<std::size_t>(axis) + side];
}

std::size_t KxHexahedronIjkCell::oppositeFacet(std::size_t f) { return f < 6 ? kOpposite[f] : 6; }

std::size_t KxHexahedronIjkCell::appendFacet(std::size_t facet,
                                             std::vector<KbVec3<double>>& coords) const {
  if (facet >= 6) return 0;
  for (std::size_t c : kFacets[facet]) coords.push_back(corners[c]);
  return 4;
}

std::size_t KxHexahedronIjkCell::getFacetCoords(int axis, std::size_t side,
                                                std::vector<KbVec3<double>>& coords) const {
  return appendFacet(facetOf(axis, side), coords);
}

std::size_t KxHexahedronIjkCell::getOppositeFacetCoords(std::size_t facet,
                                                        std::vector<KbVec3<double>>& coords) const {
  return appendFacet(oppositeFacet(facet), coords);
}
