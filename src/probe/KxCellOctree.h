// Octree of the cells of one volume mesh: which cells may hold a point.
#pragma once

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "framework/KxLargeArray.h"
#include "framework/KxParallel.h"
#include "framework/KxTaskArena.h"
#include "framework/KxTriplet.h"
#include "probe/KxCellDecompositionTree.h"

// Cells are sorted by their boxes, quantised at the maximum depth, into every leaf their box
// overlaps; a tile splits when more than M cells overlap it, except on the maximum depth, so the
// tree depends only on the set of live cells. Lists hold the 32-bit linear indices of their cells
// in increasing order (a mesh of more than 2^32 - 1 cells is refused).
// The tree is rebuilt lazily by refresh when the mesh's topology or geometry stamp changed;
// refresh and getCandidateCells may run on several threads at once, as long as the mesh does not
// change while other threads query it. A build computes every cell box once, in a parallel pass
// that also keeps a compact float box per cell (most of the queries' box tests need no mesh
// access), then builds the tree level by level: per level one pass finds the children each
// entry overlaps and counts them, a serial pass over the chunks gives every child its place, and
// a second pass fills flat arrays. Both passes run on the module's arena unless loops are serial;
// every entry goes to the same place either way.
template <typename T>
class KxCellOctree : public KxCellDecompositionTree<T, 3> {
  using Base = KxCellDecompositionTree<T, 3>;

 public:
  using typename Base::CellList;
  // [first, second) of linear cell indices.
  using Range = std::pair<const std::uint32_t*, const std::uint32_t*>;

  // Whether the compact box of the cell at linear index index meets box (bounds inclusive); true
  // for a cell without one. When it does not, isPointInCellBox is false at every point of box.
  bool mayHoldPointOf(std::size_t index, const KxBox3d& box) const {
    if (index >= this->m_numCompactBoxes) return true;
    const float* v = this->m_compactBoxes[index].v;
    return v[0] <= box.v[3] && box.v[0] <= v[3] && v[1] <= box.v[4] && box.v[1] <= v[4] &&
           v[2] <= box.v[5] && box.v[2] <= v[5];
  }

  // Rebuilds the tree when the mesh changed since the last complete build. An unchanged mesh is
  // recognised without the lock; otherwise the check is repeated under it. When the build throws,
  // the lock is released, nothing is recorded and the next refresh builds again.
  void refresh(const KiGeometry& geometry) {
    if (isUpToDate()) return;
    tbb::spin_mutex::scoped_lock lock(this->m_lock);
    if (this->m_changes.classify() == KxChange::None) return;
    try {
      rebuild(geometry);
    } catch (...) {
      clear();
      this->m_changes.invalidate();
      throw;
    }
  }

  // The cells listed in the leaf that holds point; empty outside the box or for a NaN
  // coordinate. Valid until the next rebuild; reads only.
  Range getCandidateCells(const KbVec3<double>& point) const {
    const Range none(nullptr, nullptr);
    if (this->m_currentDepth == SIZE_MAX || !this->m_box.contains(point)) return none;
    std::size_t tile = getTileIndex(point);
    if (tile >= this->m_tileLists.size()) return none;  // a build that failed part-way
    for (;;) {
      const CellList& list = this->m_tileLists[tile];
      if (list.data() != nullptr) return Range(list.begin(), list.end());
      if (tile == 0) return none;
      tile = (tile - 1) >> 3;
    }
  }

  // The tile of the current depth that holds point (clamped to the box).
  std::size_t getTileIndex(const KbVec3<double>& point) const {
    const std::size_t depth = this->m_currentDepth;
    if (depth == 0 || depth == SIZE_MAX) return 0;
    std::int16_t q[3];
    this->m_pointQuantiser.quantise(point, q);
    return Base::getNumTilesUpToLevel(static_cast<int>(depth) - 1) + mortonCode(q);
  }

  KxTileBox getTileBox(std::size_t tile, int level) const override {
    const std::size_t m =
        tile - (Base::getNumTilesUpToLevel(level) - Base::getNumTilesOnLevel(level));
    const int edge = 1 << (this->m_maxDepth - level);
    KxTileBox box;
    for (int a = 0; a < 3; ++a) {
      int coordinate = 0;
      for (int b = 0; b < level; ++b) coordinate |= static_cast<int>((m >> (3 * b + a)) & 1) << b;
      box.v[a] = static_cast<std::int16_t>(coordinate * edge);
      box.v[a + 3] = static_cast<std::int16_t>(coordinate * edge + edge - 1);
    }
    return box;
  }

  // Asks for the compact boxes of the candidates at once, so that their misses overlap rather
  // than follow one another as the candidates are tested in order.
  void prefetchCompactBoxes(const Range& candidates) const {
    const KxCompactBox* boxes = this->m_compactBoxes.get();
    const std::size_t count = this->m_numCompactBoxes;
    for (const std::uint32_t* it = candidates.first; it != candidates.second; ++it) {
      if (*it < count) __builtin_prefetch(boxes + *it);
    }
  }

  // Whether the box of cell id (at linear index index) holds point, as the box manager answers;
  // the compact box answers first when it can.
  bool isPointInCellBox(const KbVec3<double>& point, std::size_t index, const T& id) const {
    if (index < this->m_numCompactBoxes) {
      const KxCompactBox::Answer answer = this->m_compactBoxes[index].classify(point);
      if (answer != KxCompactBox::UNDECIDED) return answer == KxCompactBox::INSIDE;
    }
    return this->m_cellBbox->isPointInBbox(point, id);
  }

  // Empties the tree.
  void clear() {
    this->m_tileLists.clear();
    this->m_cellBlocks.clear();
    this->m_currentDepth = SIZE_MAX;
  }

 protected:
  KxCellOctree(const KiTopology* topology, const KiGeometry* geometry) : Base(topology, geometry) {}

  // Runs body(index) for every index of [0, n), on the module's arena unless loops are serial.
  // When bodies throw, the exception of the lowest index is rethrown after the loop, as a serial
  // loop would throw it; indices past a known failure may be skipped.
  template <typename Body>
  static void forEachIndex(std::size_t n, const Body& body) {
    constexpr std::size_t grain = 512;
    if (n <= grain || KxParallel::isSerial()) {
      for (std::size_t index = 0; index < n; ++index) body(index);
      return;
    }
    std::atomic<std::size_t> firstFailed{SIZE_MAX};
    std::exception_ptr failure;
    std::mutex failureLock;
    // Isolated: a thread waiting for the loop never takes an outer task that could ask this
    // tree's lock.
    KxTaskArena::execute([&] {
      tbb::this_task_arena::isolate([&] {
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n, grain),
                          [&](const tbb::blocked_range<std::size_t>& range) {
                            for (std::size_t index = range.begin(); index != range.end(); ++index) {
                              if (index > firstFailed.load(std::memory_order_relaxed)) return;
                              try {
                                body(index);
                              } catch (...) {
                                std::lock_guard<std::mutex> guard(failureLock);
                                if (index < firstFailed.load(std::memory_order_relaxed)) {
                                  firstFailed.store(index, std::memory_order_relaxed);
                                  failure = std::current_exception();
                                }
                                return;
                              }
                            }
                          });
      });
    });
    if (failure) std::rethrow_exception(failure);
  }

  // Builds the tree of the live cells of [0, n) (live(index) answers); idOf(index) is the cell
  // id at a linear index. A box that throws fails the build with the exception of the lowest
  // index, as a serial loop would; more than 2^32 - 1 cells throw std::length_error first.
  template <typename Live, typename IdOf>
  void buildTree(std::size_t n, const Live& live, const IdOf& idOf) {
    if (n > UINT32_MAX) {
      throw std::length_error("cell octree: " + std::to_string(n) + " cells, more than 2^32 - 1");
    }
    KxLargeArray<KxTileBox> boxes = kxMakeLargeArray<KxTileBox>(n);
    KxLargeArray<unsigned char> liveFlags = kxMakeLargeArray<unsigned char>(n);
    const std::size_t numCompact = computeBoxes(n, live, idOf, boxes.get(), liveFlags.get());
    buildLevels(n, std::move(boxes), std::move(liveFlags));
    this->m_numCompactBoxes = numCompact;
  }

 private:
  // The tree's levels, from the boxes and live flags of the box pass. Each array is released as
  // soon as no later pass reads it; one mask array serves every level.
  void buildLevels(std::size_t n, KxLargeArray<KxTileBox> boxes,
                   KxLargeArray<unsigned char> liveFlags) {
    using Index = std::uint32_t;
    // The root's entries: the live cells in index order; no array when every cell is live (the
    // first level reads the indices themselves).
    const std::size_t numRootChunks = (n + s_chunk - 1) / s_chunk;
    std::vector<std::size_t> chunkStart(numRootChunks + 1, 0);
    forEachChunk(numRootChunks, [&](std::size_t chunk) {
      std::size_t count = 0;
      const std::size_t end = std::min(n, (chunk + 1) * s_chunk);
      for (std::size_t index = chunk * s_chunk; index < end; ++index) count += liveFlags[index];
      chunkStart[chunk + 1] = count;
    });
    for (std::size_t chunk = 0; chunk < numRootChunks; ++chunk) {
      chunkStart[chunk + 1] += chunkStart[chunk];
    }
    const std::size_t numLive = chunkStart[numRootChunks];
    const bool allLive = numLive == n;
    const bool rootIsLeaf =
        numLive <= static_cast<std::size_t>(this->m_maxCellPerTile) || this->m_maxDepth == 0;
    KxLargeArray<Index> entries;
    if (!allLive || rootIsLeaf) {
      entries = kxMakeLargeArray<Index>(numLive);
      forEachChunk(numRootChunks, [&](std::size_t chunk) {
        Index* out = entries.get() + chunkStart[chunk];
        const std::size_t end = std::min(n, (chunk + 1) * s_chunk);
        for (std::size_t index = chunk * s_chunk; index < end; ++index) {
          if (liveFlags[index]) *out++ = static_cast<Index>(index);
        }
      });
    }
    liveFlags.reset();

    // Leaves found so far: tile, block and [begin, end) in it.
    struct Leaf {
      std::size_t tile, block, begin, end;
    };
    std::vector<Leaf> leaves;
    const std::int16_t top = static_cast<std::int16_t>((1 << this->m_maxDepth) - 1);
    std::vector<Open> open;
    int depth = 0;
    if (!rootIsLeaf) {
      open.push_back(Open{0, KxTileBox{{0, 0, 0, top, top, top}}, 0, numLive});
    } else if (numLive > 0) {
      this->m_cellBlocks.push_back(std::move(entries));
      leaves.push_back(Leaf{0, 0, 0, numLive});
    }

    std::vector<Chunk> chunks;
    std::vector<Open> nextOpen;
    std::vector<unsigned char> splitMasks;
    KxLargeArray<unsigned char> masks;
    while (!open.empty()) {
      const int level = depth + 1;
      const bool canSplit = level < this->m_maxDepth;
      const int edge = 1 << (this->m_maxDepth - level);
      // Null on the first level when the entries are the indices 0 to n - 1.
      const Index* in = entries.get();
      // Chunks of at most s_chunk entries, none across two tiles.
      chunks.clear();
      for (std::size_t o = 0; o < open.size(); ++o) {
        for (std::size_t b = open[o].begin; b < open[o].end; b += s_chunk) {
          chunks.push_back(Chunk{o, b, std::min(open[o].end, b + s_chunk), {}});
        }
      }
      reserve(masks, open.back().end);
      const auto countChunk = [&](std::size_t c, auto indexAt) {
        Chunk& chunk = chunks[c];
        const KxTileBox& parent = open[chunk.open].box;
        const std::int16_t mid[3] = {static_cast<std::int16_t>(parent.v[0] + edge),
                                     static_cast<std::int16_t>(parent.v[1] + edge),
                                     static_cast<std::int16_t>(parent.v[2] + edge)};
        // Children 0 to 3 in the low word, 4 to 7 in the high one, 16 bits each: a chunk has at
        // most s_chunk entries.
        std::uint64_t counts[2] = {0, 0};
        const KxTileBox* inBoxes = boxes.get();
        unsigned char* out = masks.get();
        for (std::size_t e = chunk.begin; e < chunk.end; ++e) {
          const unsigned mask = childMask(mid, inBoxes[indexAt(e)]);
          counts[0] += s_countSteps[mask & 15u];
          counts[1] += s_countSteps[mask >> 4];
          out[e] = static_cast<unsigned char>(mask);
        }
        for (int child = 0; child < 8; ++child) {
          chunk.place[child] =
              static_cast<std::size_t>((counts[child >> 2] >> (16 * (child & 3))) & 0xffffu);
        }
      };
      forEachChunk(chunks.size(), [&](std::size_t c) {
        if (in == nullptr) {
          countChunk(c, [](std::size_t e) { return e; });
        } else {
          countChunk(c, [in](std::size_t e) { return in[e]; });
        }
      });

      // Every child's place: split children in the next level's entries, leaves in this level's
      // block; then every chunk's place per child, after the chunks before it in the same tile.
      nextOpen.clear();
      splitMasks.assign(open.size(), 0);
      std::size_t numNext = 0, numLeafEntries = 0;
      const std::size_t block = this->m_cellBlocks.size();
      for (std::size_t first = 0; first < chunks.size();) {
        const std::size_t o = chunks[first].open;
        std::size_t last = first;
        std::size_t totals[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        for (; last < chunks.size() && chunks[last].open == o; ++last) {
          for (int child = 0; child < 8; ++child) totals[child] += chunks[last].place[child];
        }
        KxTileBox children[8];
        childBoxes(open[o].box, edge, children);
        std::size_t start[8];
        for (int child = 0; child < 8; ++child) {
          const std::size_t tile = 8 * open[o].tile + 1 + static_cast<std::size_t>(child);
          if (canSplit && totals[child] > static_cast<std::size_t>(this->m_maxCellPerTile)) {
            splitMasks[o] = static_cast<unsigned char>(splitMasks[o] | (1u << child));
            start[child] = numNext;
            nextOpen.push_back(Open{tile, children[child], numNext, numNext + totals[child]});
            numNext += totals[child];
          } else {
            start[child] = numLeafEntries;
            if (totals[child] > 0) {
              leaves.push_back(Leaf{tile, block, numLeafEntries, numLeafEntries + totals[child]});
            }
            numLeafEntries += totals[child];
          }
        }
        for (std::size_t c = first; c < last; ++c) {
          for (int child = 0; child < 8; ++child) {
            const std::size_t count = chunks[c].place[child];
            chunks[c].place[child] = start[child];
            start[child] += count;
          }
        }
        first = last;
      }

      if (numNext == 0) boxes.reset();  // the last level: the fill reads the masks only
      KxLargeArray<Index> next = kxMakeLargeArray<Index>(numNext);
      KxLargeArray<Index> cells = kxMakeLargeArray<Index>(numLeafEntries);
      const auto fillChunk = [&](std::size_t c, auto indexAt) {
        const Chunk& chunk = chunks[c];
        const unsigned split = splitMasks[chunk.open];
        // Where the chunk's next entry of each child goes.
        Index* out[8];
        for (unsigned child = 0; child < 8; ++child) {
          out[child] = ((split >> child) & 1u ? next.get() : cells.get()) + chunk.place[child];
        }
        const unsigned char* inMasks = masks.get();
        for (std::size_t e = chunk.begin; e < chunk.end; ++e) {
          const Index index = static_cast<Index>(indexAt(e));
          // The children the entry overlaps, lowest first.
          for (unsigned mask = inMasks[e]; mask != 0; mask &= mask - 1) {
            *out[__builtin_ctz(mask)]++ = index;
          }
        }
      };
      forEachChunk(chunks.size(), [&](std::size_t c) {
        if (in == nullptr) {
          fillChunk(c, [](std::size_t e) { return e; });
        } else {
          fillChunk(c, [in](std::size_t e) { return in[e]; });
        }
      });
      this->m_cellBlocks.push_back(std::move(cells));
      entries = std::move(next);
      open.swap(nextOpen);
      depth = level;
    }
    masks.reset();

    this->m_currentDepth = static_cast<std::size_t>(depth);
    this->m_pointQuantiser.setUp(depth);
    this->m_tileLists.assign(Base::getNumTilesUpToLevel(depth), CellList());
    for (const Leaf& leaf : leaves) {
      const std::uint32_t* cells = this->m_cellBlocks[leaf.block].get();
      this->m_tileLists[leaf.tile] = CellList(cells + leaf.begin, cells + leaf.end);
    }
  }

  // Makes array hold at least count elements, keeping it when it does.
  template <typename U>
  static void reserve(KxLargeArray<U>& array, std::size_t count) {
    if (array && array.get_deleter().count >= count) return;
    array.reset();
    array = kxMakeLargeArray<U>(count);
  }

  // Entries per chunk of the build's parallel passes.
  static constexpr std::size_t s_chunk = 2048;
  static_assert(s_chunk <= 0xffff, "a chunk's counts fit 16 bits");

  // A tile of the level being split: its number, its box and its entries [begin, end).
  struct Open {
    std::size_t tile;
    KxTileBox box;
    std::size_t begin, end;
  };

  // Entries [begin, end) of one open tile; place holds the chunk's count per child, then where
  // its first entry of each child goes.
  struct Chunk {
    std::size_t open, begin, end;
    std::size_t place[8];
  };

  // Bit c set when child c of a tile whose halves meet at mid overlaps q, as KxTileBox::overlaps
  // answers for a q that overlaps the tile (every entry of a tile does; the root holds every
  // quantised box): per axis, q reaches the lower half when it starts below mid, the upper one
  // when it ends at or above mid.
  static unsigned childMask(const std::int16_t mid[3], const KxTileBox& q) {
    static const unsigned lower[3] = {0x55, 0x33, 0x0f};
    unsigned mask = 0xff;
    for (int a = 0; a < 3; ++a) {
      const unsigned low = q.v[a] < mid[a] ? lower[a] : 0u;
      const unsigned high = q.v[a + 3] >= mid[a] ? ~lower[a] & 0xffu : 0u;
      mask &= low | high;
    }
    return mask;
  }

  // For four bits, one in each 16-bit lane of the bits set.
  static constexpr std::uint64_t s_countSteps[16] = {
      0x0000000000000000, 0x0000000000000001, 0x0000000000010000, 0x0000000000010001,
      0x0000000100000000, 0x0000000100000001, 0x0000000100010000, 0x0000000100010001,
      0x0001000000000000, 0x0001000000000001, 0x0001000000010000, 0x0001000000010001,
      0x0001000100000000, 0x0001000100000001, 0x0001000100010000, 0x0001000100010001};

  void childBoxes(const KxTileBox& parent, int edge, KxTileBox children[8]) const {
    for (int c = 0; c < 8; ++c) {
      this->getChildBox(c, edge, parent.v, children[c].v, children[c].v + 3);
    }
  }

  // Runs body(chunk) for every chunk of [0, n), on the module's arena unless loops are serial.
  // The bodies must not throw.
  template <typename Body>
  static void forEachChunk(std::size_t n, const Body& body) {
    if (n <= 1 || KxParallel::isSerial()) {
      for (std::size_t chunk = 0; chunk < n; ++chunk) body(chunk);
      return;
    }
    // Isolated: a thread waiting for the loop never takes an outer task that could ask this
    // tree's lock.
    KxTaskArena::execute([&] {
      tbb::this_task_arena::isolate([&] {
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n, 1),
                          [&](const tbb::blocked_range<std::size_t>& range) {
                            for (std::size_t chunk = range.begin(); chunk != range.end(); ++chunk) {
                              body(chunk);
                            }
                          });
      });
    });
  }

  // The box pass: per cell of [0, n), its live flag, its quantised box when live and its compact
  // box (a dead cell's is the empty box's). Returns how many compact boxes serve queries once
  // the build completes.
  template <typename Live, typename IdOf>
  std::size_t computeBoxes(std::size_t n, const Live& live, const IdOf& idOf, KxTileBox* quantised,
                           unsigned char* liveFlags) {
    using Storage = typename KxCellBbox<T>::StorageManager;
    const auto* storage = dynamic_cast<const Storage*>(this->m_cellBbox->getManager());
    const typename KxCellBbox<T>::Calculator* calculator = this->m_cellBbox->getCalculator();
    const std::size_t stored = storage != nullptr ? storage->getBoxes().size() : 0;
    this->m_compactBoxes = kxMakeLargeArray<KxCompactBox>(n);
    KxCompactBox* compact = this->m_compactBoxes.get();
    forEachIndex(n, [&](std::size_t index) {
      KxBox3d box = KxBox3d::empty();
      const bool isLive = live(index);
      liveFlags[index] = isLive ? 1 : 0;
      if (isLive) {
        if (storage == nullptr) {
          calculator->computeBbox(idOf(index), box);
        } else if (index < stored) {
          box = storage->getBoxes()[index];
        }
      }
      compact[index] = KxCompactBox::enclosing(box);
      if (isLive) {
        if (storage != nullptr && index >= stored) storage->copyBbox(box, idOf(index));
        quantised[index] = this->m_boxQuantiser.quantise(box);
      }
    });
    return storage != nullptr ? std::min(n, stored) : n;
  }

  bool isUpToDate() const {
    const std::size_t geometryStamp = this->m_builtGeometryStamp.load(std::memory_order_acquire);
    const std::size_t topologyStamp = this->m_builtTopologyStamp.load(std::memory_order_relaxed);
    return geometryStamp != SIZE_MAX &&
           this->m_changes.currentStamp(KxInput::Geometry) == geometryStamp &&
           this->m_changes.currentStamp(KxInput::Topology) == topologyStamp;
  }

  void rebuild(const KiGeometry& geometry) {
    this->m_builtGeometryStamp.store(SIZE_MAX, std::memory_order_relaxed);
    clear();
    this->m_numCompactBoxes = 0;
    this->m_compactBoxes.reset();
    setBox(geometry.getMin(), geometry.getMax());
    this->m_boxQuantiser.setUp(this->m_maxDepth);
    {
      const typename KxCellBbox<T>::BoxPass pass(*this->m_cellBbox);
      this->m_cellBbox->prepare();
      this->insertAllCells();
    }
    this->m_changes.record();
    this->m_builtTopologyStamp.store(this->m_changes.recordedStamp(KxInput::Topology),
                                     std::memory_order_relaxed);
    this->m_builtGeometryStamp.store(this->m_changes.recordedStamp(KxInput::Geometry),
                                     std::memory_order_release);
  }

  // The geometry's box, enlarged by 1 % about its centre.
  void setBox(const KbVec3<double>& lo, const KbVec3<double>& hi) {
    for (int a = 0; a < 3; ++a) {
      const double centre = (lo[a] + hi[a]) * 0.5;
      const double half = (hi[a] - lo[a]) * 0.505;
      this->m_box.v[a] = centre - half;
      this->m_box.v[a + 3] = centre + half;
    }
  }

  // Bits 0 to 9 of v moved to bits 0, 3, 6, ..., 27.
  static std::size_t spreadBits(std::size_t v) {
    v &= 0x3ff;
    v = (v | (v << 16)) & 0x30000ff;
    v = (v | (v << 8)) & 0x300f00f;
    v = (v | (v << 4)) & 0x30c30c3;
    v = (v | (v << 2)) & 0x9249249;
    return v;
  }

  // Bit b of axis a at bit 3 b + a, for the 10 bits of each quantised coordinate.
  static std::size_t mortonCode(const std::int16_t q[3]) {
    return spreadBits(static_cast<std::size_t>(q[0])) |
           (spreadBits(static_cast<std::size_t>(q[1])) << 1) |
           (spreadBits(static_cast<std::size_t>(q[2])) << 2);
  }
};
