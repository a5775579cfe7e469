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
#include <utility>

#include "isovalue/KeIsosurfMeshBeforeTessellationI.h"
#include "isovalue/KxIsosurfPolygonChunk.h"

namespace {

constexpr std::size_t kSeparator = static_cast<std::size_t>(-1);
// readCells met a bad cell.
constexpr std::size_t kStopped = static_cast<std::size_t>(-1);
// Most nodes of a cell whose ids the scans read unrolled (see withNodeCount).
constexpr std::size_t kUnrolled = 8;

// Writes the ids of cell's nodes [0, sizeof...(I)) minus the range's begin into out, unrolled and
// asked in order (the elements of a braced list are evaluated left to right); false when one is
// outside the range (out then holds garbage).
template <typename Id, std::size_t... I>
inline bool readIds(const KiVolumeCell& cell, const KxNodeIdRange& nodeIds, Id* out,
                    std::index_sequence<I...>) {
  const std::size_t begin = nodeIds.getBegin();
  const std::size_t k[] = {(cell.getNodeIndex(I) - begin)...};
  bool outside = false;
  for (std::size_t i = 0; i < sizeof...(I); ++i) {
    outside |= k[i] >= nodeIds.getSize();
    out[i] = static_cast<Id>(k[i]);
  }
  return !outside;
}

// The same for nodes [0, n): n is Count, unrolled, or count >= 1 when Count is 0. Id may be 32-bit
// when the range holds fewer than KxCellStepTable::kMaxIds ids.
template <std::size_t Count, typename Id>
inline bool readIds(const KiVolumeCell& cell, const KxNodeIdRange& nodeIds, Id* out,
                    std::size_t count) {
  if constexpr (Count != 0) {
    return readIds(cell, nodeIds, out, std::make_index_sequence<Count>());
  } else {
    const std::size_t begin = nodeIds.getBegin();
    const std::size_t size = nodeIds.getSize();
    bool outside = false;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t k = cell.getNodeIndex(i) - begin;
      outside |= k >= size;
      out[i] = static_cast<Id>(k);
    }
    return !outside;
  }
}

// readIds of a cell of another count into the batch of table from id at, growing it (and room,
// its size) when needed; room for kUnrolled more ids remains.
bool readOtherIds(KxCellStepTable& table, std::size_t at, std::size_t& room,
                  const KiVolumeCell& cell, std::size_t count, const KxNodeIdRange& nodeIds) {
  if (count + kUnrolled > room - at) {
    table.batchIds.resize(std::max(at + count + kUnrolled, 2 * room));
    room = table.batchIds.size();
  }
  return readIds<0>(cell, nodeIds, table.batchIds.data() + at, count);
}

// True when the nodes first + offsets[0, count) are neither all below nor all not below.
template <std::size_t Count>
bool crosses(const std::uint64_t* words, std::int64_t first, const std::int32_t* offsets,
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

// crosses for a cell of count >= 2 nodes, tetrahedra and hexahedra unrolled.
inline bool cellCrosses(const std::uint64_t* words, std::int64_t first, const std::int32_t* offsets,
                        std::size_t count) {
  switch (count) {
    case 4:
      return crosses<4>(words, first, offsets, 4);
    case 8:
      return crosses<8>(words, first, offsets, 8);
    default:
      return crosses<0>(words, first, offsets, count);
  }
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

KxIsosurfExtractTool::KxIsosurfExtractTool(const KiVolumeTopologyExplicitI& topology)
    : m_topology(&topology), m_store(&m_cache) {
  m_cache.source.watch(KxInput::Topology, m_topology, KxChange::Rebuild);
  m_cache.searched.watch(KxInput::Topology, m_topology, KxChange::Rebuild);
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
  m_store->searched.record();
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
    findCrossingCellsStored(0, cache.blocks.size());
  } else if (m_filter == nullptr && numCells > 0 && isStorable()) {
    scanAndCache();
  } else {
    findCrossingCellsInRange(0, numCells);
  }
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
  NodeCache& cache = *m_store;
  cache.resetFor(m_topology->getNumCells());
  reserveCrossings(cache.bytes.size());
  auto push = [this](std::size_t id) { m_crossingCells.push_back(id); };
  try {
    for (std::size_t b = 0; b < cache.blocks.size(); ++b) scanAndStoreBlock(b, m_table, push);
  } catch (...) {
    cache.clear();
    throw;
  }
  cache.source.record();
}

template <typename OnCrossing>
bool KxIsosurfExtractTool::scanAndStoreBlock(std::size_t b, StepTable& table,
                                             OnCrossing&& onCrossing) {
  NodeCache& cache = *m_store;
  const auto [first, end] = getBlockCells(b);
  table.clear();
  table.prepareBatch(kBlockCells);
  NodeCache::Writing writing;
  // Batch by batch: the cells' ids read through the topology alone, then the crossing test and
  // the store from the ids read.
  for (std::size_t id = first; id < end;) {
    const std::size_t batchEnd = readCells(id, end, table);
    if (batchEnd == kStopped) return false;
    std::uint64_t crossing[kBlockCells / 64];
    const std::size_t numWords = (batchEnd - id + 63) / 64;
    cache.storeBatch(b, id, batchEnd, table, writing, m_words, crossing);
    for (std::size_t w = 0; w < numWords; ++w) {
      for (std::uint64_t bits = crossing[w]; bits != 0; bits &= bits - 1) {
        onCrossing(id + 64 * w + static_cast<std::size_t>(__builtin_ctzll(bits)));
      }
    }
    id = batchEnd;
  }
  cache.finishBlock(b, table, writing);
  return true;
}

std::size_t KxIsosurfExtractTool::readCells(std::size_t first, std::size_t end, StepTable& table) {
  const KiVolumeTopologyExplicitI& topology = *m_topology;
  const KxNodeIdRange nodeIds = m_nodeIds;
  std::uint32_t* ends = table.batchEnds.data();
  std::uint32_t* ids = table.batchIds.data();
  std::size_t room = table.batchIds.size();
  std::size_t at = 0;
  std::size_t id = first;
  // A batch stops below kBatchIds ids, so that cells of up to kUnrolled nodes always fit.
  static_assert(kUnrolled <= StepTable::kBatchIds, "room for the unrolled cells");
  const std::size_t stopAt = std::min(StepTable::kBatchIds, room - kUnrolled);
  for (; id < end && at < stopAt; ++id) {
    const KiVolumeCell* cell = topology.getCell(id);
    const std::size_t count = cell != nullptr ? cell->getNumNodes() : 0;
    const bool inside = withNodeCount(count, [&](auto n) {
      if constexpr (n != 0) {
        return readIds<n>(*cell, nodeIds, ids + at, n);
      } else {
        if (count == 0) return true;
        const bool read = readOtherIds(table, at, room, *cell, count, nodeIds);
        ids = table.batchIds.data();
        return read;
      }
    });
    if (!inside) {
      recordFirstOutside(id, *cell, count);
      return kStopped;
    }
    at += count;
    ends[id - first] = static_cast<std::uint32_t>(at);
  }
  return id;
}

bool KxIsosurfExtractTool::recordOutside(std::size_t cellId, std::size_t nodeId) {
  if (m_fault == nullptr) m_nodeIds.throwOutside(cellId, nodeId);
  m_fault->record(cellId, nodeId);
  return false;
}

bool KxIsosurfExtractTool::recordFirstOutside(std::size_t cellId, const KiVolumeCell& cell,
                                              std::size_t count) {
  std::size_t nodeId = 0;
  for (std::size_t i = 0; i < count; ++i) {
    nodeId = cell.getNodeIndex(i);
    if (!m_nodeIds.contains(nodeId)) break;
  }
  return recordOutside(cellId, nodeId);
}

template <typename OnCrossing>
void KxIsosurfExtractTool::scanStoredBlock(std::size_t b, OnCrossing&& onCrossing) {
  const NodeCache& cache = *m_store;
  switch (cache.blocks[b].kind) {
    case NodeCache::Kind::Steps:
      scanStepBlock(b, onCrossing);
      break;
    case NodeCache::Kind::Ids:
      scanIdBlock(b, onCrossing);
      break;
    case NodeCache::Kind::Cells: {
      const auto [first, end] = getBlockCells(b);
      scanRange(first, end, onCrossing);
      break;
    }
  }
}

template <typename OnCrossing>
void KxIsosurfExtractTool::scanStepBlock(std::size_t b, OnCrossing&& onCrossing) const {
  const NodeCache& cache = *m_store;
  const NodeCache::Block& block = cache.blocks[b];
  const auto [first, end] = getBlockCells(b);
  const std::uint64_t* words = m_words;
  const KiCellFilterI* filter = m_filter;
  const KxCellStep* table = block.steps.data();
  const std::int32_t* allOffsets = block.offsets.data();
  const std::uint8_t* steps = cache.bytes.data();
  std::int64_t firstId = block.first;
  // Cells met one by one before the next look for a cycle; doubles while none is found.
  std::size_t pause = 1;
  std::size_t nextTry = first;
  for (std::size_t id = first; id < end; ++id) {
    if (filter == nullptr && id >= nextTry) {
      const std::size_t done = scanCycles(id, end, firstId, block, onCrossing);
      if (done != 0) {
        id += done - 1;
        pause = 1;
        nextTry = id + 1;
        continue;
      }
      nextTry = id + pause;
      pause = std::min<std::size_t>(2 * pause, 64);
    }
    const KxCellStep& step = table[steps[id]];
    firstId += step.delta;
    if (filter != nullptr && !filter->acceptCell(id)) continue;
    if (step.count < 2) continue;
    if (cellCrosses(words, firstId, allOffsets + step.begin, step.count)) onCrossing(id);
  }
}

template <typename OnCrossing>
void KxIsosurfExtractTool::scanIdBlock(std::size_t b, OnCrossing&& onCrossing) const {
  const NodeCache& cache = *m_store;
  const NodeCache::Block& block = cache.blocks[b];
  const auto [first, end] = getBlockCells(b);
  const std::uint64_t* words = m_words;
  const KiCellFilterI* filter = m_filter;
  const std::uint8_t* counts = cache.bytes.data();
  const std::int32_t* ids = block.offsets.data();
  for (std::size_t id = first; id < end; ++id) {
    const std::size_t count = counts[id];
    const std::int32_t* cellIds = ids;
    ids += count;
    if (filter != nullptr && !filter->acceptCell(id)) continue;
    if (count < 2) continue;
    if (cellCrosses(words, block.first, cellIds, count)) onCrossing(id);
  }
}

template <typename OnCrossing>
std::size_t KxIsosurfExtractTool::scanCycles(std::size_t id, std::size_t end, std::int64_t& firstId,
                                             const NodeCache::Block& block,
                                             OnCrossing&& onCrossing) const {
  const std::uint8_t* steps = m_store->bytes.data();
  const KxCellStep* table = block.steps.data();
  // The shortest cycle of steps starting at id, repeated at least kMinCycles times, over which
  // the first node id grows by one: the cells of one phase of the cycle then have consecutive
  // first ids, so their node signs are consecutive bits.
  std::size_t period = 0;
  for (std::size_t p = 1; p <= kMaxPeriod && id + kMinCycles * p <= end; ++p) {
    if (std::memcmp(steps + id, steps + id + p, p) != 0) continue;
    std::int64_t growth = 0;
    for (std::size_t r = 0; r < p; ++r) growth += table[steps[id + r]].delta;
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
    at += table[steps[id + r]].delta;
    phaseFirst[r] = at;
  }
  const std::uint64_t* words = m_words;
  std::uint64_t crossing[kMaxPeriod];
  for (std::size_t t0 = 0; t0 < cycles; t0 += 64) {
    const std::size_t n = std::min<std::size_t>(64, cycles - t0);
    std::uint64_t any = 0;
    for (std::size_t r = 0; r < period; ++r) {
      const KxCellStep& step = table[steps[id + r]];
      crossing[r] = 0;
      if (step.count < 2) continue;
      const std::int32_t* offsets = block.offsets.data() + step.begin;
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
  reserveCrossings(std::min(cache.bytes.size(), endBlock * kBlockCells) - firstBlock * kBlockCells);
  for (std::size_t b = firstBlock; b < endBlock; ++b) {
    scanStoredBlock(b, [this](std::size_t id) { m_crossingCells.push_back(id); });
  }
}

bool KxIsosurfExtractTool::findCrossingCellsStoring(std::size_t b, StepTable& table) {
  reserveCrossings(kBlockCells);
  return scanAndStoreBlock(b, table, [this](std::size_t id) { m_crossingCells.push_back(id); });
}

void KxIsosurfExtractTool::findCrossingCellsInRange(std::size_t first, std::size_t end) {
  if (first >= end) return;
  reserveCrossings(end - first);
  scanRange(first, end, [this](std::size_t id) { m_crossingCells.push_back(id); });
}

template <typename OnCrossing>
void KxIsosurfExtractTool::scanRange(std::size_t first, std::size_t end, OnCrossing&& onCrossing) {
  const KiVolumeTopologyExplicitI& topology = *m_topology;
  const KiCellFilterI* filter = m_filter;
  const KxNodeIdRange nodeIds = m_nodeIds;
  const std::uint64_t* words = m_words;
  // The ids of a cell of a common count; those of others go to m_otherIds.
  std::size_t unrolled[kUnrolled];
  for (std::size_t id = first; id < end; ++id) {
    if (filter != nullptr && !filter->acceptCell(id)) continue;
    const KiVolumeCell* cell = topology.getCell(id);
    if (cell == nullptr) continue;
    const std::size_t count = cell->getNumNodes();
    // Every id is checked, also of cells that cannot cross, so that pass 2 never meets a bad id
    // and a bad mesh fails whatever the field.
    const int crossing = withNodeCount(count, [&](auto n) {
      std::size_t* ids = unrolled;
      if constexpr (n == 0) {
        if (count == 0) return 0;
        if (m_otherIds.size() < count) m_otherIds.resize(count);
        ids = m_otherIds.data();
      }
      if (!readIds<n>(*cell, nodeIds, ids, count)) return -1;
      return static_cast<int>(crossingBit<n>(words, ids, count));
    });
    if (crossing > 0) onCrossing(id);
    if (crossing < 0) {
      recordFirstOutside(id, *cell, count);
      return;
    }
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
