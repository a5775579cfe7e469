// Cell and node counts of structured and ijk grids, refused when they do not fit in size_t.
#pragma once

#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>

#include "gridlux/KiTopology.h"

// Cells and nodes of a grid of ni x nj (x nk) cells; nodes = (ni + 1)(nj + 1)(nk + 1).
struct KxGridCounts {
  std::size_t cells = 0;
  std::size_t nodes = 0;

  // Bytes per node and per cell of the largest arrays an extractor or probe of a grid sizes from
  // its counts: a coordinate per node, a bounding box per cell.
  static constexpr std::size_t kNodeBytes = 3 * sizeof(double);
  static constexpr std::size_t kCellBytes = 2 * kNodeBytes;

  // The counts of the grid; std::length_error, naming `who` and the counts, when the cell count,
  // the node count or their byte sizes above overflow size_t. Nothing is allocated or read
  // beyond the three counts, so callers check before any result or stamp changes.
  static KxGridCounts of(const char* who, std::size_t ni, std::size_t nj, std::size_t nk) {
    return count(who, {ni, nj, nk}, 3);
  }
  static KxGridCounts of(const char* who, std::size_t ni, std::size_t nj) {
    return count(who, {ni, nj, 0}, 2);
  }
  static KxGridCounts of(const char* who, const KiTopologyIjk& topology) {
    return of(who, topology.getNumCellsI(), topology.getNumCellsJ(), topology.getNumCellsK());
  }
  static KxGridCounts of(const char* who, const KiTopologyIj& topology) {
    return of(who, topology.getNumCellsI(), topology.getNumCellsJ());
  }
  // topology itself once `of` accepts its counts, for member initialisers.
  template <typename Topology>
  static const Topology& checked(const char* who, const Topology& topology) {
    of(who, topology);
    return topology;
  }

 private:
  struct Extents {
    std::size_t n[3];
  };

  static KxGridCounts count(const char* who, Extents e, int dims) {
    constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
    KxGridCounts c;
    c.cells = 1;
    c.nodes = 1;
    bool fits = true;
    for (int d = 0; d < dims && fits; ++d) {
      const std::size_t n = e.n[d];
      fits = n != kMax && (n == 0 || c.cells <= kMax / n) && c.nodes <= kMax / (n + 1);
      if (fits) {
        c.cells *= n;
        c.nodes *= n + 1;
      }
    }
    fits = fits && c.nodes <= kMax / kNodeBytes && c.cells <= kMax / kCellBytes;
    if (!fits) {
      std::string counts = std::to_string(e.n[0]);
      for (int d = 1; d < dims; ++d) counts += " x " + std::to_string(e.n[d]);
      throw std::length_error(std::string(who) + ": a grid of " + counts +
                              " cells overflows size_t");
    }
    return c;
  }
};
