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
      sortFour(k[0], k[1], k[2], k[3]);
    } else if (count == 3) {
      sortThree(k[0], k[1], k[2]);
    } else if (count == 2) {
      sortTwo(k[0], k[1]);
    }
  }

  // Sorting networks on values a caller may keep in registers.
  static void sortTwo(std::size_t& a, std::size_t& b) {
    const std::size_t low = a < b ? a : b;
    b = a < b ? b : a;
    a = low;
  }
  static void sortThree(std::size_t& a, std::size_t& b, std::size_t& c) {
    sortTwo(a, b);
    sortTwo(b, c);
    sortTwo(a, b);
  }
  static void sortFour(std::size_t& a, std::size_t& b, std::size_t& c, std::size_t& d) {
    sortTwo(a, b);
    sortTwo(c, d);
    sortTwo(a, c);
    sortTwo(b, d);
    sortTwo(b, c);
  }
};
