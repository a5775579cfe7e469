// Ijk hexahedron: facet lookups by logical axis, opposite facet and neighbour direction.
#include "gridlux/KxHexahedronCell.h"

namespace {

// Facet of (axis, side) at index 2 * axis + side.
constexpr std::size_t kFacetOfAxisSide[6] = {2, 3, 4, 5, 0, 1};
// Facets are numbered in pairs along one axis, so the opposite of 0 is 1 and the relation holds
// both ways.
constexpr std::size_t kOppositeFacet[6] = {1, 0, 3, 2, 5, 4};
// Step in (i, j, k) across each facet. It must agree with kFacetOfAxisSide: axis 0, side 0 is
// facet 2, which steps to i - 1.
constexpr int kNeighbourDirection[6][3] = {{0, 0, -1}, {0, 0, 1},  {-1, 0, 0},
                                           {1, 0, 0},  {0, -1, 0}, {0, 1, 0}};

}  // namespace

std::size_t KxHexahedronCell::appendNodesIndexOfFacet(SliceAxis axis, int side,
                                                      std::vector<std::size_t>& facetNodes) const {
  const int axisIndex = static_cast<int>(axis);
  // The cast enum value is checked too, as it indexes the table. A rejected request returns 0 and
  // leaves facetNodes untouched.
  if (axisIndex < 0 || axisIndex > 2 || side < 0 || side > 1) return 0;
  return appendNodesIndexOfFacet(kFacetOfAxisSide[2 * axisIndex + side], facetNodes);
}

std::size_t KxHexahedronCell::appendNodesIndexOfOppositeFacet(
    std::size_t facet, std::vector<std::size_t>& facetNodes) const {
  if (facet >= 6) return 0;
  return appendNodesIndexOfFacet(kOppositeFacet[facet], facetNodes);
}

void KxHexahedronCell::getNeighbourCellDirectionForFacet(std::size_t facet, int& di, int& dj,
                                                         int& dk) const {
  if (facet >= 6) {
    // An invalid facet gives the zero step, which points back to the cell itself.
    di = dj = dk = 0;
    return;
  }
  di = kNeighbourDirection[facet][0];
  dj = kNeighbourDirection[facet][1];
  dk = kNeighbourDirection[facet][2];
}
