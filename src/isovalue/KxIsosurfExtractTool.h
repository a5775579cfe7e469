// Isosurface engine: finds the cells that the level crosses, then cuts them into polygons.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "framework/KxChangeTracker.h"
#include "framework/KxLargeArray.h"
#include "framework/KxNodeIdRange.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiTopology.h"
#include "isovalue/KxCrossingCellStore.h"
#include "isovalue/KxSubTetrahedronCell.h"

class KeIsosurfMeshBeforeTessellationI;

// Two passes over one input topology. Pass 1 (findCrossingCells) lists, in ascending id order,
// the accepted cells whose nodes are not all on the same side of the level; pass 2
// (buildPolygons) asks each of them, or each of its sub-tetrahedra, for its marching polygons and
// adds them to the result. Node sides come from a bit vector indexed by node id minus the
// topology's begin node id: a set bit means "strictly below the level". Pass 1 reads every node
// id of every accepted cell and throws std::out_of_range at one outside the topology's range
// (for the lowest such cell, also in parallel), before pass 2 could change a result.
class KxIsosurfExtractTool {
 public:
  // topology is borrowed and must outlive the tool.
  explicit KxIsosurfExtractTool(const KiVolumeTopologyExplicitI& topology);
  KxIsosurfExtractTool(const KxIsosurfExtractTool&) = delete;
  KxIsosurfExtractTool& operator=(const KxIsosurfExtractTool&) = delete;
  virtual ~KxIsosurfExtractTool();

  // Both passes into result, whose topology and interpolated geometry must have been reset.
  // signs and filter (null: every cell) are only borrowed for the run; the crossing-cell list is
  // empty again afterwards.
  void extract(KeIsosurfMeshBeforeTessellationI& result, std::vector<bool>& signs,
               const KiCellFilterI* filter);
  // The same for a caller that already holds the signs as words (bit k of word k / 64 is bit k
  // of signs, (signs.size() + 63) / 64 words): the tool does not pack them.
  void extract(KeIsosurfMeshBeforeTessellationI& result, std::vector<bool>& signs,
               const std::uint64_t* signWords, const KiCellFilterI* filter);

  // Pass 1. signs, signWords (null: the tool packs the signs) and filter stay borrowed until
  // buildPolygons or the next search; the list stays readable through getCrossingCells until
  // then. On an exception the list is empty and nothing stays borrowed.
  void findCrossingCells(std::vector<bool>& signs, const std::uint64_t* signWords,
                         const KiCellFilterI* filter);
  void findCrossingCells(std::vector<bool>& signs, const KiCellFilterI* filter) {
    findCrossingCells(signs, nullptr, filter);
  }
  // On the storage of kxAllocateLarge, kept for the next run once large.
  using CellList = std::vector<std::size_t, KxLargeAllocator<std::size_t>>;
  const CellList& getCrossingCells() const { return m_crossingCells; }
  // Pass 2 over the list of the last search, into result (reset by the caller); then the list
  // is emptied and the search's inputs are no longer borrowed, also on an exception.
  void buildPolygons(KeIsosurfMeshBeforeTessellationI& result);

 protected:
  // Fills the crossing-cell list from the run's inputs; the serial form scans every cell, from
  // the node cache when it holds the topology as it is now.
  virtual void findCrossingCells();
  // Appends the crossing cells of [first, end) to this tool's list, in id order. At the first
  // cell naming a node id outside the range: throws without m_fault, else records it and stops.
  void findCrossingCellsInRange(std::size_t first, std::size_t end);
  // Copies the sign bits into 64-bit words, which the scan reads much faster than the bit vector.
  virtual void packSigns();
  // Packs words [firstWord, endWord) of the signs.
  void packSignWords(std::size_t firstWord, std::size_t endWord);
  // Forgets the run inputs and empties the list.
  void endRun();
  // Pass 2 over the whole list into result; the serial form cuts the cells one after another.
  virtual void cutCrossingCells(KeIsosurfMeshBeforeTessellationI& result);

  using EdgePairs = std::vector<std::pair<std::size_t, std::size_t>>;
  // What cutting one cell needs besides the run inputs; one per thread.
  struct CutScratch {
    EdgePairs edges;
    std::vector<std::size_t> subTetrahedra;
    KxSubTetrahedronCell idTetrahedron;
    KxSubTetrahedronCell localTetrahedron;
  };
  // Pass 2 for one crossing cell into sink, which offers the polygon building calls of
  // KeIsosurfMeshBeforeTessellationI (instantiated for it and for the parallel chunks). Reads
  // only the run inputs, so several threads may cut at once, each with its own scratch.
  template <typename Sink>
  void cutCell(Sink& result, std::size_t id, std::size_t beginNodeId, CutScratch& scratch) const;
  // Copy of another tool's run inputs with an empty list (the splitting constructor of the
  // parallel form).
  struct RunInputs {};
  KxIsosurfExtractTool(const KxIsosurfExtractTool& other, RunInputs);

  // What an unfiltered search read of the cells, kept while the topology's stamp stays that of
  // the search, so that a new field, level or filter on the same mesh reads no cell. The first
  // search of a stamp only reads the cells (a one-shot extractor needs no store); the next
  // unfiltered one stores them.
  using NodeCache = KxCrossingCellStore;
  using StepTable = KxCellStepTable;
  static constexpr std::size_t kBlockCells = KxCrossingCellStore::kBlockCells;
  static std::size_t getNumBlocks(std::size_t numCells) {
    return KxCrossingCellStore::getNumBlocks(numCells);
  }
  // First and end cell id of block b of the store.
  std::pair<std::size_t, std::size_t> getBlockCells(std::size_t b) const {
    return {b * kBlockCells, std::min(m_store->bytes.size(), (b + 1) * kBlockCells)};
  }

  // The scan of block b that also stores it into the store with the help of table (any content).
  // Returns false when a bad cell stopped it (thrown without m_fault, else recorded).
  template <typename OnCrossing>
  bool scanAndStoreBlock(std::size_t b, StepTable& table, OnCrossing&& onCrossing);
  // Reads the node ids of cells [first, end) into the batch of table, minus the begin id, until
  // it holds StepTable::kBatchIds ids; returns the cell after the last one read, or
  // static_cast<std::size_t>(-1) at a bad cell (thrown without m_fault, else recorded).
  std::size_t readCells(std::size_t first, std::size_t end, StepTable& table);
  // True when an unfiltered search stores the cells it reads: the topology's node ids can be
  // stored (fewer than StepTable::kMaxIds) and a search before this one ended normally on the
  // topology as it is now.
  bool isStorable() const {
    return m_nodeIds.getSize() < StepTable::kMaxIds &&
           m_store->searched.classify() == KxChange::None;
  }
  // A cell naming a node id outside the range: throws without m_fault, else records it; false.
  bool recordOutside(std::size_t cellId, std::size_t nodeId);
  // recordOutside for the first id outside the range of cell id's count nodes, asked again (a
  // cell answering otherwise now: its last id).
  bool recordFirstOutside(std::size_t cellId, const KiVolumeCell& cell, std::size_t count);
  // The scan of block b from the store, same crossings as scanRange over its cells.
  template <typename OnCrossing>
  void scanStoredBlock(std::size_t b, OnCrossing&& onCrossing);
  // The same for a block kept as steps, and as ids.
  template <typename OnCrossing>
  void scanStepBlock(std::size_t b, OnCrossing&& onCrossing) const;
  template <typename OnCrossing>
  void scanIdBlock(std::size_t b, OnCrossing&& onCrossing) const;
  // From cell id of a block kept as steps, ending at end: when the steps from id repeat a short
  // cycle over which the first node id grows by one, scans the run's whole cycles 64 at a time
  // from the sign words, reporting its crossings in id order, moves firstId (that of the cell
  // before id) to the run's last cell and returns the run's cell count; else returns 0.
  template <typename OnCrossing>
  std::size_t scanCycles(std::size_t id, std::size_t end, std::int64_t& firstId,
                         const NodeCache::Block& block, OnCrossing&& onCrossing) const;
  // Appends the crossing cells of block b to the list while storing it; false as for
  // scanAndStoreBlock.
  bool findCrossingCellsStoring(std::size_t b, StepTable& table);
  // Appends the crossing cells of blocks [firstBlock, endBlock) from the store.
  void findCrossingCellsStored(std::size_t firstBlock, std::size_t endBlock);
  // Reserves room in the list for the crossings of numCells more cells.
  void reserveCrossings(std::size_t numCells);

  const KiVolumeTopologyExplicitI* m_topology;
  CellList m_crossingCells;
  // Borrowed for one run. The marching-case query of the cells takes the bits by non-const
  // reference, though it only reads them.
  std::vector<bool>* m_signs = nullptr;
  const KiCellFilterI* m_filter = nullptr;
  // The topology's node ids, read at the start of a search; split bodies share the root's.
  KxNodeIdRange m_nodeIds{0, 0};
  // Where the bodies of a parallel search record a bad cell (null: the scan throws at once).
  KxNodeIdFault* m_fault = nullptr;
  // The signs as words (bit k of word k / 64 is node k); split bodies share the root's words.
  std::vector<std::uint64_t> m_packedSigns;
  const std::uint64_t* m_words = nullptr;
  // The store of the cells read; split bodies share the root's.
  NodeCache* m_store;

 private:
  // The serial scan of every cell that also fills the store.
  void scanAndCache();

  // The scan of pass 1 over [first, end), calling onCrossing(id) for each crossing cell in id
  // order.
  template <typename OnCrossing>
  void scanRange(std::size_t first, std::size_t end, OnCrossing&& onCrossing);
  // Turns marching output into polygons of parent (into result): vertex pairs name nodes of idCell
  // (input node ids through getNodeIndex) and of localCell (the parent's local numbers; null when
  // the pairs are those numbers already). Polygons of fewer than three vertices are dropped.
  template <typename Sink>
  static void addPolygons(Sink& result, const KiVolumeCell* parent, std::size_t parentCellIndex,
                          const KiCell& idCell, const KiCell* localCell, const EdgePairs& edges);

  CutScratch m_scratch;
  // Room for the node ids of a scanned cell of other than 4, 8, 6 or 5 nodes.
  std::vector<std::size_t> m_otherIds;
  NodeCache m_cache;
  StepTable m_table;
};
