// Per-block store of the node ids of a crossing-cell search.
#include "isovalue/KxCrossingCellStore.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::size_t kStepTableSlots = 1024;
static_assert(KxCellStepTable::kMaxSteps < kStepTableSlots, "a free slot always remains");

bool fitsStoredOffset(std::int64_t v) {
  return v >= std::numeric_limits<std::int32_t>::min() &&
         v <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

KxCellStepTable::KxCellStepTable() : m_slots(kStepTableSlots, 0), m_scratch(8) {}

void KxCellStepTable::clear() {
  for (std::uint16_t slot : m_slotOf) m_slots[slot] = 0;
  m_steps.clear();
  m_offsets.clear();
  m_successors.clear();
  m_slotOf.clear();
}

std::size_t KxCellStepTable::findOrAdd(std::int64_t delta, const std::int64_t* offsets,
                                       std::size_t count) {
  std::uint64_t hash = static_cast<std::uint64_t>(delta) * 0x9E3779B97F4A7C15ull;
  for (std::size_t i = 0; i < count; ++i) {
    hash = (hash ^ static_cast<std::uint64_t>(offsets[i])) * 0x100000001B3ull;
  }
  // Mixed, so that steps differing in their last offset only fall in distant slots.
  hash ^= hash >> 29;
  hash *= 0xBF58476D1CE4E5B9ull;
  hash ^= hash >> 32;
  std::size_t slot = static_cast<std::size_t>(hash >> 54);  // 10 bits
  while (m_slots[slot] != 0) {
    const std::size_t s = m_slots[slot] - 1u;
    if (matches(m_steps[s], delta, offsets, count)) return s;
    slot = (slot + 1) % kStepTableSlots;
  }
  if (m_steps.size() == kMaxSteps || m_offsets.size() + count > kMaxOffsets) return kFull;
  for (std::size_t i = 0; i < count; ++i) {
    if (!fitsStoredOffset(offsets[i])) return kFull;
  }
  m_steps.push_back(KxCellStep{delta, static_cast<std::uint32_t>(m_offsets.size()),
                               static_cast<std::uint32_t>(count)});
  m_offsets.insert(m_offsets.end(), offsets, offsets + count);
  m_successors.push_back(UINT16_MAX);
  m_slotOf.push_back(static_cast<std::uint16_t>(slot));
  m_slots[slot] = static_cast<std::uint16_t>(m_steps.size());
  return m_steps.size() - 1;
}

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

void KxCrossingCellStore::keepSteps(std::size_t b, std::int64_t first,
                                    const KxCellStepTable& table) {
  Block& block = blocks[b];
  block.kind = Kind::Steps;
  block.first = first;
  block.steps = table.getSteps();
  block.offsets = table.getOffsets();
}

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

bool KxCrossingCellStore::appendIds(std::size_t b, std::size_t id, std::int64_t firstId,
                                    const std::int64_t* offsets, std::size_t count) {
  if (count > 255) return false;
  Block& block = blocks[b];
  const std::int64_t relativeFirst = firstId - block.first;
  for (std::size_t i = 0; i < count; ++i) {
    const std::int64_t v = relativeFirst + offsets[i];
    if (!fitsStoredOffset(v)) return false;
    block.offsets.push_back(static_cast<std::int32_t>(v));
  }
  bytes[id] = static_cast<std::uint8_t>(count);
  return true;
}

void KxCrossingCellStore::dropBlock(std::size_t b) {
  Block& block = blocks[b];
  block.kind = Kind::Cells;
  block.first = 0;
  std::vector<KxCellStep>().swap(block.steps);
  std::vector<std::int32_t>().swap(block.offsets);
}
