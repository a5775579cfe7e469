// Shared pieces of the result volume cells: index checks, facet rows, marching ids, and the
// rebuilding of a local node order from the facets of another volume cell.
#pragma once

#include <cstddef>
#include <vector>

#include "gridlux/KiCell.h"

namespace result_cell {

// Marks an unused place of a facet row.
constexpr std::size_t kNoNode = static_cast<std::size_t>(-1);

// Throws std::out_of_range naming the cell type when index >= count (asserts first).
void checkIndex(std::size_t index, std::size_t count, const char* cellType, const char* what);

// Appends the ids at the local places of a facet row (kNoNode ends a short row); returns how
// many were appended.
std::size_t appendFacet(const std::size_t* nodeIds, const std::size_t* row, std::size_t places,
                        std::vector<std::size_t>& facetNodes);

// Bit i is the flag of node ids[i] - beginNodeId; all n bits set gives 0. A node id outside the
// flags throws std::out_of_range (asserts first).
unsigned char marchingCaseId(const std::size_t* nodeIds, std::size_t n,
                             const std::vector<bool>& nodeFlags, std::size_t beginNodeId,
                             const char* cellType);

// Copies [first, last) to nodeIds; std::invalid_argument unless it holds exactly n ids.
void copyRange(const std::size_t* first, const std::size_t* last, std::size_t* nodeIds,
               std::size_t n, const char* cellType);

// Weights must hold at least n entries: std::out_of_range otherwise (asserts first).
void checkWeights(const std::vector<double>& weights, std::size_t n, const char* cellType);

// The local node orders rebuilt from the facets of a source cell of the same shape. Each throws
// std::invalid_argument for a null source or one without the facets its rule reads.
void tetrahedronFromCell(const KiVolumeCell* source, std::size_t nodeIds[4]);
void pyramidFromCell(const KiVolumeCell* source, std::size_t nodeIds[5]);
void hexahedronFromCell(const KiVolumeCell* source, std::size_t nodeIds[8]);
void wedgeFromCell(const KiVolumeCell* source, std::size_t nodeIds[6]);

}  // namespace result_cell
