// Golden edge lists of chosen marching cases, as (first node, second node) pairs.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "gridlux/KxHexahedronCellExtract.h"
#include "gridlux/KxPyramidCellExtract.h"
#include "gridlux/KxTetrahedronCellExtract.h"
#include "gridlux/KxWedgeCellExtract.h"

namespace marching_examples {

using EdgePairs = std::vector<std::pair<std::size_t, std::size_t>>;
// The largest std::size_t, which no node index reaches. A pair {S, S} ends one polygon and starts
// the next, the same mark as marching_checks::kSep, so the two constants must stay equal.
constexpr std::size_t S = static_cast<std::size_t>(-1);

struct Example {
  const char* cell;
  void (*topology)(unsigned char, EdgePairs&);
  // Bit n is set when node n is flagged: 165 = 1 + 4 + 32 + 128 flags nodes 0, 2, 5 and 7. The
  // topology function takes an unsigned char, so an id above 255 would wrap round to another case.
  unsigned caseId;
  // Cut edges in order around each polygon, so the order carries the winding: hexahedron cases 1
  // and 254 cut the same three edges but list them in opposite directions, because the flagged
  // side is swapped.
  EdgePairs expected;
};

// A cell with n nodes has 2^n cases, so tetrahedron 16 and 255, pyramid 32 and wedge 64 lie past
// the last case of their cell and expect an empty list, as do hexahedron 0 and 255, where no edge
// is cut.
inline const std::vector<Example>& examples() {
  static const std::vector<Example> rows = {
      {"hexahedron", &KxHexahedronCellExtract::getIsosurfTopology, 1, {{0, 1}, {0, 4}, {3, 0}}},
      {"hexahedron", &KxHexahedronCellExtract::getIsosurfTopology, 254, {{0, 1}, {3, 0}, {0, 4}}},
      {"hexahedron",
       &KxHexahedronCellExtract::getIsosurfTopology,
       3,
       {{1, 2}, {1, 5}, {0, 4}, {3, 0}}},
      {"hexahedron",
       &KxHexahedronCellExtract::getIsosurfTopology,
       6,
       {{1, 5}, {0, 1}, {2, 3}, {2, 6}}},
      {"hexahedron",
       &KxHexahedronCellExtract::getIsosurfTopology,
       5,
       {{0, 1}, {0, 4}, {3, 0}, {S, S}, {1, 2}, {2, 3}, {2, 6}}},
      {"hexahedron",
       &KxHexahedronCellExtract::getIsosurfTopology,
       165,
       {{0, 1},
        {0, 4},
        {3, 0},
        {S, S},
        {1, 2},
        {2, 3},
        {2, 6},
        {S, S},
        {1, 5},
        {5, 6},
        {4, 5},
        {S, S},
        {6, 7},
        {3, 7},
        {7, 4}}},
      // Triangles around the flagged nodes 1, 3, 4, 6: not the complement of 165, which would
      // join every face the other way.
      {"hexahedron",
       &KxHexahedronCellExtract::getIsosurfTopology,
       90,
       {{0, 1},
        {1, 2},
        {1, 5},
        {S, S},
        {2, 3},
        {3, 0},
        {3, 7},
        {S, S},
        {4, 5},
        {7, 4},
        {0, 4},
        {S, S},
        {5, 6},
        {2, 6},
        {6, 7}}},
      {"hexahedron", &KxHexahedronCellExtract::getIsosurfTopology, 0, {}},
      {"hexahedron", &KxHexahedronCellExtract::getIsosurfTopology, 255, {}},
      {"tetrahedron",
       &KxTetrahedronCellExtract::getIsosurfTopology,
       3,
       {{1, 2}, {1, 3}, {0, 3}, {0, 2}}},
      {"tetrahedron",
       &KxTetrahedronCellExtract::getIsosurfTopology,
       12,
       {{1, 2}, {0, 2}, {0, 3}, {1, 3}}},
      {"tetrahedron", &KxTetrahedronCellExtract::getIsosurfTopology, 16, {}},
      {"tetrahedron", &KxTetrahedronCellExtract::getIsosurfTopology, 255, {}},
      {"pyramid", &KxPyramidCellExtract::getIsosurfTopology, 16, {{0, 4}, {1, 4}, {2, 4}, {3, 4}}},
      {"pyramid", &KxPyramidCellExtract::getIsosurfTopology, 15, {{0, 4}, {3, 4}, {2, 4}, {1, 4}}},
      {"pyramid", &KxPyramidCellExtract::getIsosurfTopology, 32, {}},
      {"wedge", &KxWedgeCellExtract::getIsosurfTopology, 7, {{0, 3}, {2, 5}, {1, 4}}},
      {"wedge", &KxWedgeCellExtract::getIsosurfTopology, 56, {{0, 3}, {1, 4}, {2, 5}}},
      {"wedge",
       &KxWedgeCellExtract::getIsosurfTopology,
       33,
       {{0, 1}, {0, 3}, {2, 0}, {S, S}, {4, 5}, {2, 5}, {5, 3}}},
      {"wedge", &KxWedgeCellExtract::getIsosurfTopology, 64, {}},
  };
  // The static is built on the first call and lives until the program exits, so callers may keep
  // the reference.
  return rows;
}

}  // namespace marching_examples
