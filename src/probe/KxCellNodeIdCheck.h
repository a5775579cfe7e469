// The check that keeps node ids outside a topology's range away from the application's geometry.
#pragma once

#include <cstddef>
#include <sstream>
#include <stdexcept>

#include "framework/KxTriplet.h"

// Writes a cell id as messages name it: an index, or (i,j,k).
inline void kxWriteCellId(std::ostream& os, std::size_t cellId) { os << cellId; }
inline void kxWriteCellId(std::ostream& os, const KxTriplet& cellId) { os << cellId; }

// Throws std::out_of_range naming the cell and the node id unless begin <= nodeId < end.
template <typename CellId>
inline void kxCheckNodeId(const char* who, const CellId& cellId, std::size_t nodeId,
                          std::size_t begin, std::size_t end) {
  if (nodeId >= begin && nodeId < end) return;
  std::ostringstream os;
  os << who << ": cell ";
  kxWriteCellId(os, cellId);
  os << " names node id " << nodeId << " outside [" << begin << ", " << end << ")";
  throw std::out_of_range(os.str());
}
