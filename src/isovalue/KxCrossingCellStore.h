// What an unfiltered crossing-cell search read of the cells' node ids, kept block by block so that
// later searches over the same topology read no cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/KxChangeTracker.h"
#include "framework/KxLargeArray.h"

// Calls f(std::integral_constant<std::size_t, Count>()) for a cell of count nodes: Count is count
// for the common linear cells (4, 8, 6 and 5 nodes, tested in that order), 0 for any other count.
template <typename F>
inline decltype(auto) withNodeCount(std::size_t count, F&& f) {
  if (count == 4) return f(std::integral_constant<std::size_t, 4>());
  if (count == 8) return f(std::integral_constant<std::size_t, 8>());
  if (count == 6) return f(std::integral_constant<std::size_t, 6>());
  if (count == 5) return f(std::integral_constant<std::size_t, 5>());
  return f(std::integral_constant<std::size_t, 0>());
}

// Bit 0 set when the nodes ids[0, n) are neither all below nor all not below (bit k of
// words[k / 64] tells node k is below); n is Count, or count when Count is 0. Id is 32-bit for
// ids below KxCellStepTable::kMaxIds, 64-bit for any.
template <std::size_t Count, typename Id>
inline std::uint64_t crossingBit(const std::uint64_t* words, const Id* ids, std::size_t count) {
  const std::size_t n = Count != 0 ? Count : count;
  std::uint64_t anyBelow = 0;
  std::uint64_t allBelow = ~std::uint64_t{0};
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t bits = words[ids[i] >> 6] >> (ids[i] & 63);
    anyBelow |= bits;
    allBelow &= bits;
  }
  return (anyBelow ^ allBelow) & 1u;
}

// A cell as a step from the cell before it: its first node id is the previous cell's plus delta,
// and its other ids follow offsets[begin, begin + count) of its block's table from that first id.
struct KxCellStep {
  std::int64_t delta;
  std::uint32_t begin;
  std::uint32_t count;
};

// The distinct steps of one block in order of first use, found by hash, and room for the node ids
// of a batch of cells. Holds at most kMaxSteps steps and kMaxOffsets offsets; clear costs the steps
// it held. Node ids are taken minus the topology's begin id and are below kMaxIds, so that every
// difference of two of them is an exact 32-bit offset.
class KxCellStepTable {
 public:
  static constexpr std::size_t kMaxSteps = 256;
  static constexpr std::size_t kMaxOffsets = 8192;
  static constexpr std::size_t kMaxIds = std::size_t{1} << 31;
  static constexpr std::size_t kFull = static_cast<std::size_t>(-1);
  // A batch of cells stops after the cell that brings it to this many ids: small enough for the
  // batch to stay in the first-level cache from its reading to its storing.
  static constexpr std::size_t kBatchIds = 4096;
  KxCellStepTable();

  // Index of the step of a cell of ids[0, count) whose first id is the previous cell's plus delta,
  // added on first use; kFull when it cannot be.
  std::size_t findOrAdd(std::int64_t delta, const std::uint32_t* ids, std::size_t count);
  // What the fast lookup reads, valid until the next findOrAddAfter.
  struct View {
    const KxCellStep* steps;
    const std::int32_t* offsets;
    const std::uint16_t* successors;
    std::size_t size;
    // The step that followed step previous (kFull: none) when last looked up by hash, when it is
    // that of a cell of ids[0, count) after a delta of delta; else kFull.
    std::size_t guessAfter(std::size_t previous, std::int64_t delta, const std::uint32_t* ids,
                           std::size_t count) const {
      if (previous >= size) return kFull;
      const std::size_t guess = successors[previous];
      if (guess >= size) return kFull;
      const KxCellStep& step = steps[guess];
      if (step.delta != delta || step.count != count) return kFull;
      const std::int32_t* own = offsets + step.begin + 1;
      const bool same = count == 4   ? equalOffsets<3>(own, ids, 3)
                        : count == 8 ? equalOffsets<7>(own, ids, 7)
                        : count == 6 ? equalOffsets<5>(own, ids, 5)
                        : count == 5 ? equalOffsets<4>(own, ids, 4)
                                     : count < 2 || equalOffsets<0>(own, ids, count - 1);
      return same ? guess : kFull;
    }
  };
  View getView() const {
    return View{m_steps.data(), m_offsets.data(), m_successors.data(), m_steps.size()};
  }
  // findOrAdd for the cell after one of step previous (kFull: none), noted as previous's successor
  // for View::guessAfter.
  std::size_t findOrAddAfter(std::size_t previous, std::int64_t delta, const std::uint32_t* ids,
                             std::size_t count) {
    const std::size_t s = findOrAdd(delta, ids, count);
    if (previous < m_steps.size()) m_successors[previous] = static_cast<std::uint16_t>(s);
    return s;
  }
  void clear();
  std::size_t size() const { return m_steps.size(); }
  const std::vector<KxCellStep>& getSteps() const { return m_steps; }
  const std::vector<std::int32_t>& getOffsets() const { return m_offsets; }

  // The batch: per cell of it, the end of its ids in batchIds (cell after cell); batchEnds holds
  // room for a block of cells once prepareBatch ran, batchIds at least kBatchIds ids.
  std::vector<std::uint32_t> batchIds;
  std::vector<std::uint32_t> batchEnds;
  void prepareBatch(std::size_t blockCells);

 private:
  // True when step is that of a cell of ids[0, count) after a delta of delta; the linear cells
  // unrolled.
  bool matches(const KxCellStep& step, std::int64_t delta, const std::uint32_t* ids,
               std::size_t count) const {
    if (step.delta != delta || step.count != count) return false;
    const std::int32_t* own = m_offsets.data() + step.begin + 1;
    switch (count) {
      case 0:
      case 1:
        return true;
      case 4:
        return equalOffsets<3>(own, ids, 3);
      case 5:
        return equalOffsets<4>(own, ids, 4);
      case 6:
        return equalOffsets<5>(own, ids, 5);
      case 8:
        return equalOffsets<7>(own, ids, 7);
      default:
        return equalOffsets<0>(own, ids, count - 1);
    }
  }
  // True when ids[1 + i] - ids[0] is offsets[i] for i < count (offsets[-1] is the step's first
  // offset, 0): exact in 32 bits, as both ids are below kMaxIds.
  template <std::size_t Count>
  static bool equalOffsets(const std::int32_t* offsets, const std::uint32_t* ids,
                           std::size_t count) {
#if defined(__SSE2__)
    if (Count == 3 || Count == 7) return equalRows<Count + 1>(offsets - 1, ids);
#endif
    const std::size_t n = Count != 0 ? Count : count;
    const std::uint32_t first = ids[0];
    std::uint32_t differ = 0;
    for (std::size_t i = 0; i < n; ++i) {
      differ |= (ids[1 + i] - first) ^ static_cast<std::uint32_t>(offsets[i]);
    }
    return differ == 0;
  }
#if defined(__SSE2__)
  // The same four ids at a time, from the first id's own offset on.
  template <std::size_t Count>
  static bool equalRows(const std::int32_t* offsets, const std::uint32_t* ids) {
    const __m128i first = _mm_set1_epi32(static_cast<int>(ids[0]));
    __m128i differ = _mm_setzero_si128();
    for (std::size_t i = 0; i < Count; i += 4) {
      const __m128i cell =
          _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ids + i)), first);
      const __m128i own = _mm_loadu_si128(reinterpret_cast<const __m128i*>(offsets + i));
      differ = _mm_or_si128(differ, _mm_xor_si128(cell, own));
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi32(differ, _mm_setzero_si128())) == 0xFFFF;
  }
#endif

  std::vector<KxCellStep> m_steps;
  std::vector<std::int32_t> m_offsets;
  // Per step, the step that followed it when last looked up by hash (past size(): none), and the
  // slot holding it.
  std::vector<std::uint16_t> m_successors;
  std::vector<std::uint16_t> m_slotOf;
  // Step index plus one per slot (0: free); open addressing.
  std::vector<std::uint16_t> m_slots;
};

// A batch of cells as storeBatch reads it: its ids and their ends, the sign words, and where its
// crossing bits go.
struct KxBatchView {
  const std::uint32_t* ids;
  const std::uint32_t* ends;
  std::size_t size;
  const std::uint64_t* words;
  std::uint64_t* crossing;
};

// The node ids of every cell, in blocks of kBlockCells cells read and written independently,
// stored by the second unfiltered search of a topology stamp (the first only reads). A block is
// kept as steps (a byte per cell naming a step of the block's own table: meshes of
// repeated cells need a handful), or, when its cells need more steps than a table holds, as ids
// (a byte per cell with its node count, and its node ids as 32-bit offsets from one id of the
// block), or not at all (a cell of more than 255 nodes), and is then read through the topology
// again. A topology of kMaxIds node ids or more is not stored. The store takes at most a byte per
// cell, a record per block and, per block, its table (at most 36 KiB: 9 bytes per cell) or 4 bytes
// per node id its cells name. Storing takes besides, per scan body storing blocks (one serially),
// a table of at most 40 KiB and a batch of 32 KiB (more only for a cell of more than 4k nodes: 4
// bytes per node id of it).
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
  // The topology of the last search that ended normally: a search of the topology as recorded
  // here may store what it reads, so that an extractor used once pays nothing for the store.
  KxChangeTracker searched;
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

  // Where the storing of a block stands between its batches.
  struct Writing {
    Kind kind = Kind::Steps;
    // The first id of the cell before, and its step (kFull: none yet); the block's first delta is
    // its first id itself.
    std::int64_t previousFirst = 0;
    std::size_t previousStep = KxCellStepTable::kFull;
  };
  // Stores cells [first, end) of block b, the batch of table, after the block's cells before first:
  // steps until the block's table is full, then ids, and nothing when those do not fit either.
  // Writes words [0, (end - first + 63) / 64) of crossing: bit id - first is set for each cell of
  // two nodes or more whose nodes are neither all below nor all not below (bit k of words[k / 64]
  // tells node k is below).
  void storeBatch(std::size_t b, std::size_t first, std::size_t end, KxCellStepTable& table,
                  Writing& writing, const std::uint64_t* words, std::uint64_t* crossing);
  // Ends the storing of block b.
  void finishBlock(std::size_t b, const KxCellStepTable& table, const Writing& writing);
  struct Walk;

  // storeBatch for the cell the walk stands at, which the fast walks did not take.
  void storeCell(std::size_t b, std::size_t first, const KxBatchView& batch, KxCellStepTable& table,
                 KxCellStepTable::View& view, Kind& kind, Walk& walk);
  // Keeps the steps of table for block b, whose first deltas start from first.
  void keepSteps(std::size_t b, std::int64_t first, const KxCellStepTable& table);
  // Turns cells [block b's first, end) stored as steps of table into ids taken from base;
  // false when they do not fit.
  bool stepsToIds(std::size_t b, std::int64_t base, const KxCellStepTable& table, std::size_t end);
  // Appends ids[0, count), those of cell id of block b, to those stepsToIds started; false when
  // they do not fit.
  bool appendIds(std::size_t b, std::size_t id, const std::uint32_t* ids, std::size_t count);
  // Marks block b, whose cells are stored from on the way, as not kept.
  void dropBlock(std::size_t b);
};
