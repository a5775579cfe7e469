// The chosen cells of a cell extraction before tessellation.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "gridlux/KiTopology.h"

#include "results/KeSurfaceTopologyBeforeTessellationI.h"
#include "results/KeXSurfaceCellBeforeTessellation.h"
#include "results/KxPolygonRuns.h"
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

// The chosen cells of one extraction: the facets of chosen volume cells or the chosen surface
// cells (an extractor collects one kind). A parallel collection hands over one list per run of
// input cells, in run order; the cells are numbered across the lists. The end node id stays 0:
// the cells name nodes of the input mesh, not of this topology, and the tessellator reads them
// through the cells.
//
// A volume cell is kept as its id with the counts its facets add: the shrunk tessellation reads
// the facets again from the input topology, list by list (the lists are its runs), and the facet
// objects that getCell hands out are made from the input topology on the first getCell (safe
// from several threads) and kept, by value in blocks that never move, until the cells are
// replaced. Surface cells are kept as such objects from the start.
class KeCellTopologyBeforeTessellationI : public KeSurfaceTopologyBeforeTessellationI,
                                          public KxPolygonRuns {
 public:
  // The cells of one collection, or of one run of input cells.
  struct CellList {
    // The chosen volume cells as collected, their facets, and the node ids and polygons these
    // give shrunk.
    std::vector<std::size_t> volumeCells;
    std::size_t numFacets = 0;
    Counts polygons;
    // True when no facet was split into sub-triangles.
    bool allWhole = true;
    KxBlockStore<KeXSurfaceCellBeforeTessellationFromSurface> surfaceCells;

    // The chosen volume cells, in collection order: volumeCells, or the run of a shared list that
    // replaced them.
    const std::size_t* cellsBegin() const {
      return m_sharedCells != nullptr ? m_sharedCells->data() + m_sharedFirst : volumeCells.data();
    }
    const std::size_t* cellsEnd() const { return cellsBegin() + numVolumeCells(); }
    std::size_t numVolumeCells() const {
      return m_sharedCells != nullptr ? m_sharedCount : volumeCells.size();
    }
    // When volumeCells holds (*ids)[first, first + count), count > 0, points at them there and
    // frees volumeCells; otherwise keeps them. ids must never change.
    void shareVolumeCells(const std::shared_ptr<const std::vector<std::size_t>>& ids,
                          std::size_t first, std::size_t count);

    // Frees the room volumeCells grew into, when more than an eighth of its cells.
    void trimVolumeCells() {
      if (volumeCells.capacity() - volumeCells.size() > volumeCells.size() / 8) {
        volumeCells.shrink_to_fit();
      }
    }

    std::size_t size() const { return numVolumeCells() == 0 ? surfaceCells.size() : numFacets; }

   private:
    std::shared_ptr<const std::vector<std::size_t>> m_sharedCells;
    std::size_t m_sharedFirst = 0;
    std::size_t m_sharedCount = 0;
  };

  KeCellTopologyBeforeTessellationI() = default;
  KeCellTopologyBeforeTessellationI(const KeCellTopologyBeforeTessellationI&) = delete;
  KeCellTopologyBeforeTessellationI& operator=(const KeCellTopologyBeforeTessellationI&) = delete;
  ~KeCellTopologyBeforeTessellationI() override;

  std::size_t getNumCells() const override { return m_bases.back(); }
  // cellId must be below getNumCells().
  // @throw std::logic_error when the input topology no longer has a chosen volume cell, or gives
  // it another facet count
  const KeXSurfaceCellBeforeTessellation* getCell(std::size_t cellId) const override;
  std::size_t getEndNodeId() const override { return 0; }

  // New stamp, no cell.
  void clear() override;
  // New stamp; the lists, in order, replace the cells. Volume cells name cells of topology
  // (borrowed; null when the lists hold surface cells). The lists are deleted in parallel on the
  // module's arena when they are replaced or the topology is deleted.
  void assign(std::vector<CellList> lists, const KiVolumeTopologyExplicitI* topology = nullptr);

  // True when the cells are facets of volume cells: the lists can then be read as runs.
  bool hasVolumeCells() const { return m_topology != nullptr; }
  // One run per list; each facet is a polygon, or one per sub-triangle of a split facet.
  std::size_t getNumRuns() const override { return m_lists.size(); }
  Counts getCounts(std::size_t run) const override { return m_lists[run].polygons; }
  // @throw std::logic_error when the input topology no longer has a chosen cell
  // @throw std::out_of_range when a cell reports more sub-triangles than it wrote
  void readRun(std::size_t run, KxPolygonSink& sink) const override;

  // The lists, in order, and the number of cells before each (one more entry: the total).
  const std::vector<CellList>& getLists() const { return m_lists; }
  const std::vector<std::size_t>& getBases() const { return m_bases; }

 private:
  // The input cell, which the topology must still have.
  const KiVolumeCell& volumeCell(std::size_t cellId) const;
  // Makes the facet objects of every list.
  void makeFacets() const;
  // Deletes the lists (in parallel when several) and leaves none.
  void release();

  std::vector<CellList> m_lists;
  std::vector<std::size_t> m_bases{0};
  const KiVolumeTopologyExplicitI* m_topology = nullptr;
  // The facet objects of each list, made once by makeFacets.
  mutable std::vector<KxBlockStore<KeXCellFacetBeforeTessellation>> m_facets;
  mutable std::unique_ptr<std::once_flag> m_facetsMade = std::make_unique<std::once_flag>();
};
