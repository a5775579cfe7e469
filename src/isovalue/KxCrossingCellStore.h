// What an unfiltered crossing-cell search read of the cells' node ids, kept block by block so that
// later searches over the same topology read no cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/KxChangeTracker.h"
#include "framework/KxLargeArray.h"

// A cell as a step from the cell before it: its first node id is the previous cell's plus delta,
// and its other ids follow offsets[begin, begin + count) of its block's table from that first id.
struct KxCellStep {
  std::int64_t delta;
  std::uint32_t begin;
  std::uint32_t count;
};

// The distinct steps of one block in order of first use, found by hash. Holds at most kMaxSteps
// steps and kMaxOffsets offsets, each offset within 32 bits; clear costs the steps it held.
class KxCellStepTable {
 public:
  static constexpr std::size_t kMaxSteps = 256;
  static constexpr std::size_t kMaxOffsets = 8192;
  static constexpr std::size_t kFull = static_cast<std::size_t>(-1);
  KxCellStepTable();

  // Index of the step (delta, offsets[0, count)), added on first use; kFull when it cannot be.
  // offsets[0] is 0 (the first id's own offset).
  std::size_t findOrAdd(std::int64_t delta, const std::int64_t* offsets, std::size_t count);
  // The same for the step of the cell after one of step previous (kFull: none). Cells repeat in
  // patterns, so the step that followed previous last time is tried before the hash.
  std::size_t findOrAddAfter(std::size_t previous, std::int64_t delta, const std::int64_t* offsets,
                             std::size_t count) {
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
  const std::vector<KxCellStep>& getSteps() const { return m_steps; }
  const std::vector<std::int32_t>& getOffsets() const { return m_offsets; }
  // Room for the node ids of a cell, reused from cell to cell.
  std::int64_t* getScratch(std::size_t count) {
    if (count > m_scratch.size()) m_scratch.resize(count);
    return m_scratch.data();
  }

 private:
  // True when step is (delta, offsets[0, count)), offsets[0] being 0; the linear cells unrolled.
  bool matches(const KxCellStep& step, std::int64_t delta, const std::int64_t* offsets,
               std::size_t count) const {
    if (step.delta != delta || step.count != count) return false;
    const std::int32_t* own = m_offsets.data() + step.begin + 1;
    switch (count) {
      case 0:
      case 1:
        return true;
      case 4:
        return equalOffsets<3>(own, offsets + 1, 3);
      case 5:
        return equalOffsets<4>(own, offsets + 1, 4);
      case 6:
        return equalOffsets<5>(own, offsets + 1, 5);
      case 8:
        return equalOffsets<7>(own, offsets + 1, 7);
      default:
        return equalOffsets<0>(own, offsets + 1, count - 1);
    }
  }
  template <std::size_t Count>
  static bool equalOffsets(const std::int32_t* a, const std::int64_t* b, std::size_t count) {
    const std::size_t n = Count != 0 ? Count : count;
    std::int64_t differ = 0;
    for (std::size_t i = 0; i < n; ++i) differ |= std::int64_t{a[i]} ^ b[i];
    return differ == 0;
  }

  std::vector<KxCellStep> m_steps;
  std::vector<std::int32_t> m_offsets;
  // Per step, the step that followed it when last looked up by hash (past size(): none), and the
  // slot holding it.
  std::vector<std::uint16_t> m_successors;
  std::vector<std::uint16_t> m_slotOf;
  // Step index plus one per slot (0: free); open addressing.
  std::vector<std::uint16_t> m_slots;
  std::vector<std::int64_t> m_scratch;
};

// The node ids of every cell, in blocks of kBlockCells cells read and written independently. A
// block is kept as steps (a byte per cell naming a step of the block's own table: meshes of
// repeated cells need a handful), or, when its cells need more steps than a table holds, as ids
// (a byte per cell with its node count, and its node ids as 32-bit offsets from one id of the
// block), or not at all (a cell of more than 255 nodes, or ids further than 2^31 apart), and is
// then read through the topology again. The store takes at most a byte per cell, a record per block
// and, per block, its table (at most 36 KiB: 9 bytes per cell) or 4 bytes per node id its cells
// name.
class KxCrossingCellStore {
 public:
  static constexpr std::size_t kBlockCells = 4096;
  enum class Kind : std::uint8_t { Cells, Steps, Ids };
  struct Block {
    Kind kind = Kind::Cells;
    // Steps: the id (minus the topology's begin id) the deltas start from; Ids: the id the
    // offsets are taken from.
    std::int64_t first = 0;
    std::vector<KxCellStep> steps;
    // Steps: the offsets of the steps; Ids: each cell's node ids minus first, cell after cell.
    std::vector<std::int32_t> offsets;
  };

  // The topology the store was read from; unrecorded while the store holds nothing.
  KxChangeTracker source;
  // Per cell, its step (Steps) or its node count (Ids). Left unwritten by resetFor: the scan that
  // stores a block writes every byte of it.
  KxLargeUninitVector<std::uint8_t> bytes;
  std::vector<Block> blocks;

  static std::size_t getNumBlocks(std::size_t numCells) {
    return (numCells + kBlockCells - 1) / kBlockCells;
  }
  bool empty() const { return bytes.empty(); }
  void clear();
  // Empties the store and sizes it for numCells cells.
  void resetFor(std::size_t numCells);

  // Keeps the steps of table for block b, whose first deltas start from first.
  void keepSteps(std::size_t b, std::int64_t first, const KxCellStepTable& table);
  // Turns cells [block b's first, end) stored as steps of table into ids taken from base;
  // false when they do not fit.
  bool stepsToIds(std::size_t b, std::int64_t base, const KxCellStepTable& table, std::size_t end);
  // Appends the ids of cell id of block b (firstId plus offsets[0, count)) to those stepsToIds
  // started; false when they do not fit.
  bool appendIds(std::size_t b, std::size_t id, std::int64_t firstId, const std::int64_t* offsets,
                 std::size_t count);
  // Marks block b, whose cells are stored from on the way, as not kept.
  void dropBlock(std::size_t b);
};
