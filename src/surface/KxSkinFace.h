// Entry of the skin's face table: the facet key of one facet of one cell.
#pragma once

#include <cstddef>

#include "framework/KxFacet.h"

// The key's payload (value) is the owner cell id; facetIndex says which of its facets this is.
// Like the key, equality ignores owner and facet index: two cells listing the same set of node
// ids meet on the same face.
class KxSkinFace : public KxFacet {
 public:
  std::size_t facetIndex = 0;

  KxSkinFace() = default;
  KxSkinFace(std::size_t ownerCell, std::size_t facet, const std::size_t* ids, std::size_t count)
      : KxFacet(ownerCell, ids, count), facetIndex(facet) {}

  std::size_t getOwnerCell() const { return value; }
};
