// Facet key construction.
#include "framework/KxFacet.h"

#include <algorithm>

KxFacet::KxFacet(std::size_t v, const std::vector<std::size_t>& ids)
    : KxFacet(v, ids.data(), ids.size()) {}

KxFacet::KxFacet(std::size_t v, const std::size_t* ids, std::size_t count) : value(v) {
  if (count <= 4) {
    std::size_t k[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < count; ++i) k[i] = ids[i];
    // Only the ids present are sorted: a triangle's fourth key stays 0 and last.
    std::sort(k, k + count);
    id0 = k[0];
    id1 = k[1];
    id2 = k[2];
    id3 = k[3];
    return;
  }
  std::vector<std::size_t> sorted(ids, ids + count);
  std::sort(sorted.begin(), sorted.end());
  id0 = sorted[0];
  id1 = sorted[1];
  id2 = sorted[2];
  id3 = sorted[3];
  m_rest.assign(sorted.begin() + 4, sorted.end());
}
