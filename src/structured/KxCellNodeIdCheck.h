// The node-id check of the cell octrees: no id outside the topology's range reaches the geometry.
#pragma once

#include <cstddef>
#include <sstream>
#include <stdexcept>

#include "framework/KxNodeIdRange.h"
#include "framework/KxTriplet.h"

// Throws std::out_of_range naming the cell and the node id unless range contains nodeId.
inline void kxCheckNodeId(const KxNodeIdRange& range, std::size_t cellId, std::size_t nodeId) {
  if (!range.contains(nodeId)) range.throwOutside(cellId, nodeId);
}

// The same for a cell named by (i, j, k).
inline void kxCheckNodeId(const KxNodeIdRange& range, const KxTriplet& cellId, std::size_t nodeId) {
  if (range.contains(nodeId)) return;
  std::ostringstream os;
  os << "cell " << cellId << " names node id " << nodeId << ", outside the topology's node ids ["
     << range.getBegin() << ", " << range.getBegin() + range.getSize() << ")";
  throw std::out_of_range(os.str());
}
