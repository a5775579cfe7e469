// The marching tables of the regular plane cut, and the small helpers its passes share.
#pragma once

#include <cstddef>

#include "isovalue/KxPlaneCutRegular.h"

namespace kx_plane_cut {

// The twelve edges as (lower node, upper node): four along i, four along j, four along k.
constexpr std::size_t kEdgeNodes[12][2] = {{0, 1}, {3, 2}, {4, 5}, {7, 6}, {0, 3}, {1, 2},
                                           {4, 7}, {5, 6}, {0, 4}, {1, 5}, {3, 7}, {2, 6}};
constexpr std::size_t kMaxVertices = 24;
constexpr std::size_t kMaxPolygons = 12;
constexpr std::size_t kSeparator = static_cast<std::size_t>(-1);

struct EdgeInfo {
  int axis = 0;
  int lower[3] = {0, 0, 0};
  // The cells before this one in id order that hold the edge, in id order: their offsets.
  int numBefore = 0;
  int before[3][3] = {};
};

// One marching case: every vertex the table lists (those of dropped polygons too, whose edges
// are numbered all the same) and the polygons of three vertices or more.
struct CaseInfo {
  std::size_t numVertices = 0;
  int edge[kMaxVertices] = {};
  bool firstInCell[kMaxVertices] = {};
  // The distinct edges, in order of first use, and as a mask (bit e).
  int numEdges = 0;
  int firstEdges[12] = {};
  unsigned edgeMask = 0;
  std::size_t numPolygons = 0;
  std::size_t polygonBegin[kMaxPolygons] = {};
  std::size_t polygonSize[kMaxPolygons] = {};
  std::size_t numPolygonVertices = 0;
};

struct CutTables {
  EdgeInfo edges[12];
  CaseInfo cases[256];
  // Without a filter, the edges a cell numbers (bit e), by where it sits: bit 0 first along i,
  // bit 1 last along i, bits 2 and 3 the same along j, bits 4 and 5 along k.
  unsigned ownedEdges[64] = {};
  // False when the hexahedron's table cuts something else than edges whose ends differ.
  bool valid = true;
};

// The tables from the hexahedron's marching table (which the module loads with its first
// extractor).
CutTables buildTables();

// Built once the module has loaded the hexahedron's table (an extractor exists).
inline const CutTables& cutTables() {
  static const CutTables tables = buildTables();
  return tables;
}

inline std::size_t numBlocks(std::size_t numRows) {
  return (numRows + KxPlaneCutRegular::kRowBlock - 1) / KxPlaneCutRegular::kRowBlock;
}

// Block counts (entry b + 1 for block b) to each block's first index, the total last.
inline void blockBases(std::vector<std::size_t>& counts) {
  counts[0] = 0;
  for (std::size_t b = 1; b < counts.size(); ++b) counts[b] += counts[b - 1];
}

inline std::size_t absDiff(std::size_t a, std::size_t b) { return a > b ? a - b : b - a; }

}  // namespace kx_plane_cut
