// Isosurface engine: finds the cells that the level crosses, then cuts them into polygons.
#pragma once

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
  // the search, so that a new field, level or filter on the same mesh reads no cell. One byte per
  // cell names a step: the cell's first node id is the previous cell's plus the step's delta,
  // and its other ids follow the step's offsets from that first id. The cells come in blocks of
  // kBlockCells, each starting from a first id of its own, so blocks are read and written
  // independently. Meshes made of repeated cells (blocks of hexahedra or tetrahedra) need a
  // handful of steps; a mesh needing more than kMaxSteps keeps nothing, so the store never
  // exceeds a byte per cell and a word per block.
  struct Step {
    std::int64_t delta;
    // The offsets are offsets[begin, begin + count) of the table.
    std::uint32_t begin;
    std::uint32_t count;
  };
  // Distinct steps in order of first use, found by hash.
  class StepTable {
   public:
    static constexpr std::size_t kFull = static_cast<std::size_t>(-1);
    StepTable() { clear(); }
    // Index of the step (delta, offsets[0, count)), added on first use; kFull past kMaxSteps.
    std::size_t findOrAdd(std::int64_t delta, const std::int64_t* offsets, std::size_t count);
    // The same for the step of the cell after one of step previous (kFull: none). Cells repeat
    // in patterns, so the step that followed previous last time is tried before the hash.
    std::size_t findOrAddAfter(std::size_t previous, std::int64_t delta,
                               const std::int64_t* offsets, std::size_t count) {
      const bool known = previous < m_steps.size();
      if (known) {
        const std::size_t guess = m_successors[previous];
        if (guess < m_steps.size() && matches(m_steps[guess], delta, offsets, count)) return guess;
      }
      const std::size_t s = findOrAdd(delta, offsets, count);
      if (known) m_successors[previous] = static_cast<std::uint16_t>(s);
      return s;
    }
    void clear();
    std::size_t size() const { return m_steps.size(); }
    const Step& getStep(std::size_t s) const { return m_steps[s]; }
    const std::int64_t* getOffsets(const Step& step) const { return m_offsets.data() + step.begin; }

   private:
    // True when step is (delta, offsets[0, count)); tetrahedra and hexahedra unrolled.
    bool matches(const Step& step, std::int64_t delta, const std::int64_t* offsets,
                 std::size_t count) const {
      if (step.delta != delta || step.count != count) return false;
      const std::int64_t* own = m_offsets.data() + step.begin;
      switch (count) {
        case 4:
          return equalOffsets<4>(own, offsets, 4);
        case 8:
          return equalOffsets<8>(own, offsets, 8);
        default:
          return equalOffsets<0>(own, offsets, count);
      }
    }
    template <std::size_t Count>
    static bool equalOffsets(const std::int64_t* a, const std::int64_t* b, std::size_t count) {
      const std::size_t n = Count != 0 ? Count : count;
      std::int64_t differ = 0;
      for (std::size_t i = 0; i < n; ++i) differ |= a[i] ^ b[i];
      return differ == 0;
    }

    std::vector<Step> m_steps;
    std::vector<std::int64_t> m_offsets;
    // Per step, the step that followed it when last looked up by hash (past size(): none).
    std::vector<std::uint16_t> m_successors;
    // Step index plus one per slot (0: free); open addressing.
    std::vector<std::uint16_t> m_slots;
  };
  struct NodeCache {
    // The topology the store was read from; unrecorded while the store holds nothing.
    KxChangeTracker source;
    // Left unwritten by resetFor: the scan that stores a block writes every byte of it.
    KxLargeUninitVector<std::uint8_t> steps;
    // First node id (minus the begin id) that the deltas of each block start from.
    std::vector<std::int64_t> blockFirst;
    StepTable table;
    bool empty() const { return steps.empty(); }
    void clear();
    // Empties the store and sizes it for numCells cells.
    void resetFor(std::size_t numCells) {
      clear();
      steps.resize(numCells);
      blockFirst.resize(getNumBlocks(numCells));
    }
  };
  static constexpr std::size_t kMaxSteps = 256;
  static constexpr std::size_t kBlockCells = 4096;
  static std::size_t getNumBlocks(std::size_t numCells) {
    return (numCells + kBlockCells - 1) / kBlockCells;
  }

  // The scan of block b that also writes its steps into cache's bytes with the indices of
  // table, and its first id. Returns false when table overflowed (the scan went on without
  // storing) or a bad cell stopped it (thrown without m_fault, else recorded).
  template <typename OnCrossing>
  bool scanAndStoreBlock(std::size_t b, NodeCache& cache, StepTable& table,
                         OnCrossing&& onCrossing);
  // The scan of block b from the store, same crossings as scanRange over its cells.
  template <typename OnCrossing>
  void scanStoredBlock(std::size_t b, const NodeCache& cache, OnCrossing&& onCrossing) const;
  // From cell id of a stored block ending at end: when the steps from id repeat a short cycle
  // over which the first node id grows by one, scans the run's whole cycles 64 at a time from
  // the sign words, reporting its crossings in id order, moves firstId (that of the cell before
  // id) to the run's last cell and returns the run's cell count; else returns 0.
  template <typename OnCrossing>
  std::size_t scanCycles(std::size_t id, std::size_t end, std::int64_t& firstId,
                         const NodeCache& cache, OnCrossing&& onCrossing) const;
  // Appends the crossing cells of block b to the list while storing its steps with the indices
  // of table; false as for scanAndStoreBlock.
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
  // The store of steps; split bodies share the root's.
  NodeCache* m_store;

 private:
  // The serial scan of every cell that also fills the store; gives up filling it past kMaxSteps.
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
  NodeCache m_cache;
};
