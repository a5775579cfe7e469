// The chosen cells of a cell extraction before tessellation.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "results/KeSurfaceTopologyBeforeTessellationI.h"
#include "results/KeXSurfaceCellBeforeTessellation.h"

// Owns its cells. The end node id stays 0: the cells name nodes of the input mesh, not of this
// topology, and the tessellator reads them through the cells.
class KeCellTopologyBeforeTessellationI : public KeSurfaceTopologyBeforeTessellationI {
 public:
  using CellList = std::vector<std::unique_ptr<KeXSurfaceCellBeforeTessellation>>;

  KeCellTopologyBeforeTessellationI() = default;
  KeCellTopologyBeforeTessellationI(const KeCellTopologyBeforeTessellationI&) = delete;
  KeCellTopologyBeforeTessellationI& operator=(const KeCellTopologyBeforeTessellationI&) = delete;
  ~KeCellTopologyBeforeTessellationI() override = default;

  std::size_t getNumCells() const override { return m_cells.size(); }
  // cellId must be below getNumCells().
  const KeXSurfaceCellBeforeTessellation* getCell(std::size_t cellId) const override {
    return m_cells[cellId].get();
  }
  std::size_t getEndNodeId() const override { return 0; }

  // New stamp, no cell.
  void clear() override;
  // New stamp; cells replaces the cells (the previous ones are deleted).
  void assign(CellList cells);

 private:
  CellList m_cells;
};
