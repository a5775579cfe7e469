// The chosen cells of a cell extraction before tessellation.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "results/KeSurfaceTopologyBeforeTessellationI.h"
#include "results/KeXSurfaceCellBeforeTessellation.h"
#include "surface/KeXCellFacetBeforeTessellation.h"
#include "surface/KeXSurfaceCellBeforeTessellationFromSurface.h"

// Objects kept by value in blocks of a fixed capacity: they never move as the store grows, and
// a store of n objects takes about n objects' room in a few allocations.
template <typename T>
class KxBlockStore {
 public:
  std::size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  const T& operator[](std::size_t k) const { return m_blocks[k / kBlock][k % kBlock]; }
  T& back() { return m_blocks.back().back(); }
  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if (m_blocks.empty() || m_blocks.back().size() == kBlock) {
      m_blocks.emplace_back();
      m_blocks.back().reserve(kBlock);
    }
    m_blocks.back().emplace_back(std::forward<Args>(args)...);
    ++m_size;
    return m_blocks.back().back();
  }

 private:
  static constexpr std::size_t kBlock = 1024;

  std::vector<std::vector<T>> m_blocks;
  std::size_t m_size = 0;
};

// Owns its cells, kept by value in blocks that never move as they grow: the facets of chosen
// volume cells or the chosen surface cells (an extractor collects one kind). A parallel
// collection hands over one list per run of input cells, in run order; the cells are numbered
// across the lists. The end node id stays 0: the cells name nodes of the input mesh, not of this
// topology, and the tessellator reads them through the cells.
class KeCellTopologyBeforeTessellationI : public KeSurfaceTopologyBeforeTessellationI {
 public:
  // The cells of one collection, or of one run of input cells.
  struct CellList {
    KxBlockStore<KeXCellFacetBeforeTessellation> facets;
    KxBlockStore<KeXSurfaceCellBeforeTessellationFromSurface> surfaceCells;

    std::size_t size() const { return facets.size() + surfaceCells.size(); }
    const KeXSurfaceCellBeforeTessellation* at(std::size_t k) const {
      if (!facets.empty()) return &facets[k];
      return &surfaceCells[k];
    }
  };

  KeCellTopologyBeforeTessellationI() = default;
  KeCellTopologyBeforeTessellationI(const KeCellTopologyBeforeTessellationI&) = delete;
  KeCellTopologyBeforeTessellationI& operator=(const KeCellTopologyBeforeTessellationI&) = delete;
  ~KeCellTopologyBeforeTessellationI() override;

  std::size_t getNumCells() const override { return m_bases.back(); }
  // cellId must be below getNumCells().
  const KeXSurfaceCellBeforeTessellation* getCell(std::size_t cellId) const override;
  std::size_t getEndNodeId() const override { return 0; }

  // New stamp, no cell.
  void clear() override;
  // New stamp; cells replaces the cells (the previous ones are deleted).
  void assign(CellList cells);
  // New stamp; the lists, in order, replace the cells. The lists are deleted in parallel on the
  // module's arena when they are replaced or the topology is deleted.
  void assign(std::vector<CellList> lists);

  // The lists, in order, and the number of cells before each (one more entry: the total).
  const std::vector<CellList>& getLists() const { return m_lists; }
  const std::vector<std::size_t>& getBases() const { return m_bases; }

 private:
  // Deletes the lists (in parallel when several) and leaves none.
  void release();

  std::vector<CellList> m_lists;
  std::vector<std::size_t> m_bases{0};
};
