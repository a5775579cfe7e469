// Where pieces of a result built apart start once laid one after another.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

// Entry p + 1 of nodes, polygons and vertices is entry p plus piece p's counts, which
// counts(p) gives as {nodes, polygons, vertices}; entry 0 is 0 and entry numPieces the totals.
template <class Counts>
void kxAssignPieceStarts(std::size_t numPieces, const Counts& counts,
                         std::vector<std::size_t>& nodes, std::vector<std::size_t>& polygons,
                         std::vector<std::size_t>& vertices) {
  nodes.assign(numPieces + 1, 0);
  polygons.assign(numPieces + 1, 0);
  vertices.assign(numPieces + 1, 0);
  for (std::size_t p = 0; p < numPieces; ++p) {
    const std::array<std::size_t, 3> n = counts(p);
    nodes[p + 1] = nodes[p] + n[0];
    polygons[p + 1] = polygons[p] + n[1];
    vertices[p + 1] = vertices[p] + n[2];
  }
}
