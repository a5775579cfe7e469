// Isosurface engine: pass 1 (crossing cells) and pass 2 (polygons of the crossing cells).
#include "isovalue/KxIsosurfExtractTool.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "isovalue/KeIsosurfMeshBeforeTessellationI.h"
#include "isovalue/KxIsosurfPolygonChunk.h"

namespace {

constexpr std::size_t kSeparator = static_cast<std::size_t>(-1);

}  // namespace

KxIsosurfExtractTool::KxIsosurfExtractTool(const KiVolumeTopologyExplicitI& topology)
    : m_topology(&topology), m_store(&m_cache) {
  m_cache.source.watch(KxInput::Topology, m_topology, KxChange::Rebuild);
}

KxIsosurfExtractTool::KxIsosurfExtractTool(const KxIsosurfExtractTool& other, RunInputs)
    : m_topology(other.m_topology),
      m_signs(other.m_signs),
      m_filter(other.m_filter),
      m_nodeIds(other.m_nodeIds),
      m_fault(other.m_fault),
      m_words(other.m_words),
      m_store(other.m_store) {}

KxIsosurfExtractTool::~KxIsosurfExtractTool() = default;

void KxIsosurfExtractTool::extract(KeIsosurfMeshBeforeTessellationI& result,
                                   std::vector<bool>& signs, const KiCellFilterI* filter) {
  extract(result, signs, nullptr, filter);
}

void KxIsosurfExtractTool::extract(KeIsosurfMeshBeforeTessellationI& result,
                                   std::vector<bool>& signs, const std::uint64_t* signWords,
                                   const KiCellFilterI* filter) {
  findCrossingCells(signs, signWords, filter);
  buildPolygons(result);
}

void KxIsosurfExtractTool::findCrossingCells(std::vector<bool>& signs,
                                             const std::uint64_t* signWords,
                                             const KiCellFilterI* filter) {
  m_signs = &signs;
  m_filter = filter;
  m_nodeIds = KxNodeIdRange(*m_topology);
  // One sign per node id of the range: the scan reads the sign of every id it accepts.
  assert(signs.size() >= m_nodeIds.getSize());
  m_crossingCells.clear();
  try {
    if (signWords != nullptr) {
      m_words = signWords;
    } else {
      packSigns();
    }
    findCrossingCells();
  } catch (...) {
    endRun();
    throw;
  }
}

void KxIsosurfExtractTool::endRun() {
  m_crossingCells.clear();
  m_signs = nullptr;
  m_filter = nullptr;
  m_words = nullptr;
}

void KxIsosurfExtractTool::findCrossingCells() {
  NodeCache& cache = *m_store;
  if (cache.source.classify() != KxChange::None) cache.clear();
  const std::size_t numCells = m_topology->getNumCells();
  if (!cache.empty()) {
    findCrossingCellsStored(0, getNumBlocks(cache.steps.size()));
  } else if (m_filter == nullptr && numCells > 0) {
    scanAndCache();
  } else {
    findCrossingCellsInRange(0, numCells);
  }
}

void KxIsosurfExtractTool::NodeCache::clear() {
  source.invalidate();
  KxLargeUninitVector<std::uint8_t>().swap(steps);
  std::vector<std::int64_t>().swap(blockFirst);
  table.clear();
}

void KxIsosurfExtractTool::StepTable::clear() {
  m_steps.clear();
  m_offsets.clear();
  m_slots.assign(1024, 0);
  m_successors.assign(kMaxSteps, UINT16_MAX);
}

std::size_t KxIsosurfExtractTool::StepTable::findOrAdd(std::int64_t delta,
                                                       const std::int64_t* offsets,
                                                       std::size_t count) {
  static_assert(kMaxSteps < 1024, "a free slot always remains");
  std::uint64_t hash = static_cast<std::uint64_t>(delta) * 0x9E3779B97F4A7C15ull;
  for (std::size_t i = 0; i < count; ++i) {
    hash = (hash ^ static_cast<std::uint64_t>(offsets[i])) * 0x100000001B3ull;
  }
  std::size_t slot = static_cast<std::size_t>(hash >> 54);  // 10 bits
  while (m_slots[slot] != 0) {
    const std::size_t s = m_slots[slot] - 1u;
    if (matches(m_steps[s], delta, offsets, count)) return s;
    slot = (slot + 1) % m_slots.size();
  }
  // The offsets of all steps must stay addressable by 32-bit positions.
  const std::uint64_t end = std::uint64_t{m_offsets.size()} + std::uint64_t{count};
  if (m_steps.size() == kMaxSteps || end > UINT32_MAX) {
    return kFull;
  }
  m_steps.push_back(
      Step{delta, static_cast<std::uint32_t>(m_offsets.size()), static_cast<std::uint32_t>(count)});
  m_offsets.insert(m_offsets.end(), offsets, offsets + count);
  m_slots[slot] = static_cast<std::uint16_t>(m_steps.size());
  return m_steps.size() - 1;
}

void KxIsosurfExtractTool::reserveCrossings(std::size_t numCells) {
  // A surface through r cells meets about r^(2/3) of them. Parallel bodies scan many ranges one
  // after another, so the list grows geometrically rather than to the exact new need each time.
  const auto expected =
      static_cast<std::size_t>(std::pow(static_cast<double>(numCells), 2.0 / 3.0));
  const std::size_t wanted = m_crossingCells.size() + expected;
  if (wanted > m_crossingCells.capacity()) {
    m_crossingCells.reserve(std::max(wanted, 2 * m_crossingCells.capacity()));
  }
}

void KxIsosurfExtractTool::scanAndCache() {
  const std::size_t numCells = m_topology->getNumCells();
  const std::size_t numBlocks = getNumBlocks(numCells);
  NodeCache& cache = *m_store;
  cache.resetFor(numCells);
  reserveCrossings(numCells);
  auto push = [this](std::size_t id) { m_crossingCells.push_back(id); };
  bool storing = true;
  try {
    for (std::size_t b = 0; b < numBlocks; ++b) {
      if (storing) {
        storing = scanAndStoreBlock(b, cache, cache.table, push);
      } else {
        scanRange(b * kBlockCells, std::min(numCells, (b + 1) * kBlockCells), push);
      }
    }
  } catch (...) {
    cache.clear();
    throw;
  }
  if (storing) {
    cache.source.record();
  } else {
    cache.clear();
  }
}

template <typename OnCrossing>
bool KxIsosurfExtractTool::scanAndStoreBlock(std::size_t b, NodeCache& cache, StepTable& table,
                                             OnCrossing&& onCrossing) {
  const std::size_t first = b * kBlockCells;
  const std::size_t end = std::min(m_topology->getNumCells(), first + kBlockCells);
  const std::size_t beginNodeId = m_nodeIds.getBegin();
  const std::uint64_t* words = m_words;
  std::uint8_t* steps = cache.steps.data();
  // The cell's node ids minus its first one; grows to the largest cell of the block.
  std::vector<std::int64_t> offsetStore(8);
  bool storing = true;
  bool hasBase = false;
  std::int64_t base = 0;
  std::int64_t previousFirst = 0;
  std::size_t previousStep = StepTable::kFull;
  for (std::size_t id = first; id < end; ++id) {
    const KiVolumeCell* cell = m_topology->getCell(id);
    const std::size_t numNodes = cell != nullptr ? cell->getNumNodes() : 0;
    if (numNodes > offsetStore.size()) offsetStore.resize(numNodes);
    std::int64_t* offsets = offsetStore.data();
    std::int64_t firstId = previousFirst;
    std::uint64_t anyBelow = 0;
    std::uint64_t allBelow = 1;
    for (std::size_t i = 0; i < numNodes; ++i) {
      const std::size_t nodeId = cell->getNodeIndex(i);
      if (!m_nodeIds.contains(nodeId)) {
        if (m_fault == nullptr) m_nodeIds.throwOutside(id, nodeId);
        m_fault->record(id, nodeId);
        return false;
      }
      const std::size_t k = nodeId - beginNodeId;
      if (i == 0) firstId = static_cast<std::int64_t>(k);
      offsets[i] = static_cast<std::int64_t>(k) - firstId;
      const std::uint64_t below = (words[k >> 6] >> (k & 63)) & 1u;
      anyBelow |= below;
      allBelow &= below;
    }
    if (numNodes >= 2 && anyBelow != allBelow) onCrossing(id);
    if (!storing) continue;
    // The cell as a step from the previous one; the block's first cell with nodes sets its base.
    if (!hasBase && numNodes != 0) {
      hasBase = true;
      base = firstId;
      previousFirst = base;
    }
    const std::size_t step =
        table.findOrAddAfter(previousStep, firstId - previousFirst, offsets, numNodes);
    previousFirst = firstId;
    previousStep = step;
    if (step == StepTable::kFull) {
      storing = false;
      continue;
    }
    steps[id] = static_cast<std::uint8_t>(step);
  }
  cache.blockFirst[b] = base;
  return storing;
}

namespace {

// True when the nodes first + offsets[0, count) are neither all below nor all not below.
template <std::size_t Count>
bool crosses(const std::uint64_t* words, std::int64_t first, const std::int64_t* offsets,
             std::size_t count) {
  const std::size_t n = Count != 0 ? Count : count;
  std::uint64_t anyBelow = 0;
  std::uint64_t allBelow = 1;
  for (std::size_t i = 0; i < n; ++i) {
    const auto k = static_cast<std::uint64_t>(first + offsets[i]);
    const std::uint64_t below = (words[k >> 6] >> (k & 63)) & 1u;
    anyBelow |= below;
    allBelow &= below;
  }
  return anyBelow != allBelow;
}

// Bits [q, q + n) of the sign words as the low n bits of a word (1 <= n <= 64); reads no word
// past the one holding bit q + n - 1.
inline std::uint64_t signWindow(const std::uint64_t* words, std::uint64_t q, std::size_t n) {
  const std::size_t s = static_cast<std::size_t>(q & 63);
  const std::uint64_t* w = words + (q >> 6);
  std::uint64_t bits = w[0] >> s;
  if (s + n > 64) bits |= w[1] << (64 - s);
  return n == 64 ? bits : bits & ((std::uint64_t{1} << n) - 1);
}

// Longest cycle of steps the scan looks for, in cells.
constexpr std::size_t kMaxPeriod = 8;
// Fewest whole cycles a run must repeat to be scanned by sign windows.
constexpr std::size_t kMinCycles = 8;

}  // namespace

template <typename OnCrossing>
void KxIsosurfExtractTool::scanStoredBlock(std::size_t b, const NodeCache& cache,
                                           OnCrossing&& onCrossing) const {
  const std::size_t first = b * kBlockCells;
  const std::size_t end = std::min(cache.steps.size(), first + kBlockCells);
  const std::uint64_t* words = m_words;
  const KiCellFilterI* filter = m_filter;
  const StepTable& table = cache.table;
  const std::uint8_t* steps = cache.steps.data();
  std::int64_t firstId = cache.blockFirst[b];
  // Cells met one by one before the next look for a cycle; doubles while none is found.
  std::size_t pause = 1;
  std::size_t nextTry = first;
  for (std::size_t id = first; id < end; ++id) {
    if (filter == nullptr && id >= nextTry) {
      const std::size_t done = scanCycles(id, end, firstId, cache, onCrossing);
      if (done != 0) {
        id += done - 1;
        pause = 1;
        nextTry = id + 1;
        continue;
      }
      nextTry = id + pause;
      pause = std::min<std::size_t>(2 * pause, 64);
    }
    const Step& step = table.getStep(steps[id]);
    firstId += step.delta;
    if (filter != nullptr && !filter->acceptCell(id)) continue;
    const std::int64_t* offsets = table.getOffsets(step);
    bool crossing;
    // Tetrahedra and hexahedra with the loop unrolled.
    switch (step.count) {
      case 0:
      case 1:
        continue;
      case 4:
        crossing = crosses<4>(words, firstId, offsets, 4);
        break;
      case 8:
        crossing = crosses<8>(words, firstId, offsets, 8);
        break;
      default:
        crossing = crosses<0>(words, firstId, offsets, step.count);
        break;
    }
    if (crossing) onCrossing(id);
  }
}

template <typename OnCrossing>
std::size_t KxIsosurfExtractTool::scanCycles(std::size_t id, std::size_t end, std::int64_t& firstId,
                                             const NodeCache& cache,
                                             OnCrossing&& onCrossing) const {
  const std::uint8_t* steps = cache.steps.data();
  const StepTable& table = cache.table;
  // The shortest cycle of steps starting at id, repeated at least kMinCycles times, over which
  // the first node id grows by one: the cells of one phase of the cycle then have consecutive
  // first ids, so their node signs are consecutive bits.
  std::size_t period = 0;
  for (std::size_t p = 1; p <= kMaxPeriod && id + kMinCycles * p <= end; ++p) {
    if (std::memcmp(steps + id, steps + id + p, p) != 0) continue;
    std::int64_t growth = 0;
    for (std::size_t r = 0; r < p; ++r) growth += table.getStep(steps[id + r]).delta;
    if (growth != 1) continue;
    std::size_t length = 2 * p;
    while (length < kMinCycles * p && steps[id + length] == steps[id + length - p]) ++length;
    if (length == kMinCycles * p) period = p;
    break;
  }
  if (period == 0) return 0;
  std::size_t length = kMinCycles * period;
  while (id + length < end && steps[id + length] == steps[id + length - period]) ++length;
  const std::size_t cycles = length / period;

  // First id of each phase's first cell.
  std::int64_t phaseFirst[kMaxPeriod];
  std::int64_t at = firstId;
  for (std::size_t r = 0; r < period; ++r) {
    at += table.getStep(steps[id + r]).delta;
    phaseFirst[r] = at;
  }
  const std::uint64_t* words = m_words;
  std::uint64_t crossing[kMaxPeriod];
  for (std::size_t t0 = 0; t0 < cycles; t0 += 64) {
    const std::size_t n = std::min<std::size_t>(64, cycles - t0);
    std::uint64_t any = 0;
    for (std::size_t r = 0; r < period; ++r) {
      const Step& step = table.getStep(steps[id + r]);
      crossing[r] = 0;
      if (step.count < 2) continue;
      const std::int64_t* offsets = table.getOffsets(step);
      std::uint64_t someBelow = 0;
      std::uint64_t allBelow = ~std::uint64_t{0};
      for (std::size_t i = 0; i < step.count; ++i) {
        const auto q = static_cast<std::uint64_t>(phaseFirst[r] + offsets[i]) + t0;
        const std::uint64_t bits = signWindow(words, q, n);
        someBelow |= bits;
        allBelow &= bits;
      }
      crossing[r] = someBelow & ~allBelow;
      any |= crossing[r];
    }
    // Crossings in id order: cycle by cycle, phase by phase.
    while (any != 0) {
      const auto t = static_cast<std::size_t>(__builtin_ctzll(any));
      any &= any - 1;
      for (std::size_t r = 0; r < period; ++r) {
        if ((crossing[r] >> t) & 1u) onCrossing(id + (t0 + t) * period + r);
      }
    }
  }
  // The first id of the last cell of the last whole cycle.
  firstId = phaseFirst[period - 1] + static_cast<std::int64_t>(cycles - 1);
  return cycles * period;
}

void KxIsosurfExtractTool::findCrossingCellsStored(std::size_t firstBlock, std::size_t endBlock) {
  const NodeCache& cache = *m_store;
  reserveCrossings(std::min(cache.steps.size(), endBlock * kBlockCells) - firstBlock * kBlockCells);
  for (std::size_t b = firstBlock; b < endBlock; ++b) {
    scanStoredBlock(b, cache, [this](std::size_t id) { m_crossingCells.push_back(id); });
  }
}

bool KxIsosurfExtractTool::findCrossingCellsStoring(std::size_t b, StepTable& table) {
  reserveCrossings(kBlockCells);
  return scanAndStoreBlock(b, *m_store, table,
                           [this](std::size_t id) { m_crossingCells.push_back(id); });
}

void KxIsosurfExtractTool::findCrossingCellsInRange(std::size_t first, std::size_t end) {
  if (first >= end) return;
  reserveCrossings(end - first);
  scanRange(first, end, [this](std::size_t id) { m_crossingCells.push_back(id); });
}

template <typename OnCrossing>
void KxIsosurfExtractTool::scanRange(std::size_t first, std::size_t end, OnCrossing&& onCrossing) {
  const std::size_t beginNodeId = m_nodeIds.getBegin();
  const std::uint64_t* words = m_words;
  for (std::size_t id = first; id < end; ++id) {
    if (m_filter != nullptr && !m_filter->acceptCell(id)) continue;
    const KiVolumeCell* cell = m_topology->getCell(id);
    if (cell == nullptr) continue;
    const std::size_t numNodes = cell->getNumNodes();
    // Some node below and some not. Every id is checked, also of cells that cannot cross, so
    // that pass 2 never meets a bad id and a bad mesh fails whatever the field.
    std::uint64_t anyBelow = 0;
    std::uint64_t allBelow = 1;
    for (std::size_t i = 0; i < numNodes; ++i) {
      const std::size_t nodeId = cell->getNodeIndex(i);
      if (!m_nodeIds.contains(nodeId)) {
        if (m_fault == nullptr) m_nodeIds.throwOutside(id, nodeId);
        m_fault->record(id, nodeId);
        return;
      }
      const std::size_t k = nodeId - beginNodeId;
      const std::uint64_t below = (words[k >> 6] >> (k & 63)) & 1u;
      anyBelow |= below;
      allBelow &= below;
    }
    if (numNodes >= 2 && anyBelow != allBelow) onCrossing(id);
  }
}

void KxIsosurfExtractTool::packSigns() {
  m_packedSigns.resize((m_signs->size() + 63) / 64);
  packSignWords(0, m_packedSigns.size());
  m_words = m_packedSigns.data();
}

void KxIsosurfExtractTool::packSignWords(std::size_t firstWord, std::size_t endWord) {
  const std::vector<bool>& signs = *m_signs;
  for (std::size_t w = firstWord; w < endWord; ++w) {
    const std::size_t first = 64 * w;
    const std::size_t end = std::min(first + 64, signs.size());
    std::uint64_t word = 0;
    auto it = signs.begin() + static_cast<std::ptrdiff_t>(first);
    for (std::size_t k = first; k < end; ++k, ++it) {
      word |= static_cast<std::uint64_t>(*it) << (k - first);
    }
    m_packedSigns[w] = word;
  }
}

void KxIsosurfExtractTool::buildPolygons(KeIsosurfMeshBeforeTessellationI& result) {
  struct EndRun {
    KxIsosurfExtractTool* tool;
    ~EndRun() { tool->endRun(); }
  } end{this};
  if (m_signs == nullptr) return;
  cutCrossingCells(result);
}

void KxIsosurfExtractTool::cutCrossingCells(KeIsosurfMeshBeforeTessellationI& result) {
  const std::size_t beginNodeId = m_nodeIds.getBegin();
  result.reserveForCutCells(m_crossingCells.size());
  for (std::size_t id : m_crossingCells) cutCell(result, id, beginNodeId, m_scratch);
}

template <typename Sink>
void KxIsosurfExtractTool::cutCell(Sink& result, std::size_t id, std::size_t beginNodeId,
                                   CutScratch& scratch) const {
  const KiVolumeCell* cell = m_topology->getCell(id);
  std::vector<std::size_t>& subTetrahedra = scratch.subTetrahedra;
  EdgePairs& edges = scratch.edges;
  // A count beyond what the cell wrote is not trusted.
  std::size_t numTetrahedra = cell->getSubTetrahedronNodesIndex(subTetrahedra);
  numTetrahedra = std::min(numTetrahedra, subTetrahedra.size() / 4);
  if (numTetrahedra == 0) {
    edges.clear();
    cell->getIsosurfTopology(cell->getMarchingCaseId(*m_signs, beginNodeId), edges);
    if (!edges.empty()) addPolygons(result, cell, id, *cell, nullptr, edges);
    return;
  }
  KxSubTetrahedronCell& idTetrahedron = scratch.idTetrahedron;
  KxSubTetrahedronCell& localTetrahedron = scratch.localTetrahedron;
  const std::size_t numNodes = cell->getNumNodes();
  for (std::size_t t = 0; t < numTetrahedra; ++t) {
    const std::size_t* local = &subTetrahedra[4 * t];
    // Pass 1 checked the ids of the cell's own nodes only.
    for (std::size_t k = 0; k < 4; ++k) {
      if (local[k] >= numNodes) {
        throw std::out_of_range("cell " + std::to_string(id) + " names local node " +
                                std::to_string(local[k]) + " in a sub-tetrahedron, outside its " +
                                std::to_string(numNodes) + " nodes");
      }
    }
    idTetrahedron.setNodeIds(cell->getNodeIndex(local[0]), cell->getNodeIndex(local[1]),
                             cell->getNodeIndex(local[2]), cell->getNodeIndex(local[3]));
    localTetrahedron.setNodeIds(local[0], local[1], local[2], local[3]);
    edges.clear();
    idTetrahedron.getIsosurfTopology(idTetrahedron.getMarchingCaseId(*m_signs, beginNodeId), edges);
    if (!edges.empty()) addPolygons(result, cell, id, idTetrahedron, &localTetrahedron, edges);
  }
}

template <typename Sink>
void KxIsosurfExtractTool::addPolygons(Sink& result, const KiVolumeCell* parent,
                                       std::size_t parentCellIndex, const KiCell& idCell,
                                       const KiCell* localCell, const EdgePairs& edges) {
  auto close = [&] {
    if (result.getNumPendingVertices() >= 3) {
      result.addPolygonCell(parent, parentCellIndex);
    } else {
      result.clearPendingPolygon();
    }
  };
  for (const auto& pair : edges) {
    if (pair.first == kSeparator && pair.second == kSeparator) {
      close();
      continue;
    }
    const std::size_t la = localCell ? localCell->getNodeIndex(pair.first) : pair.first;
    const std::size_t lb = localCell ? localCell->getNodeIndex(pair.second) : pair.second;
    result.addPolygonVertex(idCell.getNodeIndex(pair.first), idCell.getNodeIndex(pair.second), la,
                            lb);
  }
  close();
}

template void KxIsosurfExtractTool::cutCell(KeIsosurfMeshBeforeTessellationI&, std::size_t,
                                            std::size_t, CutScratch&) const;
template void KxIsosurfExtractTool::cutCell(KxIsosurfPolygonChunk&, std::size_t, std::size_t,
                                            CutScratch&) const;
