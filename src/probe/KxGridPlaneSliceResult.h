// The result surface of a grid-plane slice.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "gridlux/KbVec3.h"
#include "gridlux/KeXtractedSurfaceMeshCurvilinear.h"

// The result surface, which writes its points once and marks its dead cells in one pass.
struct KxGridPlaneSliceResult : KeXtractedSurfaceMeshCurvilinear {
  // cells x cells cells, as setDimensions sizes them, and point (i, j) = along[i] + stepJ j.
  void setGrid(std::size_t cells, const KbVec3<double>* along, const KbVec3<double>& stepJ) {
    KeXtractedSurfaceMeshIj::setDimensions(cells, cells);
    getPoints().setLattice(cells + 1, cells + 1, along, stepJ);
  }
  // Marks dead, as setDeadCell does, every cell with a corner node (i, j) whose bit i of
  // found(j) (64 nodes a word) is 0: 64 cells a word, each run of dead cells filled at once.
  template <typename Found>
  void markDeadCells(const Found& found) {
    const std::size_t ni = getNumCellsI(), nj = getNumCellsJ();
    const std::size_t cellWords = ni / 64 + (ni % 64 != 0 ? 1 : 0);
    // The run [runBegin, runEnd) of dead cells (by index i + ni j) not yet filled.
    std::size_t runBegin = 0, runEnd = 0;
    const auto flush = [&] {
      if (runEnd == runBegin) return;
      std::fill(m_deadCells.begin() + static_cast<std::ptrdiff_t>(runBegin),
                m_deadCells.begin() + static_cast<std::ptrdiff_t>(runEnd), true);
      m_anyDeadCell = true;
    };
    for (std::size_t j = 0; j < nj; ++j) {
      const std::uint64_t* below = found(j);
      const std::uint64_t* above = found(j + 1);
      for (std::size_t w = 0; w < cellWords; ++w) {
        // Nodes found in both rows; cell i lives when nodes i and i + 1 do (node ni + 1 and
        // up never are).
        const std::uint64_t both = below[w] & above[w];
        const std::uint64_t next = (64 * (w + 1) <= ni) ? below[w + 1] & above[w + 1] : 0;
        const std::uint64_t live = both & (both >> 1 | next << 63);
        const std::size_t first = 64 * w, count = std::min<std::size_t>(64, ni - first);
        std::uint64_t dead =
            ~live & (count == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << count) - 1);
        while (dead != 0) {
          const unsigned start = static_cast<unsigned>(__builtin_ctzll(dead));
          const std::uint64_t rest = ~(dead >> start);
          const unsigned length =
              rest == 0 ? 64 - start : static_cast<unsigned>(__builtin_ctzll(rest));
          const std::size_t begin = first + start + ni * j;
          if (begin != runEnd) {
            flush();
            runBegin = begin;
          }
          runEnd = begin + length;
          dead = length + start >= 64 ? 0 : dead & (~std::uint64_t(0) << (start + length));
        }
      }
    }
    flush();
  }
};
