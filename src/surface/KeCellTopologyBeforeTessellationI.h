// The chosen cells of a cell extraction before tessellation.
#pragma once

#include <cstddef>
#include <deque>

#include "results/KeSurfaceTopologyBeforeTessellationI.h"
#include "results/KeXSurfaceCellBeforeTessellation.h"
#include "surface/KeXSurfaceCellBeforeTessellationFromSurface.h"

// Owns its cells, kept by value in blocks that never move as they grow: the facets of chosen
// volume cells or the chosen surface cells (an extractor collects one kind). The end node id stays
// 0: the cells name nodes of the input mesh, not of this topology, and the tessellator reads them
// through the cells.
class KeCellTopologyBeforeTessellationI : public KeSurfaceTopologyBeforeTessellationI {
 public:
  // The cells of one collection.
  struct CellList {
    std::deque<KeXSkinCellBeforeTessellation> facets;
    std::deque<KeXSurfaceCellBeforeTessellationFromSurface> surfaceCells;
  };

  KeCellTopologyBeforeTessellationI() = default;
  KeCellTopologyBeforeTessellationI(const KeCellTopologyBeforeTessellationI&) = delete;
  KeCellTopologyBeforeTessellationI& operator=(const KeCellTopologyBeforeTessellationI&) = delete;
  ~KeCellTopologyBeforeTessellationI() override = default;

  std::size_t getNumCells() const override {
    return m_cells.facets.size() + m_cells.surfaceCells.size();
  }
  // cellId must be below getNumCells().
  const KeXSurfaceCellBeforeTessellation* getCell(std::size_t cellId) const override {
    if (!m_cells.facets.empty()) return &m_cells.facets[cellId];
    return &m_cells.surfaceCells[cellId];
  }
  std::size_t getEndNodeId() const override { return 0; }

  // New stamp, no cell.
  void clear() override;
  // New stamp; cells replaces the cells (the previous ones are deleted).
  void assign(CellList cells);

 private:
  CellList m_cells;
};
