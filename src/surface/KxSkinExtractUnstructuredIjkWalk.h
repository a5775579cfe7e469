// The face walk of the skins and outlines of hexahedron-ijk meshes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/KxNodeIdRange.h"
#include "framework/KxTriplet.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiTopology.h"
#include "structured/KxCellNodeIdCheck.h"

// Skin faces of the hexahedra of a hexahedron-ijk topology. The cells are walked I slowest, K
// fastest; a cell not accepted by the filter is skipped. Each live cell gives, facet by facet
// (0 to 5: the lower and upper K, I and J sides), its facet when the cell across is outside the
// block or not accepted; across an upper side whose cell is accepted, both facets unless the
// upper one lists the lower one's nodes in exact reverse orientation. A facet's ids run in the
// facet's order of KxHexahedronCell. The node ids of a cell are checked (std::out_of_range naming
// the cell and the first id outside the range) when the cell is walked, and the upper facet of a
// pair when the pair is compared, before anything else is done with them.
//
// Each cell is read from the application once: the walk keeps the cells it has read in the
// plane being walked and the next one, and the filter's answers for the planes around it. One
// walk object per thread; it can run several ranges in turn.
class KxHexahedronIjkFaceWalk {
 public:
  // topology and filter (null: every cell) are borrowed for the walk's life.
  KxHexahedronIjkFaceWalk(const KiHexahedronTopologyExplicitIjk& topology,
                          const KiCellFilterIjk* filter, KxNodeIdRange nodeIds)
      : m_topology(topology),
        m_filter(filter),
        m_nodeIds(nodeIds),
        m_ni(topology.getNumCellsI()),
        m_nj(topology.getNumCellsJ()),
        m_nk(topology.getNumCellsK()) {}

  // Calls emit(ids, cell) for each face of the cells i in [i0, i1), in walk order: ids points at
  // the face's four node ids, cell is the linear id i + ni (j + nj k) of the face's cell.
  template <typename Emit>
  void run(std::size_t i0, std::size_t i1, Emit&& emit) {
    const std::size_t ni = m_ni, nj = m_nj, nk = m_nk, plane = nj * nk;
    if (i0 >= i1 || plane == 0) return;
    m_state.assign(3 * plane, 0);
    if (m_cells.size() < 2 * plane) m_cells.resize(2 * plane);
    // Planes i - 1, i and i + 1 of states, i and i + 1 of cells, rotated from plane to plane.
    unsigned char* before = m_state.data();
    unsigned char* here = before + plane;
    unsigned char* after = here + plane;
    Cell* cells = m_cells.data();
    Cell* next = cells + plane;
    std::size_t face[4];
    const auto emitFacet = [&](const Cell& c, int facet, std::size_t cell) {
      for (int n = 0; n < 4; ++n) face[n] = c.ids[kFacetNodes[facet][n]];
      emit(static_cast<const std::size_t*>(face), cell);
    };
    // Facet `upper` (a constant) of own against the lower facet of the accepted cell (i2, j2, k2)
    // across it, at slot `at` of the planes s (states) and c (cells).
    const auto pair = [&](auto upper, const Cell& own, std::size_t cell, unsigned char* s, Cell* c,
                          std::size_t at, std::size_t i2, std::size_t j2, std::size_t k2) {
      constexpr int lower = decltype(upper)::value - 1;
      constexpr const int* p = kFacetNodes[decltype(upper)::value];
      constexpr const int* q = kFacetNodes[lower];
      const Cell& other = read(s[at], c[at], i2, j2, k2);
      if (!other.inRange) checkFacet(other, lower, i2, j2, k2);
      if (other.ids[q[0]] == own.ids[p[0]] && other.ids[q[1]] == own.ids[p[3]] &&
          other.ids[q[2]] == own.ids[p[2]] && other.ids[q[3]] == own.ids[p[1]]) {
        return;
      }
      emitFacet(own, upper, cell);
      emitFacet(other, lower, i2 + ni * (j2 + nj * k2));
    };
    for (std::size_t i = i0; i < i1; ++i) {
      if (i > i0) {
        unsigned char* oldest = before;
        before = here;
        here = after;
        after = oldest;
        std::fill_n(after, plane, 0);
        std::swap(cells, next);
      }
      for (std::size_t j = 0; j < nj; ++j) {
        for (std::size_t k = 0; k < nk; ++k) {
          const std::size_t at = j * nk + k;
          if (!accepted(here[at], i, j, k)) continue;
          const Cell& own = read(here[at], cells[at], i, j, k);
          if (!own.inRange) checkCell(own, i, j, k);
          const std::size_t cell = i + ni * (j + nj * k);
          // Facets 0 and 1: K.
          if (k == 0 || !accepted(here[at - 1], i, j, k - 1)) emitFacet(own, 0, cell);
          if (k + 1 == nk || !accepted(here[at + 1], i, j, k + 1)) {
            emitFacet(own, 1, cell);
          } else {
            pair(std::integral_constant<int, 1>(), own, cell, here, cells, at + 1, i, j, k + 1);
          }
          // Facets 2 and 3: I.
          if (i == 0 || !accepted(before[at], i - 1, j, k)) emitFacet(own, 2, cell);
          if (i + 1 == ni || !accepted(after[at], i + 1, j, k)) {
            emitFacet(own, 3, cell);
          } else {
            pair(std::integral_constant<int, 3>(), own, cell, after, next, at, i + 1, j, k);
          }
          // Facets 4 and 5: J.
          if (j == 0 || !accepted(here[at - nk], i, j - 1, k)) emitFacet(own, 4, cell);
          if (j + 1 == nj || !accepted(here[at + nk], i, j + 1, k)) {
            emitFacet(own, 5, cell);
          } else {
            pair(std::integral_constant<int, 5>(), own, cell, here, cells, at + nk, i, j + 1, k);
          }
        }
      }
    }
  }

 private:
  struct Cell {
    std::size_t ids[8];
    bool inRange;
  };
  // Per cell of the planes kept: the filter's answer, once asked, and whether the cell is read.
  enum : unsigned char { kAsked = 1, kAccepted = 2, kRead = 4 };

  // Local nodes of each facet, as KxHexahedronCell lists them.
  static constexpr int kFacetNodes[6][4] = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 3, 7, 4},
                                            {1, 5, 6, 2}, {0, 4, 5, 1}, {3, 2, 6, 7}};

  // The filter's answer for (i, j, k), whose state is s.
  bool accepted(unsigned char& s, std::size_t i, std::size_t j, std::size_t k) const {
    if (m_filter == nullptr) return true;
    if ((s & kAsked) == 0) s |= m_filter->acceptCell(i, j, k) ? kAsked | kAccepted : kAsked;
    return (s & kAccepted) != 0;
  }
  // Cell (i, j, k), whose state is s, read into c from the application on first use.
  const Cell& read(unsigned char& s, Cell& c, std::size_t i, std::size_t j, std::size_t k) const {
    if ((s & kRead) != 0) return c;
    std::size_t* n = c.ids;
    std::fill_n(n, 8, std::size_t{0});
    m_topology.getCellNodeIds(i, j, k, n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7]);
    // In range when the largest offset from the first id is.
    const std::size_t begin = m_nodeIds.getBegin();
    std::size_t offset = 0;
    for (int l = 0; l < 8; ++l) offset = std::max(offset, n[l] - begin);
    c.inRange = offset < m_nodeIds.getSize();
    s |= kRead;
    return c;
  }
  // Throw for the first of the ids outside the range.
  void checkCell(const Cell& c, std::size_t i, std::size_t j, std::size_t k) const {
    for (std::size_t id : c.ids) kxCheckNodeId(m_nodeIds, KxTriplet(i, j, k), id);
  }
  void checkFacet(const Cell& c, int facet, std::size_t i, std::size_t j, std::size_t k) const {
    for (int n : kFacetNodes[facet]) kxCheckNodeId(m_nodeIds, KxTriplet(i, j, k), c.ids[n]);
  }

  const KiHexahedronTopologyExplicitIjk& m_topology;
  const KiCellFilterIjk* m_filter;
  KxNodeIdRange m_nodeIds;
  std::size_t m_ni, m_nj, m_nk;
  // Three planes of states and two of cells, slot j nk + k of each.
  std::vector<unsigned char> m_state;
  std::vector<Cell> m_cells;
};
