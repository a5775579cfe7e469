// Per-block store of the node ids of a crossing-cell search.
#include "isovalue/KxCrossingCellStore.h"

#include <algorithm>
#include <limits>

namespace {

// Packs the node ids of cells into one byte per cell plus small tables per block, and notes one
// crossing bit per cell on the way. Under Steps the byte picks a table entry holding the jump from
// the previous cell's first id and the offsets within the cell; under Ids it is a node count;
// under Cells nothing usable is kept. storeBatch runs fast walks and gives the cell they stop at
// to storeCell, which adds steps or moves the block down from Steps to Ids to Cells. finishBlock
// then settles the block.
constexpr std::size_t kStepTableSlots = 1024;
static_assert(KxCellStepTable::kMaxSteps < kStepTableSlots, "a free slot always remains");
static_assert((kStepTableSlots & (kStepTableSlots - 1)) == 0, "slots wrap by mask");

bool fitsStoredOffset(std::int64_t v) {
  return v >= std::numeric_limits<std::int32_t>::min() &&
         v <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

// A slot holds a step's index plus one, so 0 can mean free.
KxCellStepTable::KxCellStepTable() : m_slots(kStepTableSlots, 0) {}

void KxCellStepTable::clear() {
  // Resets just the slots in use instead of all 1024, so m_slotOf has to be emptied after this
  // loop.
  for (std::uint16_t slot : m_slotOf) m_slots[slot] = 0;
  m_steps.clear();
  m_offsets.clear();
  m_successors.clear();
  m_slotOf.clear();
}

// The buffers only grow, so a table serving many blocks allocates them once for the largest.
void KxCellStepTable::prepareBatch(std::size_t blockCells) {
  if (batchEnds.size() < blockCells) batchEnds.resize(blockCells);
  if (batchIds.size() < kBatchIds) batchIds.resize(kBatchIds);
}

// Finds the step by linear probing or appends it, and returns its index, or kFull when there is no
// room. With a count of 0 the loops here read no id.
std::size_t KxCellStepTable::findOrAdd(std::int64_t delta, const std::uint32_t* ids,
                                       std::size_t count) {
  std::uint64_t hash = static_cast<std::uint64_t>(delta) * 0x9E3779B97F4A7C15ull;
  for (std::size_t i = 1; i < count; ++i) {
    // Offsets from the first id are hashed, so equal shapes elsewhere in the mesh agree. An id
    // below the first wraps in 32 bits (5 after 7 gives 2^32 - 2), which is well defined and
    // repeatable.
    hash = (hash ^ std::uint64_t{ids[i] - ids[0]}) * 0x100000001B3ull;
  }
  hash = (hash ^ count) * 0x100000001B3ull;
  // Mixed, so that steps differing in their last offset only fall in distant slots.
  hash ^= hash >> 29;
  hash *= 0xBF58476D1CE4E5B9ull;
  hash ^= hash >> 32;
  // The top 10 bits give 0 to 1023, one value per slot; the shift has to change together with
  // kStepTableSlots.
  std::size_t slot = static_cast<std::size_t>(hash >> 54);  // 10 bits
  while (m_slots[slot] != 0) {
    const std::size_t s = m_slots[slot] - 1u;
    if (matches(m_steps[s], delta, ids, count)) return s;
    slot = (slot + 1) & (kStepTableSlots - 1);
  }
  // Tested after the search, so steps already known are still found in a full table.
  if (m_steps.size() == kMaxSteps || m_offsets.size() + count > kMaxOffsets) return kFull;
  m_steps.push_back(KxCellStep{delta, static_cast<std::uint32_t>(m_offsets.size()),
                               static_cast<std::uint32_t>(count)});
  for (std::size_t i = 0; i < count; ++i) {
    // Exact: both ids are below kMaxIds.
    m_offsets.push_back(static_cast<std::int32_t>(std::int64_t{ids[i]} - std::int64_t{ids[0]}));
  }
  // Keeps one entry per step. UINT16_MAX cannot be mistaken for a step index, as kMaxSteps is
  // below 1024.
  m_successors.push_back(UINT16_MAX);
  m_slotOf.push_back(static_cast<std::uint16_t>(slot));
  // The size after the push is the index plus one: the first step stores 1 here and 0 is returned.
  m_slots[slot] = static_cast<std::uint16_t>(m_steps.size());
  return m_steps.size() - 1;
}

// Swapping with empty temporaries gives the memory back, which clearing the vectors would not do.
void KxCrossingCellStore::clear() {
  source.invalidate();
  KxLargeUninitVector<std::uint8_t>().swap(bytes);
  std::vector<Block>().swap(blocks);
}

void KxCrossingCellStore::resetFor(std::size_t numCells) {
  clear();
  bytes.resize(numCells);
  blocks.resize(getNumBlocks(numCells));
}

namespace {

// crossingBit for any count, the common cells unrolled; 0 below two nodes.
std::uint64_t anyCrossingBit(const std::uint64_t* words, const std::uint32_t* ids,
                             std::size_t count) {
  return withNodeCount(count, [&](auto n) -> std::uint64_t {
    // n is 0 for a count without an unrolled form, which then goes by the run-time count.
    if (n == 0 && count < 2) return 0;
    return crossingBit<n>(words, ids, count);
  });
}

}  // namespace

// Where a walk over a batch stands: cell i next, its ids from start; the crossing bits of the
// current word of 64 cells; the first id and step of the cell before.
struct KxCrossingCellStore::Walk {
  std::size_t i;
  std::uint32_t start;
  std::uint64_t crosses;
  std::int64_t previousFirst;
  std::size_t previousStep;
  // Notes cell i's crossing bit, writing each full word of 64 cells into crossing.
  void note(std::uint64_t bit, std::uint64_t* crossing) {
    // Cell 70 of a batch sets bit 6 of word 1. The last word stays in crosses if the batch does
    // not fill it, and storeBatch writes it.
    crosses |= bit << (i & 63);
    if ((i & 63) == 63) {
      crossing[i >> 6] = crosses;
      crosses = 0;
    }
  }
};

namespace {

// Walks on over the cells of Count nodes whose steps are the guessed ones, held in registers.
template <std::size_t Count>
void walkGuessedSteps(KxCrossingCellStore::Walk& walk, const KxBatchView& batch,
                      const KxCellStepTable::View& table, std::uint8_t* cellBytes) {
  KxCrossingCellStore::Walk w = walk;
  const KxCellStepTable::View steps = table;
  // Stops at the first cell with another node count, leaving the walk on that cell for the caller.
  while (w.i < batch.size && batch.ends[w.i] - w.start == Count) {
    const std::uint32_t* cellIds = batch.ids + w.start;
    const std::int64_t firstId = cellIds[0];
    const std::size_t step =
        steps.guessAfter(w.previousStep, firstId - w.previousFirst, cellIds, Count);
    // Leaves before the crossing bit is noted or the walk moves on, so storeCell can take this
    // same cell from the start.
    if (step == KxCellStepTable::kFull) break;
    w.note(crossingBit<Count>(batch.words, cellIds, Count), batch.crossing);
    cellBytes[w.i] = static_cast<std::uint8_t>(step);
    w.previousFirst = firstId;
    w.previousStep = step;
    w.start += Count;
    ++w.i;
  }
  walk = w;
}

// Walks on over the cells of at most 255 nodes of a block kept as ids.
void walkIds(KxCrossingCellStore::Walk& walk, const KxBatchView& batch,
             KxCrossingCellStore::Block& block, std::uint8_t* cellBytes) {
  KxCrossingCellStore::Walk w = walk;
  // The count has to fit in the cell's byte; a larger cell is left to storeCell, which gives up
  // storing the block.
  while (w.i < batch.size && batch.ends[w.i] - w.start <= 255) {
    const std::uint32_t stop = batch.ends[w.i];
    const std::size_t count = stop - w.start;
    w.note(anyCrossingBit(batch.words, batch.ids + w.start, count), batch.crossing);
    cellBytes[w.i] = static_cast<std::uint8_t>(count);
    w.start = stop;
    ++w.i;
  }
  // Exact in 32 bits: the ids and the block's first id are below KxCellStepTable::kMaxIds.
  const std::size_t at = block.offsets.size();
  // Room for all ids walked over is made at once. Each is stored relative to the block's first id,
  // so with a base of 1000 the id 1003 becomes 3.
  block.offsets.resize(at + (w.start - walk.start));
  std::int32_t* out = block.offsets.data() + at;
  const auto base = static_cast<std::int32_t>(block.first);
  for (std::uint32_t k = walk.start; k < w.start; ++k) {
    *out++ = static_cast<std::int32_t>(batch.ids[k]) - base;
  }
  walk = w;
}

}  // namespace

// Cells are numbered from first in bytes but from 0 in the batch and in crossing. The previous
// cell's first id and step pass from batch to batch through writing, because each step is relative
// to the cell before.
void KxCrossingCellStore::storeBatch(std::size_t b, std::size_t first, std::size_t end,
                                     KxCellStepTable& table, Writing& writing,
                                     const std::uint64_t* words, std::uint64_t* crossing) {
  const KxBatchView batch{table.batchIds.data(), table.batchEnds.data(), end - first, words,
                          crossing};
  KxCellStepTable::View view = table.getView();
  Walk walk{0, 0, 0, writing.previousFirst, writing.previousStep};
  while (walk.i < batch.size) {
    const std::size_t from = walk.i;
    if (writing.kind == Kind::Steps) {
      const std::size_t count = batch.ends[walk.i] - walk.start;
      std::uint8_t* cellBytes = bytes.data() + first;
      withNodeCount(count, [&](auto n) {
        if constexpr (n != 0) walkGuessedSteps<n>(walk, batch, view, cellBytes);
      });
    } else if (writing.kind == Kind::Ids) {
      walkIds(walk, batch, blocks[b], bytes.data() + first);
    }
    // Guarantees progress: when the fast walk took no cell, exactly one is stored the slow way.
    // This also serves blocks of kind Cells, which still need their crossing bits. A changed kind
    // takes effect in the next round.
    if (walk.i == from) storeCell(b, first, batch, table, view, writing.kind, walk);
  }
  // For 100 cells, note wrote word 0 at cell 63 and the 36 bits of word 1 are written here; a
  // multiple of 64 leaves nothing over.
  if ((batch.size & 63) != 0) crossing[batch.size >> 6] = walk.crosses;
  writing.previousFirst = walk.previousFirst;
  writing.previousStep = walk.previousStep;
}

void KxCrossingCellStore::storeCell(std::size_t b, std::size_t first, const KxBatchView& batch,
                                    KxCellStepTable& table, KxCellStepTable::View& view, Kind& kind,
                                    Walk& walk) {
  const std::uint32_t stop = batch.ends[walk.i];
  const std::uint32_t* cellIds = batch.ids + walk.start;
  const std::size_t count = stop - walk.start;
  const std::size_t id = first + walk.i;
  // Noted before the kind is looked at, so the crossing bits are complete even for cells whose ids
  // are not kept.
  walk.note(anyCrossingBit(batch.words, cellIds, count), batch.crossing);
  walk.start = stop;
  ++walk.i;
  if (kind == Kind::Steps) {
    // A cell without nodes takes over the previous first id, giving a delta of 0 and leaving the
    // next cell's delta unaffected.
    const std::int64_t firstId = count != 0 ? std::int64_t{cellIds[0]} : walk.previousFirst;
    const std::int64_t delta = firstId - walk.previousFirst;
    std::size_t step = view.guessAfter(walk.previousStep, delta, cellIds, count);
    if (step == KxCellStepTable::kFull) {
      step = table.findOrAddAfter(walk.previousStep, delta, cellIds, count);
      // The table may have gained a step, so the view is taken anew for this and the later walks.
      view = table.getView();
    }
    walk.previousFirst = firstId;
    walk.previousStep = step;
    if (step != KxCellStepTable::kFull) {
      bytes[id] = static_cast<std::uint8_t>(step);
      return;
    }
    // The cells before this one are rewritten relative to its first id; the cell itself is then
    // appended by the test below.
    kind = stepsToIds(b, firstId, table, id) ? Kind::Ids : Kind::Cells;
  }
  if (kind == Kind::Ids && !appendIds(b, id, cellIds, count)) kind = Kind::Cells;
}

void KxCrossingCellStore::finishBlock(std::size_t b, const KxCellStepTable& table,
                                      const Writing& writing) {
  // Steps live in the shared table until now and are copied into the block, with 0 as the id the
  // deltas add up from. A block of kind Ids was filled in place and needs nothing more.
  if (writing.kind == Kind::Steps) keepSteps(b, 0, table);
  if (writing.kind == Kind::Cells) dropBlock(b);
}

void KxCrossingCellStore::keepSteps(std::size_t b, std::int64_t first,
                                    const KxCellStepTable& table) {
  Block& block = blocks[b];
  block.kind = Kind::Steps;
  block.first = first;
  block.steps = table.getSteps();
  block.offsets = table.getOffsets();
}

// Replays the block's steps up to cell end, exclusive, and stores plain ids relative to base. With
// base 100, deltas 90 and 5 and offsets 0 and 1, the cells become -10, -9 and -5, -4. On false the
// bytes may be partly rewritten, so the caller must give the block up.
bool KxCrossingCellStore::stepsToIds(std::size_t b, std::int64_t base, const KxCellStepTable& table,
                                     std::size_t end) {
  Block& block = blocks[b];
  block.kind = Kind::Ids;
  block.first = base;
  block.offsets.clear();
  const std::vector<KxCellStep>& steps = table.getSteps();
  const std::int32_t* offsets = table.getOffsets().data();
  std::int64_t at = 0;  // the cell's first id
  for (std::size_t id = b * kBlockCells; id < end; ++id) {
    // The byte is read as a step index here and overwritten with the node count below, so each
    // cell is converted once, in order.
    const KxCellStep& step = steps[bytes[id]];
    at += step.delta;
    if (step.count > 255) return false;
    for (std::size_t i = 0; i < step.count; ++i) {
      const std::int64_t v = at - base + offsets[step.begin + i];
      if (!fitsStoredOffset(v)) return false;
      block.offsets.push_back(static_cast<std::int32_t>(v));
    }
    bytes[id] = static_cast<std::uint8_t>(step.count);
  }
  return true;
}

// On false some ids of the cell may already be appended; storeCell then turns the block to Cells
// and finishBlock discards them.
bool KxCrossingCellStore::appendIds(std::size_t b, std::size_t id, const std::uint32_t* ids,
                                    std::size_t count) {
  if (count > 255) return false;
  Block& block = blocks[b];
  for (std::size_t i = 0; i < count; ++i) {
    const std::int64_t v = std::int64_t{ids[i]} - block.first;
    if (!fitsStoredOffset(v)) return false;
    block.offsets.push_back(static_cast<std::int32_t>(v));
  }
  bytes[id] = static_cast<std::uint8_t>(count);
  return true;
}

// The block's entries in bytes stay as they are and mean nothing from here on; kind Cells tells
// readers so. The swaps free the vectors' memory.
void KxCrossingCellStore::dropBlock(std::size_t b) {
  Block& block = blocks[b];
  block.kind = Kind::Cells;
  block.first = 0;
  std::vector<KxCellStep>().swap(block.steps);
  std::vector<std::int32_t>().swap(block.offsets);
}
