// Line topologies before tessellation: edge gathering and cell building.
#include "results/KeLineTopologyBeforeTessellationI.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

#include <tbb/blocked_range.h>
#include <tbb/partitioner.h>

#include "framework/KxBucketSort.h"
#include "framework/KxParallel.h"
#include "gridlux/KxTimeStamp.h"
#include "results/KeXSurfaceCellBeforeTessellation.h"

KeLineTopologyBeforeTessellationI::KeLineTopologyBeforeTessellationI()
    : m_timeStamp(KxTimeStamp::getTimeStamp()) {}

KeLineTopologyBeforeTessellationI::~KeLineTopologyBeforeTessellationI() = default;

const KiLineCell* KeLineTopologyBeforeTessellationI::getCell(std::size_t cellId) const {
  return getCellBeforeTessellation(cellId);
}

const KeLineCellBeforeTessellation* KeLineTopologyBeforeTessellationI::getCellBeforeTessellation(
    std::size_t cellId) const {
  assert(cellId < m_cells.size() && "line cell index out of range");
  if (cellId >= m_cells.size()) {
    throw std::out_of_range("line topology before tessellation: cell " + std::to_string(cellId) +
                            " of " + std::to_string(m_cells.size()));
  }
  return m_cells[cellId];
}

std::size_t KeLineTopologyBeforeTessellationI::clear() {
  m_cells.clear();
  m_owned.clear();
  m_straightFromSurface.clear();
  m_straightBlocks.clear();
  m_timeStamp = KxTimeStamp::getTimeStamp();
  return m_timeStamp;
}

namespace {

// Adds the edges of a surface cell: of its sub-triangles (as subTriangles reads them), else of
// its node ring.
template <typename SubTriangles, typename AddEdge>
void addSurfaceCellEdges(const KiSurfaceCell& cell, std::vector<std::size_t>& scratch,
                         SubTriangles subTriangles, AddEdge addEdge) {
  const std::size_t n = cell.getNumNodes();
  scratch.assign(std::max<std::size_t>(24, 6 * n), 0);
  const std::size_t numTriangles = subTriangles(scratch);
  if (3 * numTriangles > scratch.size()) {
    throw std::out_of_range("line topology: a cell reported more sub-triangles than it wrote");
  }
  if (numTriangles > 0) {
    for (std::size_t t = 0; t < numTriangles; ++t) {
      const std::size_t l[3] = {scratch[3 * t], scratch[3 * t + 1], scratch[3 * t + 2]};
      for (std::size_t k = 0; k < 3; ++k) {
        addEdge(cell.getNodeIndex(l[k]), cell.getNodeIndex(l[(k + 1) % 3]));
      }
    }
    return;
  }
  for (std::size_t j = 0; j < n; ++j) addEdge(cell.getNodeIndex(j), cell.getNodeIndex((j + 1) % n));
}

// One past the largest node id of the cell.
std::size_t endOf(const KiCell& cell) {
  std::size_t end = 0;
  const std::size_t n = cell.getNumNodes();
  for (std::size_t i = 0; i < n; ++i) end = std::max(end, cell.getNodeIndex(i) + 1);
  return end;
}

}  // namespace

void KeLineTopologyBeforeTessellationIFromVolume::addCellEdges(const KiSurfaceCell& cell,
                                                               std::size_t owner,
                                                               std::size_t facet) {
  addSurfaceCellEdges(
      cell, m_scratch,
      [&](std::vector<std::size_t>& out) { return cell.getSubTriangleNodesIndex(out); },
      [&](std::size_t a, std::size_t b) { addEdge(a, b, owner, facet); });
}

namespace {

// addEdge(a, b) for the edges of a skin face: its node ring when the parent gave the facet no
// sub-triangles (from the ids the face stores, without fetching the parent again), else the
// parent's sub-triangles as the parent winds them.
template <typename AddEdge>
void addFaceEdges(const KeXSkinCellBeforeTessellation& face, std::vector<std::size_t>& scratch,
                  AddEdge addEdge) {
  if (face.isKnownWhole()) {
    const std::vector<std::size_t>& ids = face.getNodeIds();
    const std::size_t n = ids.size();
    for (std::size_t j = 0; j + 1 < n; ++j) addEdge(ids[j], ids[j + 1]);
    addEdge(ids[n - 1], ids[0]);
    return;
  }
  addSurfaceCellEdges(
      face, scratch,
      [&](std::vector<std::size_t>& out) { return face.getParentSubTriangleNodesIndex(out); },
      addEdge);
}

}  // namespace

void KeLineTopologyBeforeTessellationIFromVolume::addCellEdges(
    const KeXSkinCellBeforeTessellation& face, std::size_t owner, std::size_t facet) {
  addFaceEdges(face, m_scratch, [&](std::size_t a, std::size_t b) { addEdge(a, b, owner, facet); });
}

namespace {

// The answer of ask() for cellId, asked once: known[cellId] is 0 until asked, then 1 (false) or
// 2 (true). Ids past known are asked every time.
template <typename Ask>
bool askOnce(std::vector<unsigned char>& known, std::size_t cellId, Ask&& ask) {
  if (cellId < known.size() && known[cellId] != 0) return known[cellId] == 2;
  const bool answer = ask();
  if (cellId < known.size()) known[cellId] = answer ? 2 : 1;
  return answer;
}

}  // namespace

template <typename Topology, typename MakeCurved>
void KeLineTopologyBeforeTessellationI::appendEdgeCell(const Topology* topology, std::size_t parent,
                                                       std::size_t a, std::size_t b, bool splits,
                                                       MakeCurved&& makeCurved) {
  raiseEndNodeId(b + 1);
  if (splits) {
    auto cell = makeCurved();
    if (cell->isValid()) {
      if (const KiCell* parentCell = topology->getCell(parent)) {
        raiseEndNodeId(endOf(*parentCell));
      }
      appendCell(std::move(cell));
      return;
    }
  }
  appendStraightCell(topology, parent, a, b);
}

void KeLineTopologyBeforeTessellationIFromVolume::beginSplits() {
  // A byte per input cell, in a mapping kept for the next build once large.
  m_splits.resize(m_topology->getNumCells());
  if (!m_splits.empty()) std::memset(m_splits.data(), 0, m_splits.size());
}

bool KeLineTopologyBeforeTessellationIFromVolume::askSplits(std::size_t cellId) {
  bool answer = false;
  if (const KiVolumeCell* parent = m_topology->getCell(cellId)) {
    // As assign(size, 0), without its element-wise loop.
    m_scratch.resize(std::max<std::size_t>(24, 4 * parent->getNumNodes()));
    std::memset(m_scratch.data(), 0, m_scratch.size() * sizeof(std::size_t));
    answer = parent->getSubTetrahedronNodesIndex(m_scratch) > 0;
  }
  if (cellId < m_splits.size()) m_splits[cellId] = answer ? 2 : 1;
  return answer;
}

void KeLineTopologyBeforeTessellationIFromVolume::endSplits() {
  KxMappedUninitVector<unsigned char>().swap(m_splits);
}

template <typename ForEachEdge>
void KeLineTopologyBeforeTessellationIFromVolume::appendCellsOf(ForEachEdge forEachEdge) {
  // The curved cells first, so that the straight ones are counted and fit one vector: the valid
  // curved cells with the position of their line among the lines.
  std::vector<std::pair<std::size_t, std::unique_ptr<KeLineCellBeforeTessellation>>> curved;
  std::size_t numLines = 0;
  forEachEdge([&](const KxVCellEdge& e) {
    if (!isLine(e)) return;
    const std::size_t line = numLines++;
    if (!splitsOf(e.value)) return;
    auto cell = std::make_unique<KeQLineCellBeforeTessellationFromVolume>(m_topology, e.value,
                                                                          e.facet, e.id0, e.id1);
    if (cell->isValid()) curved.emplace_back(line, std::move(cell));
  });
  std::vector<CellBlock> blocks(1);
  CellBlock& block = blocks[0];
  block.order.reserve(numLines);
  block.straight.reserve(numLines - curved.size());
  block.owned.reserve(curved.size());
  std::size_t line = 0, next = 0;
  forEachEdge([&](const KxVCellEdge& e) {
    if (!isLine(e)) return;
    block.endNodeId = std::max(block.endNodeId, e.id1 + 1);
    const std::size_t current = line++;
    if (next < curved.size() && curved[next].first == current) {
      addCurvedCell(block, e.value, std::move(curved[next++].second));
    } else {
      addStraightCell(block, e);
    }
  });
  appendBlocks(blocks);
}

void KeLineTopologyBeforeTessellationIFromVolume::buildCells() {
  beginSplits();
  appendCellsOf([&](auto&& visit) {
    for (const KxVCellEdge& e : m_edges) visit(e);
  });
  endSplits();
}

void KeLineTopologyBeforeTessellationI::appendBlocks(std::vector<CellBlock>& blocks) {
  std::size_t numCells = 0, numOwned = 0;
  for (const CellBlock& block : blocks) {
    numCells += block.order.size();
    numOwned += block.owned.size();
  }
  reserveCells(numCells);
  m_owned.reserve(m_owned.size() + numOwned);
  for (CellBlock& block : blocks) {
    if (m_cells.empty()) {
      m_cells.swap(block.order);
    } else {
      m_cells.insert(m_cells.end(), block.order.begin(), block.order.end());
    }
    for (auto& cell : block.owned) m_owned.push_back(std::move(cell));
    // Moving the vector keeps its elements where they are.
    if (!block.straight.empty()) m_straightBlocks.push_back(std::move(block.straight));
    raiseEndNodeId(block.endNodeId);
  }
  blocks.clear();
}

namespace {

// Skin faces per chunk of the parallel build. Chunks are fixed by face index, never by thread.
constexpr std::size_t kFacesPerChunk = 1024;

// body(first, end) for every range of [0, n) of grain items or more, on the module's arena.
template <typename Body>
void forGrainedRanges(std::size_t n, std::size_t grain, const Body& body) {
  tbb::auto_partitioner partitioner;
  KxParallel::parallelFor(
      tbb::blocked_range<std::size_t>(0, n, grain),
      [&body](const tbb::blocked_range<std::size_t>& r) { body(r.begin(), r.end()); }, partitioner);
}

// Rethrows the first of the errors caught, in the order of the list.
void rethrowFirst(const std::vector<std::exception_ptr>& errors) {
  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
}

}  // namespace

void KeLineTopologyBeforeTessellationIFromVolume::buildFromFaces(std::size_t numFaces,
                                                                 const FaceAt& faceAt,
                                                                 bool parallel) {
  if (parallel && numFaces > kFacesPerChunk) {
    buildInParallel(numFaces, faceAt);
    return;
  }
  buildSerially(numFaces, faceAt);
}

namespace {

// The serial table's replay of edge occurrences in a flat form: the entries in insertion order
// and an open-addressed index holding, per edge, its latest entry and whether the table erased
// it. The table's chains list a bucket's entries latest insertion first and an erased edge met
// again comes back as a new insertion, so the entries that stay, ordered by bucket and then by
// decreasing position, are the table's iteration order.
class LineEdgeReplay {
 public:
  using Hash = KxEdge::computeHashCode;
  // Large lists of edges take mappings kept for the next build (KxMappedAllocator).
  using Entries = std::vector<KxVCellEdge, KxMappedAllocator<KxVCellEdge>>;

  explicit LineEdgeReplay(std::size_t expected) {
    std::size_t numSlots = 64;
    while (numSlots < 2 * expected) numSlots *= 2;
    m_slots.resize(numSlots);
    std::fill(m_slots.begin(), m_slots.end(), kEmpty);
    m_entries.reserve(expected);
    m_erased.reserve(expected);
  }

  // The stored entry equal to e, or null when e was stored as a new entry (the edge was not met
  // yet, or its entry was erased).
  KxVCellEdge* findOrAdd(const KxVCellEdge& e) {
    const std::uint64_t h = probeHash(e);
    const std::uint64_t tag = h & kTag;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t s = static_cast<std::size_t>(h) & mask;; s = (s + 1) & mask) {
      const std::uint64_t v = m_slots[s];
      if (v == kEmpty) {
        if (2 * (m_entries.size() + 1) > m_slots.size()) {
          grow();
          return findOrAdd(e);
        }
        m_slots[s] = tag | append(e);
        return nullptr;
      }
      // The tag spares reading the entries of other edges.
      if ((v & kTag) != tag) continue;
      KxVCellEdge& stored = m_entries[v & kIndex];
      if (stored == e) {
        if ((v & kErased) == 0) {
          m_found = s;
          return &stored;
        }
        m_slots[s] = tag | append(e);
        return nullptr;
      }
    }
  }
  // Erases the entry findOrAdd returned last.
  void eraseFound() {
    m_erased[m_slots[m_found] & kIndex] = 1;
    m_slots[m_found] |= kErased;
  }

  // The entries that stay and keep(entry) accepts, in the order of a table of numBuckets buckets;
  // visit(entry) is called for each of them first, in insertion order. Frees the replay.
  template <typename Keep, typename Visit>
  Entries takeOrder(std::size_t numBuckets, Keep keep, Visit visit) {
    Slots().swap(m_slots);
    // A counting sort by bucket, each bucket's entries latest first.
    const auto buckets = static_cast<std::uint32_t>(numBuckets);
    Entries ordered = kxSortByBucket<Entries>(
        m_entries.begin(), m_entries.end(), numBuckets, KxBucketOrder::Reversed,
        [&](const KxVCellEdge& e, std::size_t i) {
          if (m_erased[i] != 0 || !keep(e)) return kxNoBucket;
          const std::uint32_t bucket = static_cast<std::uint32_t>(Hash()(e)) % buckets;
          visit(e);
          return bucket;
        });
    Entries().swap(m_entries);
    std::vector<unsigned char>().swap(m_erased);
    return ordered;
  }

 private:
  // A slot: the high half of its edge's probe hash, then its latest entry's position and the
  // erased flag.
  static constexpr std::uint64_t kEmpty = UINT64_MAX;
  static constexpr std::uint64_t kTag = 0xFFFFFFFF00000000ull;
  static constexpr std::uint64_t kErased = 0x80000000u;
  static constexpr std::uint64_t kIndex = kErased - 1;

  static std::uint64_t probeHash(const KxEdge& e) {
    std::uint64_t h = static_cast<std::uint64_t>(e.id0) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::uint64_t>(e.id1) + 0x632BE59BD9B4E019ull + (h >> 29);
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 31);
  }

  std::uint64_t append(const KxVCellEdge& e) {
    if (m_entries.size() >= kIndex) throw std::length_error("line topology: too many edges");
    m_entries.push_back(e);
    m_erased.push_back(0);
    return m_entries.size() - 1;
  }

  // Twice the slots, each edge's slot carried over.
  void grow() {
    Slots slots(2 * m_slots.size());
    std::fill(slots.begin(), slots.end(), kEmpty);
    const std::size_t mask = slots.size() - 1;
    for (const std::uint64_t v : m_slots) {
      if (v == kEmpty) continue;
      std::size_t s = static_cast<std::size_t>(probeHash(m_entries[v & kIndex])) & mask;
      while (slots[s] != kEmpty) s = (s + 1) & mask;
      slots[s] = v;
    }
    m_slots.swap(slots);
  }

  using Slots = KxMappedUninitVector<std::uint64_t>;

  Entries m_entries;
  // Per entry: 1 once erased (an edge met again after that has a new entry).
  std::vector<unsigned char> m_erased;
  Slots m_slots;
  std::size_t m_found = 0;
};

}  // namespace

void KeLineTopologyBeforeTessellationIFromVolume::buildSerially(std::size_t numFaces,
                                                                const FaceAt& faceAt) {
  clear();
  if (m_edges.size() != 0) m_edges.reset(0);
  LineEdgeReplay::Entries lines;
  bool anySplits = false;
  beginSplits();
  {
    LineEdgeReplay replay(2 * numFaces);
    for (std::size_t i = 0; i < numFaces; ++i) {
      const KeXSkinCellBeforeTessellation* face = faceAt(i);
      const std::size_t owner = face->getParentCellIndex(), facet = face->getFacet();
      addFaceEdges(*face, m_scratch, [&](std::size_t a, std::size_t b) {
        const KxVCellEdge e(a, b, owner, facet);
        KxVCellEdge* stored = replay.findOrAdd(e);
        if (stored != nullptr && onRepeat(*stored, e)) replay.eraseFound();
      });
    }
    // Parents are asked whether they split in face order, which reads the input cells about in
    // their own order rather than scattered by the table's buckets.
    lines = replay.takeOrder(
        KxHashTablePrimes::getBucketCount(2 * numFaces),
        [&](const KxVCellEdge& e) { return isLine(e); },
        [&](const KxVCellEdge& e) { anySplits = splitsOf(e.value) || anySplits; });
  }
  if (anySplits) {
    appendCellsOf([&](auto&& visit) {
      for (const KxVCellEdge& e : lines) visit(e);
    });
  } else {
    // Every cell is straight: one pass.
    std::vector<CellBlock> blocks(1);
    CellBlock& block = blocks[0];
    block.order.reserve(lines.size());
    block.straight.reserve(lines.size());
    for (const KxVCellEdge& e : lines) {
      block.endNodeId = std::max(block.endNodeId, e.id1 + 1);
      addStraightCell(block, e);
    }
    appendBlocks(blocks);
  }
  endSplits();
}

void KeLineTopologyBeforeTessellationIFromVolume::addEdgeCell(CellBlock& block,
                                                              const KxVCellEdge& e,
                                                              bool splits) const {
  block.endNodeId = std::max(block.endNodeId, e.id1 + 1);
  if (splits) {
    auto cell = std::make_unique<KeQLineCellBeforeTessellationFromVolume>(m_topology, e.value,
                                                                          e.facet, e.id0, e.id1);
    if (cell->isValid()) {
      addCurvedCell(block, e.value, std::move(cell));
      return;
    }
  }
  addStraightCell(block, e);
}

void KeLineTopologyBeforeTessellationIFromVolume::addStraightCell(CellBlock& block,
                                                                  const KxVCellEdge& e) const {
  block.straight.emplace_back(m_topology, e.value, e.id0, e.id1);
  block.order.push_back(&block.straight.back());
}

void KeLineTopologyBeforeTessellationIFromVolume::addCurvedCell(
    CellBlock& block, std::size_t parent,
    std::unique_ptr<KeLineCellBeforeTessellation> cell) const {
  if (const KiCell* parentCell = m_topology->getCell(parent)) {
    block.endNodeId = std::max(block.endNodeId, endOf(*parentCell));
  }
  block.order.push_back(cell.get());
  block.owned.push_back(std::move(cell));
}

void KeLineTopologyBeforeTessellationIFromVolume::buildInParallel(std::size_t numFaces,
                                                                  const FaceAt& faceAt) {
  clear();
  m_edges.reset(0);
  // The serial table's buckets, cut into ranges ("parts") of consecutive buckets. Equal edges
  // share a bucket, and the table's order is bucket by bucket, so each part replays its own
  // edges in face order with the table's rules and lists what stays as the table would.
  const auto numBuckets =
      static_cast<std::uint32_t>(KxHashTablePrimes::getBucketCount(2 * numFaces));
  const std::size_t numParts =
      std::min<std::size_t>(256, std::max<std::size_t>(1, numFaces / kFacesPerChunk));
  auto partOf = [&](std::uint32_t bucket) {
    return static_cast<std::size_t>(static_cast<std::uint64_t>(bucket) * numParts / numBuckets);
  };
  auto firstBucket = [&](std::size_t part) {
    return static_cast<std::uint32_t>(
        (static_cast<std::uint64_t>(part) * numBuckets + numParts - 1) / numParts);
  };

  // The edges of each chunk of faces in face order, grouped by part (a stable counting sort).
  struct Met {
    KxVCellEdge edge;
    std::uint32_t bucket;
  };
  struct Chunk {
    std::vector<Met> edges;
    std::vector<std::size_t> partStarts;
  };
  const std::size_t numChunks = (numFaces + kFacesPerChunk - 1) / kFacesPerChunk;
  std::vector<Chunk> chunks(numChunks);
  std::vector<std::exception_ptr> errors(numChunks);
  forGrainedRanges(numChunks, 1, [&](std::size_t first, std::size_t end) {
    std::vector<std::size_t> scratch;
    std::vector<Met> met;
    std::vector<std::size_t> next;
    for (std::size_t c = first; c < end; ++c) {
      try {
        met.clear();
        const std::size_t faceEnd = std::min(numFaces, (c + 1) * kFacesPerChunk);
        for (std::size_t i = c * kFacesPerChunk; i < faceEnd; ++i) {
          const KeXSkinCellBeforeTessellation* face = faceAt(i);
          const std::size_t owner = face->getParentCellIndex(), facet = face->getFacet();
          addFaceEdges(*face, scratch, [&](std::size_t a, std::size_t b) {
            Met m{KxVCellEdge(a, b, owner, facet), 0};
            m.bucket = KxEdge::computeHashCode()(m.edge) % numBuckets;
            met.push_back(m);
          });
        }
        Chunk& chunk = chunks[c];
        chunk.partStarts.assign(numParts + 1, 0);
        for (const Met& m : met) ++chunk.partStarts[partOf(m.bucket) + 1];
        for (std::size_t p = 0; p < numParts; ++p) chunk.partStarts[p + 1] += chunk.partStarts[p];
        next.assign(chunk.partStarts.begin(), chunk.partStarts.end() - 1);
        chunk.edges.resize(met.size());
        for (const Met& m : met) chunk.edges[next[partOf(m.bucket)]++] = m;
      } catch (...) {
        errors[c] = std::current_exception();
      }
    }
  });
  rethrowFirst(errors);

  // Each part's chains, as the table links them: the latest insertion first.
  std::vector<std::vector<KxVCellEdge>> lines(numParts);
  forGrainedRanges(numParts, 1, [&](std::size_t first, std::size_t end) {
    constexpr std::uint32_t kNone = UINT32_MAX;
    struct Node {
      KxVCellEdge edge;
      std::uint32_t next;
    };
    std::vector<std::uint32_t> heads;
    std::vector<Node> nodes;
    for (std::size_t p = first; p < end; ++p) {
      const std::uint32_t lo = firstBucket(p), hi = firstBucket(p + 1);
      heads.assign(hi - lo, kNone);
      nodes.clear();
      for (const Chunk& chunk : chunks) {
        for (std::size_t k = chunk.partStarts[p]; k < chunk.partStarts[p + 1]; ++k) {
          const Met& m = chunk.edges[k];
          std::uint32_t* head = &heads[m.bucket - lo];
          std::uint32_t previous = kNone;
          std::uint32_t r = *head;
          while (r != kNone && nodes[r].edge != m.edge) {
            previous = r;
            r = nodes[r].next;
          }
          if (r == kNone) {
            nodes.push_back(Node{m.edge, *head});
            *head = static_cast<std::uint32_t>(nodes.size() - 1);
          } else if (onRepeat(nodes[r].edge, m.edge)) {
            if (previous == kNone) {
              *head = nodes[r].next;
            } else {
              nodes[previous].next = nodes[r].next;
            }
          }
        }
      }
      std::vector<KxVCellEdge>& out = lines[p];
      for (std::uint32_t b = 0; b < hi - lo; ++b) {
        for (std::uint32_t r = heads[b]; r != kNone; r = nodes[r].next) {
          if (isLine(nodes[r].edge)) out.push_back(nodes[r].edge);
        }
      }
    }
  });
  std::vector<Chunk>().swap(chunks);

  // The cells of each part; whether a parent splits is asked once per cell (a racing second ask
  // gets the same answer).
  const std::size_t numCells = m_topology->getNumCells();
  const std::unique_ptr<std::atomic<unsigned char>[]> known(
      new std::atomic<unsigned char>[numCells]);
  forGrainedRanges(numCells, 1 << 16, [&](std::size_t first, std::size_t end) {
    for (std::size_t i = first; i < end; ++i) known[i].store(0, std::memory_order_relaxed);
  });
  std::vector<CellBlock> blocks(numParts);
  std::vector<std::exception_ptr> cellErrors(numParts);
  forGrainedRanges(numParts, 1, [&](std::size_t first, std::size_t end) {
    std::vector<std::size_t> scratch;
    auto ask = [&](std::size_t cellId) {
      const KiVolumeCell* parent = m_topology->getCell(cellId);
      if (parent == nullptr) return false;
      scratch.assign(std::max<std::size_t>(24, 4 * parent->getNumNodes()), 0);
      return parent->getSubTetrahedronNodesIndex(scratch) > 0;
    };
    for (std::size_t p = first; p < end; ++p) {
      try {
        CellBlock& block = blocks[p];
        block.order.reserve(lines[p].size());
        block.straight.reserve(lines[p].size());
        for (const KxVCellEdge& e : lines[p]) {
          bool splits;
          if (e.value < numCells) {
            const unsigned char seen = known[e.value].load(std::memory_order_relaxed);
            splits = seen != 0 ? seen == 2 : ask(e.value);
            if (seen == 0) known[e.value].store(splits ? 2 : 1, std::memory_order_relaxed);
          } else {
            splits = ask(e.value);
          }
          addEdgeCell(block, e, splits);
        }
        std::vector<KxVCellEdge>().swap(lines[p]);
      } catch (...) {
        cellErrors[p] = std::current_exception();
      }
    }
  });
  rethrowFirst(cellErrors);
  appendBlocks(blocks);
}

void KeLineTopologyBeforeTessellationIFromSurface::addCellEdges(const KiSurfaceCell& cell,
                                                                std::size_t owner) {
  addSurfaceCellEdges(
      cell, m_scratch,
      [&](std::vector<std::size_t>& out) { return cell.getSubTriangleNodesIndex(out); },
      [&](std::size_t a, std::size_t b) { addEdge(a, b, owner); });
}

void KeLineTopologyBeforeTessellationIFromSurface::buildCells() {
  reserveCells(m_edges.size());
  // Whether a parent splits into sub-triangles is asked once per cell, not once per edge.
  m_splits.assign(m_topology->getNumCells(), 0);
  auto splits = [&](std::size_t cellId) {
    return askOnce(m_splits, cellId, [&] {
      const KiSurfaceCell* parent = m_topology->getCell(cellId);
      if (parent == nullptr) return false;
      m_scratch.assign(std::max<std::size_t>(24, 6 * parent->getNumNodes()), 0);
      return parent->getSubTriangleNodesIndex(m_scratch) > 0;
    });
  };
  for (const KxEdge& e : m_edges) {
    appendEdgeCell(m_topology, e.value, e.id0, e.id1, splits(e.value), [&] {
      return std::make_unique<KeQLineCellBeforeTessellationFromSurface>(m_topology, e.value, e.id0,
                                                                        e.id1);
    });
  }
  std::vector<unsigned char>().swap(m_splits);
}
