// Data sets of line results whose nodes and cells copy input nodes and cells.
#pragma once

#include <cstddef>
#include <limits>
#include <stdexcept>
#include <vector>

#include "gridlux/KiDataSet.h"

// Fills result from a set read by linear id: PER_NODE one value per result node at its input
// node, any other binding one value per result cell at its input cell.
template <typename Result, typename Set>
void kxFillFromSourceIds(Result& result, const Set& set, const std::vector<std::size_t>& nodeIds,
                         const std::vector<std::size_t>& cellIds) {
  const std::vector<std::size_t>& ids = set.getBinding() == KiDataSet::PER_NODE ? nodeIds : cellIds;
  result.resize(ids.size());
  for (std::size_t n = 0; n < ids.size(); ++n) result.set(n, set.get(ids[n]));
}

// (ni + 1)(nj + 1)(nk + 1), or std::length_error when it does not fit in size_t.
inline std::size_t kxLatticeNodeCount(std::size_t ni, std::size_t nj, std::size_t nk) {
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  std::size_t count = 1;
  for (std::size_t n : {ni, nj, nk}) {
    if (n == kMax || count > kMax / (n + 1)) {
      throw std::length_error("outline: the grid's node count overflows size_t");
    }
    count *= n + 1;
  }
  return count;
}
