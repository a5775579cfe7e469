// Isosurface polygons built in chunks on several threads, then numbered as one serial build.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "framework/KxHashTable.h"
#include "framework/KxLargeArray.h"
#include "gridlux/KiCell.h"
#include "results/KxEdgeSlots.h"
#include "results/KxInterpolatedEdge.h"
#include "results/KxRecentEdges.h"

class KeIsosurfMeshBeforeTessellationI;

// One block for the arrays of a set of chunks, handed out from the front to any thread; asks
// that do not fit go to the heap. The block comes from kxMakeLargeArray: once large, whole 2 MiB
// pages advised for huge pages, so that the first run of a set faults a few times rather than
// once per 4 KiB page of every chunk's arrays.
class KxChunkSlab {
 public:
  void* allocate(std::size_t bytes) {
    const std::size_t rounded = roundUp(bytes);
    std::size_t used = m_used.load(std::memory_order_relaxed);
    while (bytes != 0 && rounded >= bytes && rounded <= m_capacity - used) {
      if (m_used.compare_exchange_weak(used, used + rounded, std::memory_order_relaxed)) {
        return m_block.get() + used;
      }
    }
    return ::operator new(bytes);
  }
  void deallocate(void* p, std::size_t bytes) noexcept {
    const auto* byte = static_cast<const unsigned char*>(p);
    if (m_capacity != 0 && byte >= m_block.get() && byte < m_block.get() + m_capacity) {
      m_released.fetch_add(roundUp(bytes), std::memory_order_relaxed);
      return;
    }
    ::operator delete(p);
  }
  // Replaces the block by one of at least bytes bytes. No array may hold storage of the old one.
  void renew(std::size_t bytes) {
    m_block.reset();
    m_capacity = 0;
    m_used.store(0, std::memory_order_relaxed);
    m_released.store(0, std::memory_order_relaxed);
    // The whole mapping is used when the block gets one.
    bytes = std::max(bytes, kxPooledBytes(bytes));
    m_block = kxMakeLargeArray<unsigned char>(bytes);
    m_capacity = bytes;
  }
  std::size_t getCapacity() const { return m_capacity; }
  // Bytes handed out and not given back.
  std::size_t getHeld() const {
    return m_used.load(std::memory_order_relaxed) - m_released.load(std::memory_order_relaxed);
  }

 private:
  static constexpr std::size_t kAlignment = 64;
  static std::size_t roundUp(std::size_t bytes) {
    return (bytes + kAlignment - 1) / kAlignment * kAlignment;
  }
  KxLargeArray<unsigned char> m_block;
  std::size_t m_capacity = 0;
  std::atomic<std::size_t> m_used{0};
  std::atomic<std::size_t> m_released{0};
};

// Storage of a chunk's arrays: the slab's when there is one, else the heap's.
template <typename T>
struct KxChunkAllocator {
  using value_type = T;
  KxChunkSlab* slab = nullptr;

  KxChunkAllocator() = default;
  explicit KxChunkAllocator(KxChunkSlab* s) : slab(s) {}
  template <typename U>
  KxChunkAllocator(const KxChunkAllocator<U>& other) : slab(other.slab) {}
  T* allocate(std::size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(slab != nullptr ? slab->allocate(n * sizeof(T))
                                           : ::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (slab != nullptr) {
      slab->deallocate(p, n * sizeof(T));
    } else {
      ::operator delete(p);
    }
  }
  template <typename U>
  bool operator==(const KxChunkAllocator<U>& other) const {
    return slab == other.slab;
  }
  template <typename U>
  bool operator!=(const KxChunkAllocator<U>& other) const {
    return slab != other.slab;
  }
};

// The polygons of a run of consecutive crossing cells. The chunk offers the polygon building
// calls of KeIsosurfMeshBeforeTessellationI, but numbers the cut edges locally (order of first
// use within the chunk); KxIsosurfPolygonChunks turns those into the numbering of a serial build.
class KxIsosurfPolygonChunk {
 public:
  // Arrays from slab when not null, else from the heap.
  explicit KxIsosurfPolygonChunk(KxChunkSlab* slab = nullptr);
  KxIsosurfPolygonChunk(const KxIsosurfPolygonChunk&) = delete;
  KxIsosurfPolygonChunk& operator=(const KxIsosurfPolygonChunk&) = delete;
  ~KxIsosurfPolygonChunk();

  // Empties the chunk before a run over numCells crossing cells; storage is kept.
  void reset(std::size_t numCells);

  void addPolygonVertex(std::size_t ga, std::size_t gb, std::size_t la, std::size_t lb) {
    m_vertexEdges.push_back(findOrAddEdge(ga < gb ? ga : gb, ga < gb ? gb : ga));
    if (ga < gb) {
      m_firstLocal.push_back(la);
      m_secondLocal.push_back(lb);
    } else {
      m_firstLocal.push_back(lb);
      m_secondLocal.push_back(la);
    }
  }
  std::size_t getNumPendingVertices() const { return m_vertexEdges.size() - m_pendingBegin; }
  void addPolygonCell(const KiVolumeCell* parent, std::size_t parentCellIndex);
  // Drops the pending vertices; their edges keep their numbers, as in the serial build.
  void clearPendingPolygon();

  std::size_t getNumEdges() const { return m_edgeEnds.size(); }
  std::size_t getNumPolygons() const { return m_polygons.size(); }
  // Bytes of storage the chunk keeps for its next run.
  std::size_t getFootprint() const;

 private:
  friend class KxIsosurfPolygonChunks;

  struct Polygon {
    const KiVolumeCell* parent;
    std::size_t parentCellIndex;
    std::size_t firstVertex;
    std::size_t numVertices;
  };
  template <typename T>
  using Array = std::vector<T, KxChunkAllocator<T>>;
  using Ids = Array<std::size_t>;
  // Edges expected of a run over numCells crossing cells: a cell of a chunk adds about one new
  // edge (fewer for tetrahedra, more along the chunk's border).
  static std::size_t getExpectedEdges(std::size_t numCells) { return numCells + numCells / 2 + 16; }
  // Reserves the arrays for a run over numCells crossing cells.
  void reserve(std::size_t numCells);
  // Bytes that reserve(numCells) takes.
  static std::size_t getReserveBytes(std::size_t numCells);

  // Local number of edge (id0 < id1), given on its first use.
  std::size_t findOrAddEdge(std::size_t id0, std::size_t id1) {
    KxRecentEdges::Slot& slot = m_recent.getSlot(id0, id1);
    if (KxRecentEdges::holds(slot, id0, id1)) return slot.node;
    std::size_t edge = m_edgeSlots.findOrAdd(id0, id1, m_edgeEnds.size());
    if (edge == KxEdgeSlots::kNone) {
      edge = m_edgeEnds.size();
      m_edgeEnds.emplace_back(id0, id1);
    }
    slot = KxRecentEdges::Slot{id0, id1, edge};
    return edge;
  }

  // Local edges by their ends; read by other chunks' merge steps once the chunk is filled.
  KxEdgeSlotsOn<KxChunkAllocator<char>> m_edgeSlots;
  KxRecentEdges m_recent;
  // Ends (smaller id first) of local edge k.
  Array<std::pair<std::size_t, std::size_t>> m_edgeEnds;
  // Per vertex of the closed polygons and then of the pending one: local edge and parent ends.
  Ids m_vertexEdges;
  Ids m_firstLocal;
  Ids m_secondLocal;
  std::size_t m_pendingBegin = 0;
  Array<Polygon> m_polygons;

  // Numbering: the chunk and local edge of each edge's first use (m_ownerChunk is kOwned when it
  // is this chunk), the rank of each first use among the chunk's own, and the final node of each
  // local edge. When the first uses are found by partition, the local edges grouped by partition
  // (m_partBegin[p] .. m_partBegin[p + 1] of m_partEdges, in local order).
  Ids m_ownerChunk;
  Ids m_ownerEdge;
  Ids m_rank;
  Ids m_nodes;
  Ids m_partBegin;
  Ids m_partEdges;
  // Crossing cells that reset reserves room for at least (the set's layout).
  std::size_t m_reserveCells = 0;
  std::size_t m_numOwned = 0;
  // Smallest and largest node id of the chunk's edges (SIZE_MAX and 0 without an edge), and the
  // blocks of the node-id range that hold the smaller id of some edge (bit b: block b).
  std::size_t m_lowestId = 0;
  std::size_t m_highestId = 0;
  std::uint64_t m_firstIdBlocks = 0;
};

// Chunks of one parallel build and the merge that gives their polygons and nodes the order and
// numbering of the serial build over the concatenated chunks: node k is the k-th distinct cut
// edge of the whole sequence. Every step runs on the module's arena without shared writes. An
// edge can only be met before in the chunks whose node-id range holds both its ids; when the
// chunks' ranges overlap little (node ids that follow the cells), each chunk looks its edges up
// in the edge tables of the earlier chunks that overlap it. Otherwise the edges are spread over
// partitions by hash, and each partition finds the first use of its edges chunk by chunk.
// Prefix sums over the chunks then place the nodes and polygons.
class KxIsosurfPolygonChunks {
 public:
  KxIsosurfPolygonChunks();
  KxIsosurfPolygonChunks(const KxIsosurfPolygonChunks&) = delete;
  KxIsosurfPolygonChunks& operator=(const KxIsosurfPolygonChunks&) = delete;
  ~KxIsosurfPolygonChunks();

  // A set kept by keep when there is one (its chunks' storage already grown and resident), else a
  // new set; so a new extractor asks the heap for nothing once one like it has run. Any thread.
  static std::unique_ptr<KxIsosurfPolygonChunks> take();
  // Keeps chunks for take, up to kNumKept sets of at most kKeptBytes each; frees the rest.
  static void keep(std::unique_ptr<KxIsosurfPolygonChunks> chunks) noexcept;
  static constexpr std::size_t kNumKept = 2;
  static constexpr std::size_t kKeptBytes = std::size_t(64) << 20;

  // Makes at least numChunks chunks available for edges between node ids [beginNodeId,
  // endNodeId). With cellsPerChunk, the most crossing cells a chunk is expected to get, the
  // chunks' arrays are reserved for that many in one slab, kept while later runs fit it.
  void prepare(std::size_t numChunks, std::size_t beginNodeId, std::size_t endNodeId,
               std::size_t cellsPerChunk = 0);
  KxIsosurfPolygonChunk& getChunk(std::size_t c) { return *m_chunks[c]; }
  // Prepares a filled chunk for the merge; called by the thread that filled it.
  void finishChunk(KxIsosurfPolygonChunk& chunk) const;

  // Replaces result's nodes and polygons (result was reset) by those of chunks 0 .. numChunks-1.
  // The edge factors and coordinates are left to the caller.
  void mergeInto(KeIsosurfMeshBeforeTessellationI& result, std::size_t numChunks);

  static constexpr std::size_t kNumPartitions = 16;

 private:
  // Edge of a partition table: its ends and its first use.
  struct FirstUse {
    std::size_t id0 = 0;
    std::size_t id1 = 0;
    std::size_t chunk = 0;
    std::size_t edge = 0;
    friend bool operator==(const FirstUse& a, const FirstUse& b) {
      return a.id0 == b.id0 && a.id1 == b.id1;
    }
  };
  struct FirstUseHash {
    std::uint32_t operator()(const FirstUse& e) const {
      return KxInterpolatedEdge::computeHashCode()(KxInterpolatedEdge(e.id0, e.id1));
    }
  };
  using PartitionTable = KxHashTable<FirstUse, FirstUseHash>;

  std::size_t getFootprint() const;
  // Bit of the block of node id id among the 64 blocks of the range (the last one for an id
  // outside it).
  std::uint64_t getBlockBit(std::size_t id) const {
    const std::size_t block = id >= m_beginNodeId ? (id - m_beginNodeId) >> m_blockShift : 63;
    return std::uint64_t(1) << std::min<std::size_t>(block, 63);
  }
  // Lists for each chunk the earlier chunks that may hold some of its edges (their node-id ranges
  // and blocks meet); false when they are too many for the lookups to pay.
  bool findOverlaps(std::size_t numChunks);
  // First uses of chunk c's edges from the edge tables of the chunks that findOverlaps listed.
  void findFirstUsesByLookup(std::size_t c);
  // Chunk c's edges that no other chunk can hold: both ids above every id of the chunks before
  // it and below every id of those after it. Such an edge is a first use that no table needs.
  void findPrivateRanges(std::size_t numChunks);
  bool isPrivate(std::size_t c, std::size_t id0, std::size_t id1) const {
    return id0 >= m_aboveBefore[c] && id1 < m_lowestAfter[c];
  }
  // Groups a chunk's edges by partition.
  static void groupByPartition(KxIsosurfPolygonChunk& chunk);
  // Finds the first use of partition p's edges over the chunks.
  void findFirstUses(std::size_t p, std::size_t numChunks);
  // The first uses by partition, then the ranks of each chunk's own.
  void findFirstUsesByPartition(std::size_t numChunks);
  // Chunk c's nodes, vertices and polygons into result at the chunk's offsets.
  void writeChunk(std::size_t c, KeIsosurfMeshBeforeTessellationI& result);

  // Grows the slab's layout to numChunks chunks of cellsPerChunk cells when it is smaller.
  void layOut(std::size_t numChunks, std::size_t cellsPerChunk);

  KxChunkSlab m_slab;
  // Chunks and cells per chunk that the slab holds room for.
  std::size_t m_layoutChunks = 0;
  std::size_t m_layoutCells = 0;
  std::vector<std::unique_ptr<KxIsosurfPolygonChunk>> m_chunks;
  // The node-id range of the run split into 64 blocks of 2^m_blockShift ids.
  std::size_t m_beginNodeId = 0;
  unsigned m_blockShift = 0;
  // Per chunk: one more than the highest id of the chunks before it (0: none) and the lowest id
  // of those after it (SIZE_MAX: none).
  std::vector<std::size_t> m_aboveBefore;
  std::vector<std::size_t> m_lowestAfter;
  std::vector<std::unique_ptr<PartitionTable>> m_tables;
  // Earlier chunks overlapping chunk c: m_overlaps[m_overlapBegin[c] .. m_overlapBegin[c + 1]).
  std::vector<std::size_t> m_overlapBegin;
  std::vector<std::size_t> m_overlaps;
  // Node, polygon and vertex offsets of the chunks of the merge.
  std::vector<std::size_t> m_nodeBegin;
  std::vector<std::size_t> m_polygonBegin;
  std::vector<std::size_t> m_vertexBegin;
};
