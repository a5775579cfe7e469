// The edges a line topology gathers from a surface cell or a skin face.
#pragma once

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "gridlux/KiCell.h"
#include "results/KeXSurfaceCellBeforeTessellation.h"

// Adds the edges of a surface cell: of its sub-triangles (as subTriangles reads them), else of
// its node ring.
template <typename SubTriangles, typename AddEdge>
void kxAddSurfaceCellEdges(const KiSurfaceCell& cell, std::vector<std::size_t>& scratch,
                           SubTriangles subTriangles, AddEdge addEdge) {
  const std::size_t n = cell.getNumNodes();
  scratch.assign(std::max<std::size_t>(24, 6 * n), 0);
  const std::size_t numTriangles = subTriangles(scratch);
  if (3 * numTriangles > scratch.size()) {
    throw std::out_of_range("line topology: a cell reported more sub-triangles than it wrote");
  }
  if (numTriangles > 0) {
    for (std::size_t t = 0; t < numTriangles; ++t) {
      const std::size_t l[3] = {scratch[3 * t], scratch[3 * t + 1], scratch[3 * t + 2]};
      for (std::size_t k = 0; k < 3; ++k) {
        addEdge(cell.getNodeIndex(l[k]), cell.getNodeIndex(l[(k + 1) % 3]));
      }
    }
    return;
  }
  for (std::size_t j = 0; j < n; ++j) addEdge(cell.getNodeIndex(j), cell.getNodeIndex((j + 1) % n));
}

// addEdge(a, b) for the edges of a skin face: its node ring when the parent gave the facet no
// sub-triangles (from the ids the face stores, without fetching the parent again), else the
// parent's sub-triangles as the parent winds them.
template <typename AddEdge>
void kxAddFaceEdges(const KeXSkinCellBeforeTessellation& face, std::vector<std::size_t>& scratch,
                    AddEdge addEdge) {
  if (face.isKnownWhole()) {
    const std::vector<std::size_t>& ids = face.getNodeIds();
    const std::size_t n = ids.size();
    for (std::size_t j = 0; j + 1 < n; ++j) addEdge(ids[j], ids[j + 1]);
    addEdge(ids[n - 1], ids[0]);
    return;
  }
  kxAddSurfaceCellEdges(
      face, scratch,
      [&](std::vector<std::size_t>& out) { return face.getParentSubTriangleNodesIndex(out); },
      addEdge);
}
