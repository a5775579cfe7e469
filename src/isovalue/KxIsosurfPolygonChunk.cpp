// Chunked isosurface polygons and their merge into the serial numbering.
#include "isovalue/KxIsosurfPolygonChunk.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

#include <tbb/blocked_range.h>
#include <tbb/partitioner.h>

#include "framework/KxParallel.h"
#include "isovalue/KeIsosurfMeshBeforeTessellationI.h"
#include "isovalue/KxPieceStarts.h"

namespace {

constexpr float kLoadFactor = 1.0f;
constexpr float kGrowthFactor = 0.5f;
constexpr std::size_t kOwned = static_cast<std::size_t>(-1);
// Earlier chunks per chunk, on average, up to which the first uses are found by lookups.
constexpr std::size_t kMaxOverlapsPerChunk = 4;

// Partition of an edge: the top bits of its scrambled hash, which the tables' own bucket choice
// (the hash modulo a prime) does not follow.
std::size_t partitionOf(std::size_t id0, std::size_t id1) {
  const std::uint32_t hash = KxInterpolatedEdge::computeHashCode()(KxInterpolatedEdge(id0, id1));
  return static_cast<std::size_t>((hash * 2654435761u) >> 28);
}
static_assert(KxIsosurfPolygonChunks::kNumPartitions == 16, "partitionOf keeps 4 bits");

// body(i) for every i of [0, n), in parallel on the module's arena.
template <typename Body>
void forEachIndex(std::size_t n, const Body& body) {
  tbb::simple_partitioner partitioner;
  KxParallel::parallelFor(
      tbb::blocked_range<std::size_t>(0, n, 1),
      [&body](const tbb::blocked_range<std::size_t>& r) {
        for (std::size_t i = r.begin(); i < r.end(); ++i) body(i);
      },
      partitioner);
}

}  // namespace

KxIsosurfPolygonChunk::KxIsosurfPolygonChunk(KxChunkSlab* slab)
    : m_edgeSlots(KxChunkAllocator<char>(slab)),
      m_edgeEnds(KxChunkAllocator<std::pair<std::size_t, std::size_t>>(slab)),
      m_vertexEdges(KxChunkAllocator<std::size_t>(slab)),
      m_firstLocal(KxChunkAllocator<std::size_t>(slab)),
      m_secondLocal(KxChunkAllocator<std::size_t>(slab)),
      m_polygons(KxChunkAllocator<Polygon>(slab)),
      m_ownerChunk(KxChunkAllocator<std::size_t>(slab)),
      m_ownerEdge(KxChunkAllocator<std::size_t>(slab)),
      m_rank(KxChunkAllocator<std::size_t>(slab)),
      m_nodes(KxChunkAllocator<std::size_t>(slab)),
      m_partBegin(KxChunkAllocator<std::size_t>(slab)),
      m_partEdges(KxChunkAllocator<std::size_t>(slab)) {}

KxIsosurfPolygonChunk::~KxIsosurfPolygonChunk() = default;

void KxIsosurfPolygonChunk::reset(std::size_t numCells) {
  reserve(std::max(numCells, m_reserveCells));
  m_edgeSlots.reset(numCells);
  m_recent.clear();
  m_edgeEnds.clear();
  m_vertexEdges.clear();
  m_firstLocal.clear();
  m_secondLocal.clear();
  m_pendingBegin = 0;
  m_polygons.clear();
  m_numOwned = 0;
}

void KxIsosurfPolygonChunk::reserve(std::size_t numCells) {
  // A cut cell gives one polygon of three to six vertices. Room is reserved once rather than
  // grown by copies; pages of it that stay unused are never touched.
  const std::size_t numEdges = getExpectedEdges(numCells);
  // The slots are reset for numCells edges: room for the table grown once past that.
  m_edgeSlots.reserve(2 * numCells);
  m_edgeEnds.reserve(numEdges);
  m_vertexEdges.reserve(6 * numCells);
  m_firstLocal.reserve(6 * numCells);
  m_secondLocal.reserve(6 * numCells);
  m_polygons.reserve(numCells);
  for (Ids* ids : {&m_ownerChunk, &m_ownerEdge, &m_rank, &m_nodes, &m_partEdges}) {
    ids->reserve(numEdges);
  }
  m_partBegin.reserve(KxIsosurfPolygonChunks::kNumPartitions + 1);
}

std::size_t KxIsosurfPolygonChunk::getReserveBytes(std::size_t numCells) {
  // The arrays of reserve, each rounded up to the slab's alignment, and the edge slots (24 bytes,
  // a power of two of at least four times the cells).
  constexpr std::size_t word = sizeof(std::size_t);
  const std::size_t numEdges = getExpectedEdges(numCells);
  std::size_t slots = 64;
  while (slots < 4 * numCells) slots *= 2;
  const std::size_t bytes = slots * 3 * word + numEdges * 2 * word + 3 * 6 * numCells * word +
                            numCells * sizeof(Polygon) + 5 * numEdges * word +
                            (KxIsosurfPolygonChunks::kNumPartitions + 1) * word;
  // The table of the chunk's constructor, and the rounding of each array.
  return bytes + 64 * 3 * word + 13 * 64;
}

void KxIsosurfPolygonChunk::addPolygonCell(const KiVolumeCell* parent,
                                           std::size_t parentCellIndex) {
  m_polygons.push_back(
      Polygon{parent, parentCellIndex, m_pendingBegin, m_vertexEdges.size() - m_pendingBegin});
  m_pendingBegin = m_vertexEdges.size();
}

void KxIsosurfPolygonChunk::clearPendingPolygon() {
  m_vertexEdges.resize(m_pendingBegin);
  m_firstLocal.resize(m_pendingBegin);
  m_secondLocal.resize(m_pendingBegin);
}

std::size_t KxIsosurfPolygonChunk::getFootprint() const {
  constexpr std::size_t word = sizeof(std::size_t);
  const std::size_t words = m_vertexEdges.capacity() + m_firstLocal.capacity() +
                            m_secondLocal.capacity() + m_partBegin.capacity() +
                            m_partEdges.capacity() + m_ownerChunk.capacity() +
                            m_ownerEdge.capacity() + m_rank.capacity() + m_nodes.capacity();
  return words * word + m_edgeEnds.capacity() * 2 * word + m_polygons.capacity() * sizeof(Polygon) +
         m_edgeSlots.getFootprint();
}

namespace {

// The sets of polygon chunks kept for the next extractor.
struct KeptChunks {
  std::mutex lock;
  std::vector<std::unique_ptr<KxIsosurfPolygonChunks>> sets;
};

KeptChunks& keptChunks() {
  // Never destroyed: extractors may be destroyed during static destruction.
  static KeptChunks* kept = new KeptChunks;
  return *kept;
}

}  // namespace

std::unique_ptr<KxIsosurfPolygonChunks> KxIsosurfPolygonChunks::take() {
  KeptChunks& kept = keptChunks();
  {
    std::lock_guard<std::mutex> guard(kept.lock);
    if (!kept.sets.empty()) {
      std::unique_ptr<KxIsosurfPolygonChunks> chunks = std::move(kept.sets.back());
      kept.sets.pop_back();
      return chunks;
    }
  }
  return std::make_unique<KxIsosurfPolygonChunks>();
}

void KxIsosurfPolygonChunks::keep(std::unique_ptr<KxIsosurfPolygonChunks> chunks) noexcept {
  if (!chunks || chunks->getFootprint() > kKeptBytes) return;
  KeptChunks& kept = keptChunks();
  std::lock_guard<std::mutex> guard(kept.lock);
  if (kept.sets.size() >= kNumKept) return;
  try {
    kept.sets.push_back(std::move(chunks));
  } catch (...) {
    // Not kept: freed on return.
  }
}

std::size_t KxIsosurfPolygonChunks::getFootprint() const {
  // The slab, and what the chunks hold beyond the part of it they hold.
  std::size_t bytes = m_slab.getCapacity() - std::min(m_slab.getCapacity(), m_slab.getHeld());
  for (const std::unique_ptr<KxIsosurfPolygonChunk>& chunk : m_chunks) {
    bytes += chunk->getFootprint();
  }
  for (const std::unique_ptr<PartitionTable>& table : m_tables) {
    bytes += table->getPool().getNumOwned() * sizeof(PartitionTable::Node) +
             table->getNumBuckets() * sizeof(void*);
  }
  return bytes;
}

KxIsosurfPolygonChunks::KxIsosurfPolygonChunks() = default;

KxIsosurfPolygonChunks::~KxIsosurfPolygonChunks() = default;

void KxIsosurfPolygonChunks::prepare(std::size_t numChunks, std::size_t beginNodeId,
                                     std::size_t endNodeId, std::size_t cellsPerChunk) {
  if (cellsPerChunk != 0) layOut(numChunks, cellsPerChunk);
  m_beginNodeId = beginNodeId;
  m_blockShift = 0;
  while (endNodeId > beginNodeId && ((endNodeId - beginNodeId - 1) >> m_blockShift) >= 64) {
    ++m_blockShift;
  }
  while (m_chunks.size() < numChunks) {
    m_chunks.push_back(std::make_unique<KxIsosurfPolygonChunk>(&m_slab));
    m_chunks.back()->m_reserveCells = m_layoutCells;
  }
  while (m_tables.size() < kNumPartitions) {
    m_tables.push_back(std::make_unique<PartitionTable>(kLoadFactor, kGrowthFactor));
  }
}

void KxIsosurfPolygonChunks::layOut(std::size_t numChunks, std::size_t cellsPerChunk) {
  if (numChunks <= m_layoutChunks && cellsPerChunk <= m_layoutCells) return;
  // The chunks, which hold storage of the slab, go before it is replaced; prepare makes new ones
  // that take their room from the new slab.
  m_chunks.clear();
  m_layoutChunks = std::max(numChunks, m_layoutChunks);
  m_layoutCells = std::max(cellsPerChunk, m_layoutCells);
  m_slab.renew(m_layoutChunks * KxIsosurfPolygonChunk::getReserveBytes(m_layoutCells));
}

void KxIsosurfPolygonChunks::finishChunk(KxIsosurfPolygonChunk& chunk) const {
  std::size_t lowest = SIZE_MAX;
  std::size_t highest = 0;
  std::uint64_t blocks = 0;
  for (const std::pair<std::size_t, std::size_t>& ends : chunk.m_edgeEnds) {
    lowest = std::min(lowest, ends.first);
    highest = std::max(highest, ends.second);
    blocks |= getBlockBit(ends.first);
  }
  chunk.m_lowestId = lowest;
  chunk.m_highestId = highest;
  chunk.m_firstIdBlocks = blocks;
  const std::size_t numEdges = chunk.m_edgeEnds.size();
  chunk.m_ownerChunk.resize(numEdges);
  chunk.m_ownerEdge.resize(numEdges);
  chunk.m_rank.resize(numEdges);
  chunk.m_nodes.resize(numEdges);
}

bool KxIsosurfPolygonChunks::findOverlaps(std::size_t numChunks) {
  m_overlapBegin.assign(numChunks + 1, 0);
  m_overlaps.clear();
  const std::unique_ptr<KxIsosurfPolygonChunk>* chunks = m_chunks.data();
  for (std::size_t c = 0; c < numChunks; ++c) {
    const KxIsosurfPolygonChunk& chunk = *chunks[c];
    for (std::size_t d = 0; d < c && !chunk.m_edgeEnds.empty(); ++d) {
      const KxIsosurfPolygonChunk& earlier = *chunks[d];
      if (earlier.m_edgeEnds.empty() || earlier.m_highestId < chunk.m_lowestId ||
          chunk.m_highestId < earlier.m_lowestId ||
          (earlier.m_firstIdBlocks & chunk.m_firstIdBlocks) == 0) {
        continue;
      }
      if (m_overlaps.size() >= kMaxOverlapsPerChunk * numChunks) return false;
      m_overlaps.push_back(d);
    }
    m_overlapBegin[c + 1] = m_overlaps.size();
  }
  return true;
}

void KxIsosurfPolygonChunks::findFirstUsesByLookup(std::size_t c) {
  KxIsosurfPolygonChunk& chunk = *m_chunks[c];
  const std::size_t* overlaps = m_overlaps.data() + m_overlapBegin[c];
  const std::size_t numOverlaps = m_overlapBegin[c + 1] - m_overlapBegin[c];
  // An edge whose smaller id lies above every id of those chunks is a first use.
  std::size_t above = 0;
  for (std::size_t i = 0; i < numOverlaps; ++i) {
    above = std::max(above, m_chunks[overlaps[i]]->m_highestId);
  }
  std::size_t owned = 0;
  for (std::size_t k = 0; k < chunk.m_edgeEnds.size(); ++k) {
    const std::size_t id0 = chunk.m_edgeEnds[k].first;
    const std::size_t id1 = chunk.m_edgeEnds[k].second;
    const std::uint64_t bit = id0 <= above ? getBlockBit(id0) : 0;
    std::size_t owner = kOwned;
    for (std::size_t i = 0; i < numOverlaps && owner == kOwned && bit != 0; ++i) {
      const KxIsosurfPolygonChunk& earlier = *m_chunks[overlaps[i]];
      if ((earlier.m_firstIdBlocks & bit) == 0 || id0 < earlier.m_lowestId ||
          id1 > earlier.m_highestId) {
        continue;
      }
      const std::size_t edge = earlier.m_edgeSlots.find(id0, id1);
      if (edge == KxEdgeSlots::kNone) continue;
      owner = overlaps[i];
      chunk.m_ownerEdge[k] = edge;
    }
    chunk.m_ownerChunk[k] = owner;
    if (owner == kOwned) chunk.m_rank[k] = owned++;
  }
  chunk.m_numOwned = owned;
}

void KxIsosurfPolygonChunks::groupByPartition(KxIsosurfPolygonChunk& chunk) {
  // Counting sort of the local edges by partition, keeping the local order in each.
  const std::size_t numEdges = chunk.m_edgeEnds.size();
  chunk.m_partBegin.assign(kNumPartitions + 1, 0);
  KxIsosurfPolygonChunk::Ids& parts = chunk.m_ownerEdge;  // scratch until the first uses
  for (std::size_t k = 0; k < numEdges; ++k) {
    const std::pair<std::size_t, std::size_t>& ends = chunk.m_edgeEnds[k];
    parts[k] = partitionOf(ends.first, ends.second);
    ++chunk.m_partBegin[parts[k] + 1];
  }
  for (std::size_t p = 0; p < kNumPartitions; ++p) {
    chunk.m_partBegin[p + 1] += chunk.m_partBegin[p];
  }
  chunk.m_partEdges.resize(numEdges);
  KxIsosurfPolygonChunk::Ids& next = chunk.m_nodes;  // scratch until the merge writes
  next.assign(chunk.m_partBegin.begin(), chunk.m_partBegin.end() - 1);
  for (std::size_t k = 0; k < numEdges; ++k) chunk.m_partEdges[next[parts[k]]++] = k;
  chunk.m_nodes.resize(numEdges);
}

void KxIsosurfPolygonChunks::findPrivateRanges(std::size_t numChunks) {
  m_aboveBefore.resize(numChunks);
  m_lowestAfter.resize(numChunks);
  std::size_t above = 0;
  for (std::size_t c = 0; c < numChunks; ++c) {
    m_aboveBefore[c] = above;
    const KxIsosurfPolygonChunk& chunk = *m_chunks[c];
    if (!chunk.m_edgeEnds.empty()) above = std::max(above, chunk.m_highestId + 1);
  }
  std::size_t lowest = SIZE_MAX;
  for (std::size_t c = numChunks; c-- > 0;) {
    m_lowestAfter[c] = lowest;
    lowest = std::min(lowest, m_chunks[c]->m_lowestId);
  }
}

void KxIsosurfPolygonChunks::findFirstUses(std::size_t p, std::size_t numChunks) {
  // Partition p writes the owner slots of its own edges only. Only the edges that another chunk
  // may hold go through the table.
  const std::unique_ptr<KxIsosurfPolygonChunk>* chunks = m_chunks.data();
  std::size_t expected = 0;
  for (std::size_t c = 0; c < numChunks; ++c) {
    const KxIsosurfPolygonChunk& chunk = *chunks[c];
    for (std::size_t i = chunk.m_partBegin[p]; i < chunk.m_partBegin[p + 1]; ++i) {
      const std::pair<std::size_t, std::size_t>& ends = chunk.m_edgeEnds[chunk.m_partEdges[i]];
      expected += isPrivate(c, ends.first, ends.second) ? 0 : 1;
    }
  }
  PartitionTable& table = *m_tables[p];
  table.reset(expected);
  for (std::size_t c = 0; c < numChunks; ++c) {
    KxIsosurfPolygonChunk& chunk = *chunks[c];
    for (std::size_t i = chunk.m_partBegin[p]; i < chunk.m_partBegin[p + 1]; ++i) {
      const std::size_t k = chunk.m_partEdges[i];
      FirstUse use;
      use.id0 = chunk.m_edgeEnds[k].first;
      use.id1 = chunk.m_edgeEnds[k].second;
      if (isPrivate(c, use.id0, use.id1)) {
        chunk.m_ownerChunk[k] = kOwned;
        continue;
      }
      use.chunk = c;
      use.edge = k;
      const auto found = table.findOrInsert(use);
      if (found.second) {
        chunk.m_ownerChunk[k] = kOwned;
      } else {
        chunk.m_ownerChunk[k] = found.first->chunk;
        chunk.m_ownerEdge[k] = found.first->edge;
      }
    }
  }
}

void KxIsosurfPolygonChunks::findFirstUsesByPartition(std::size_t numChunks) {
  const std::unique_ptr<KxIsosurfPolygonChunk>* chunks = m_chunks.data();
  forEachIndex(numChunks, [&](std::size_t c) { groupByPartition(*chunks[c]); });
  findPrivateRanges(numChunks);
  forEachIndex(kNumPartitions, [&](std::size_t p) { findFirstUses(p, numChunks); });
  forEachIndex(numChunks, [&](std::size_t c) {
    KxIsosurfPolygonChunk& chunk = *chunks[c];
    std::size_t owned = 0;
    for (std::size_t k = 0; k < chunk.m_edgeEnds.size(); ++k) {
      if (chunk.m_ownerChunk[k] == kOwned) chunk.m_rank[k] = owned++;
    }
    chunk.m_numOwned = owned;
  });
}

void KxIsosurfPolygonChunks::writeChunk(std::size_t c, KeIsosurfMeshBeforeTessellationI& result) {
  // A first use takes the next node of the chunk; a later use the node of its first use, placed
  // by the owner's offset and rank.
  KxIsosurfPolygonChunk& chunk = *m_chunks[c];
  KeInterpolatedGeometryI& geometry = result.getInterpolatedGeometry();
  const std::size_t nodeBegin = m_nodeBegin[c];
  for (std::size_t k = 0; k < chunk.m_edgeEnds.size(); ++k) {
    const std::size_t owner = chunk.m_ownerChunk[k];
    if (owner == kOwned) {
      const std::size_t node = nodeBegin + chunk.m_rank[k];
      chunk.m_nodes[k] = node;
      geometry.setEdge(node, chunk.m_edgeEnds[k].first, chunk.m_edgeEnds[k].second);
    } else {
      chunk.m_nodes[k] = m_nodeBegin[owner] + m_chunks[owner]->m_rank[chunk.m_ownerEdge[k]];
    }
  }
  // The chunk holds the vertices of its closed polygons only, one polygon after another.
  KeIsosurfTopologyBeforeTessellationI& topology = result.getPolygonTopology();
  KeIsosurfTopologyBeforeTessellationI::VertexLists& vertices = topology.getVertexLists();
  const std::size_t first = m_vertexBegin[c];
  const std::size_t numVertices = chunk.m_pendingBegin;
  for (std::size_t v = 0; v < numVertices; ++v) {
    vertices.nodeIds[first + v] = chunk.m_nodes[chunk.m_vertexEdges[v]];
  }
  std::copy(chunk.m_firstLocal.begin(), chunk.m_firstLocal.begin() + numVertices,
            vertices.firstLocal.begin() + first);
  std::copy(chunk.m_secondLocal.begin(), chunk.m_secondLocal.begin() + numVertices,
            vertices.secondLocal.begin() + first);
  std::size_t slot = m_polygonBegin[c];
  for (const KxIsosurfPolygonChunk::Polygon& polygon : chunk.m_polygons) {
    topology.assignCell(slot++, polygon.parent, polygon.parentCellIndex,
                        first + polygon.firstVertex, polygon.numVertices);
  }
}

void KxIsosurfPolygonChunks::mergeInto(KeIsosurfMeshBeforeTessellationI& result,
                                       std::size_t numChunks) {
  if (findOverlaps(numChunks)) {
    forEachIndex(numChunks, [&](std::size_t c) { findFirstUsesByLookup(c); });
  } else {
    findFirstUsesByPartition(numChunks);
  }
  // Nodes, polygons and vertices of each chunk follow those of the chunks before it.
  kxAssignPieceStarts(
      numChunks,
      [&](std::size_t c) {
        const KxIsosurfPolygonChunk& chunk = *m_chunks[c];
        return std::array<std::size_t, 3>{chunk.m_numOwned, chunk.m_polygons.size(),
                                          chunk.m_pendingBegin};
      },
      m_nodeBegin, m_polygonBegin, m_vertexBegin);
  result.getInterpolatedGeometry().assignEdges(m_nodeBegin[numChunks]);
  // Cell objects lacking (a new result) are made on the arena too.
  result.getPolygonTopology().resizeCells(m_polygonBegin[numChunks], m_vertexBegin[numChunks],
                                          m_nodeBegin[numChunks], true);
  forEachIndex(numChunks, [&](std::size_t c) { writeChunk(c, result); });
}
