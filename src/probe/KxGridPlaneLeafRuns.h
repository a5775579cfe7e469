// Sampling a grid-plane slice's rows through an octree, run by run of nodes in one leaf.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "gridlux/KbVec3.h"
#include "gridlux/KiCellFilter.h"
#include "probe/KxBox3d.h"
#include "probe/KxCellOctreeQuantiser.h"
#include "probe/KxCellOctreeUnstructuredI.h"
#include "probe/KxFinitePoint.h"

namespace kx_grid_plane {

// Locates the nodes of grid rows as the octree's findCell does, run by run of consecutive nodes
// whose look-ups read one leaf: one descent per quantised tile, and one pass over the leaf's
// candidates per run that keeps those whose compact box meets the run's points. Every other
// candidate's box test fails at every node of the run, so testing the kept ones in the leaf's
// order finds the same first cell, with the same inside test and weights. Search is the octree
// with its candidates' test (UnstructuredSearch, CurvilinearSearch).
template <typename Search>
class LeafRunLocator {
 public:
  // weights: the vector the probe's look-ups would receive (its size grows alike).
  LeafRunLocator(const Search& search, const std::vector<double>& weights)
      : m_search(search), m_octree(search.octree), m_weights(weights) {}

  // Nodes points[0, n), into row (a sampled row's scratch): every located node i added with its
  // cell (row.add), its weights appended to row.weights as the probe appends them (their end to
  // row.ends where the count varies).
  template <typename Row>
  void locate(const KbVec3<double>* points, std::size_t n, Row& row) {
    findLeaves(points, n);
    for (std::size_t i = 0; i < n;) {
      const Range leaf = m_leaves[i];
      if (leaf.first == leaf.second) {
        ++i;
        continue;
      }
      std::size_t end = i + 1;
      while (end < n && m_leaves[end] == leaf) ++end;
      const KxBox3d run = boxOf(points + i, end - i);
      m_kept.clear();
      for (const std::uint32_t* it = leaf.first; it != leaf.second; ++it) {
        if (m_octree.mayHoldPointOf(*it, run)) m_kept.push_back(*it);
      }
      for (; i < end; ++i) {
        const std::uint32_t cell = findCell(points[i], row.weights, row.ends);
        if (cell != s_none) row.add(i, cell);
      }
    }
  }

 private:
  using Range = std::pair<const std::uint32_t*, const std::uint32_t*>;

  // The box of points[0, n).
  static KxBox3d boxOf(const KbVec3<double>* points, std::size_t n) {
    KxBox3d box = KxBox3d::inverted();
    box.extend(points, n);
    return box;
  }

  // m_leaves[i]: the candidates of node i, none for a node outside the octree's reach or not
  // finite. Nodes of one quantised tile have the same leaf: one descent per tile.
  void findLeaves(const KbVec3<double>* points, std::size_t n) {
    m_leaves.resize(n);
    const KxBox3d& box = m_octree.getReach();
    const KxCellOctreeQuantiser& quantiser = m_octree.getPointQuantiser();
    const Range none(nullptr, nullptr);
    Range leaf = none;
    // No tile yet: quantised coordinates are never negative.
    std::int16_t tile[3] = {-1, -1, -1};
    for (std::size_t i = 0; i < n; ++i) {
      const KbVec3<double>& p = points[i];
      if (!box.contains(p) || !kxIsFinitePoint(p)) {
        m_leaves[i] = none;
        continue;
      }
      std::int16_t q[3];
      quantiser.quantise(p, q);
      if (q[0] != tile[0] || q[1] != tile[1] || q[2] != tile[2]) {
        leaf = m_octree.getCandidateCells(p);
        tile[0] = q[0];
        tile[1] = q[1];
        tile[2] = q[2];
      }
      m_leaves[i] = leaf;
    }
  }

  // The first kept candidate that holds p, tested as the octree's look-up tests it, s_none for
  // none; its weights appended to rowWeights.
  std::uint32_t findCell(const KbVec3<double>& p, std::vector<double>& rowWeights,
                         std::vector<std::size_t>& ends) {
    for (const std::uint32_t id : m_kept) {
      if (m_search.holds(id, p, m_weights, rowWeights, ends)) return id;
    }
    return s_none;
  }

  // No cell: the octree's lists hold indices below 2^32 - 1.
  static constexpr std::uint32_t s_none = UINT32_MAX;

  const Search& m_search;
  const typename Search::Octree& m_octree;
  std::vector<double> m_weights;
  std::vector<Range> m_leaves;
  std::vector<std::uint32_t> m_kept;
};

// The unstructured octree's candidates, with the weights of the found cell's node count and their
// end.
struct UnstructuredSearch {
  using Octree = KxCellOctreeUnstructuredI;
  const Octree& octree;
  const KiCellFilterI* filter;
  bool holds(std::size_t id, const KbVec3<double>& p, std::vector<double>& weights,
             std::vector<double>& rowWeights, std::vector<std::size_t>& ends) const {
    std::size_t numNodes = 0;
    if (!octree.holdsPoint(id, p, weights, filter, numNodes)) return false;
    rowWeights.insert(rowWeights.end(), weights.begin(),
                      weights.begin() + static_cast<std::ptrdiff_t>(numNodes));
    ends.push_back(rowWeights.size());
    return true;
  }
};

// The candidates of an octree over (i, j, k) cells (curvilinear or hexahedron-ijk) through its
// Cells, with eight weights as kxAppendProbeWeights appends them.
template <typename O>
struct IjkSearch {
  using Octree = O;
  const Octree& octree;
  const typename Octree::Cells cells;
  const KiCellFilterIjk* filter;
  bool holds(std::size_t index, const KbVec3<double>& p, std::vector<double>& weights,
             std::vector<double>& rowWeights, std::vector<std::size_t>&) const {
    if (!cells.holdsPoint(index, p, weights, filter)) return false;
    const std::size_t n = std::min<std::size_t>(8, weights.size());
    const std::size_t at = rowWeights.size();
    rowWeights.resize(at + 8);
    double* out = rowWeights.data() + at;
    if (n == 8) {
      std::copy(weights.data(), weights.data() + 8, out);
    } else {
      for (std::size_t w = 0; w < 8; ++w) out[w] = w < n ? weights[w] : 0.0;
    }
    return true;
  }
};

// Rows [first, last) of a grid of n nodes a row (node (i, j) at points[i + n j]) by locator, each
// sampled into scratch and kept in rows[j] at its exact size (fixedCount: the probe's weight
// count, 0 where it varies).
template <typename Locator, typename Scratch, typename Rows>
void locateRows(Locator& locator, const KbVec3<double>* points, std::size_t n, std::size_t first,
                std::size_t last, Scratch& scratch, Rows& rows, std::size_t fixedCount) {
  for (std::size_t j = first; j < last; ++j) {
    scratch.start(n);
    locator.locate(points + j * n, n, scratch);
    rows[j].keep(scratch, fixedCount);
  }
}

// The rows [first, last) of grid in an octree over (i, j, k) cells, by leaf runs; weights are
// those the probe's inside test writes.
template <typename Octree, typename Grid, typename Scratch, typename Rows>
void locateIjkRows(const Octree& octree, const std::vector<double>& weights, const Grid& grid,
                   std::size_t first, std::size_t last, Scratch& scratch, Rows& rows,
                   std::size_t fixedCount) {
  using Search = IjkSearch<Octree>;
  const Search search{octree, typename Octree::Cells(octree), grid.cellFilter};
  LeafRunLocator<Search> locator(search, weights);
  locateRows(locator, grid.points, grid.nodesPerRow, first, last, scratch, rows, fixedCount);
}

}  // namespace kx_grid_plane
