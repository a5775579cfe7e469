// Shared part of the logical slices.
#include "surface/KxLogicalSliceExtractDataSet.h"

#include <limits>

// Resolves a slice request into one cell layer and one node layer of an ijk block, and derives the
// node layer of an upper or lower face from the slice index.
bool KxSliceLayer::make(KiSliceAxis axis, std::size_t sliceIndex, std::size_t node,
                        const KiTopologyIjk& topology, KxSliceLayer& out) {
  const auto a = static_cast<std::uint32_t>(axis);
  if (a > 2) return false;
  const std::size_t counts[3] = {topology.getNumCellsI(), topology.getNumCellsJ(),
                                 topology.getNumCellsK()};
  out.axis = a;
  out.axisP = a == 0 ? 1 : 0;
  out.axisQ = a == 2 ? 1 : 2;
  out.nA = counts[out.axis];
  out.nP = counts[out.axisP];
  out.nQ = counts[out.axisQ];
  if (out.nA == 0) return false;
  // With nA = 5, index 5 or more gives cell 4 and node 5, whatever node was passed.
  if (sliceIndex >= out.nA) {
    out.cell = out.nA - 1;
    out.node = out.nA;
  } else {
    out.cell = sliceIndex;
    out.node = node > out.nA ? out.nA : node;
  }
  return true;
}

std::size_t kxSliceNodeLayer(std::size_t sliceIndex, bool upperFace) {
  if (!upperFace || sliceIndex == std::numeric_limits<std::size_t>::max()) return sliceIndex;
  return sliceIndex + 1;
}
