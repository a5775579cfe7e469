// Data sets of line results whose nodes and cells copy input nodes and cells.
#pragma once

#include <cstddef>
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
