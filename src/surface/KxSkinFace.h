// Entry of the skin's face table: the facet key of one facet of one cell.
#pragma once

#include <cstddef>
#include <utility>

#include "framework/KxFacet.h"

// The key's payload (value) is the owner cell id; facetIndex says which of its facets this is.
// Like the key, equality ignores owner and facet index: two cells listing the same set of node
// ids meet on the same face.
class KxSkinFace : public KxFacet {
 public:
  std::size_t facetIndex = 0;

  KxSkinFace() = default;
  // The key of KxFacet's constructor. Faces of up to four nodes, every face of linear cells,
  // are sorted in place here: this runs once per facet of the mesh.
  KxSkinFace(std::size_t ownerCell, std::size_t facet, const std::size_t* ids, std::size_t count)
      : KxFacet(count > 4 ? KxFacet(ownerCell, ids, count) : KxFacet()), facetIndex(facet) {
    if (count > 4) return;
    value = ownerCell;
    std::size_t k[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < count; ++i) k[i] = ids[i];
    sortKey(k, count);
    id0 = k[0];
    id1 = k[1];
    id2 = k[2];
    id3 = k[3];
  }

  std::size_t getOwnerCell() const { return value; }

  // Sorts the first count (at most four) ids of k in place: the key of a face of up to four
  // nodes, the missing ids left as they are.
  static void sortKey(std::size_t* k, std::size_t count) {
    if (count == 4) {
      sort2(k[0], k[1]);
      sort2(k[2], k[3]);
      sort2(k[0], k[2]);
      sort2(k[1], k[3]);
      sort2(k[1], k[2]);
    } else if (count == 3) {
      sort2(k[0], k[1]);
      sort2(k[1], k[2]);
      sort2(k[0], k[1]);
    } else if (count == 2) {
      sort2(k[0], k[1]);
    }
  }

 private:
  static void sort2(std::size_t& a, std::size_t& b) {
    if (b < a) std::swap(a, b);
  }
};
