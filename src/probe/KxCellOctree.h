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
#include <type_traits>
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
// access), then builds the tree: the first levels at once, one pass counting the cells over each
// of their tiles and one writing every cell into the tiles it overlaps, then the deeper levels
// one at a time: per level one pass finds the children each entry overlaps and counts them, a
// serial pass over the chunks gives every child its place, and a second pass fills flat arrays.
// The passes run on the module's arena unless loops are serial; every entry goes to the same
// place either way.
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

  // The leaf's candidates and the child masks of its entries (masks[e] for entry e) with the
  // point's child (bit): a candidate whose mask lacks bit has a box that misses the point. Above
  // the current depth the masks come from the quantised boxes, on it from the compact boxes
  // (computeDeepestMasks). masks is null for a leaf without them.
  struct Candidates {
    Range cells;
    const unsigned char* masks;
    unsigned bit;

    // These candidates for a look-up with a filter (filtered) or without: with one, every
    // candidate goes to the filter first, so the masks are dropped.
    Candidates forFilter(bool filtered) const {
      return filtered ? Candidates{cells, nullptr, 0} : *this;
    }
    // Whether the candidate at it (in cells) may hold the point: false only when its mask lacks
    // bit.
    bool mayHold(const std::uint32_t* it) const {
      return masks == nullptr || (masks[it - cells.first] & bit) != 0;
    }
  };

  // The cells listed in the leaf that holds point; empty outside the box or for a NaN
  // coordinate. Valid until the next rebuild; reads only.
  Range getCandidateCells(const KbVec3<double>& point) const { return getCandidates(point).cells; }

  // getCandidateCells with the child masks. At most one of the point's tiles has a list: the one
  // on the level whose leaves cover most of the box is read first, then the others from the
  // current depth up to the shallowest level with leaves.
  Candidates getCandidates(const KbVec3<double>& point) const {
    const Candidates none{Range(nullptr, nullptr), nullptr, 0};
    if (this->m_currentDepth == SIZE_MAX || !this->m_box.contains(point)) return none;
    const std::uint32_t* starts = this->m_tileStarts.get();
    if (starts == nullptr) return none;  // a build that failed part-way
    const std::size_t depth = this->m_currentDepth;
    std::size_t code = 0;
    std::int16_t q[3] = {0, 0, 0};
    if (depth > 0) {
      this->m_pointQuantiser.quantise(point, q);
      code = mortonCode(q);
    }
    const auto listOn = [&](std::size_t level) {
      const std::uint32_t* start =
          starts + this->m_levelStarts[level] + (code >> (3 * (depth - level)));
      if (start[0] == start[1]) return none;
      const std::uint32_t* cells = this->m_levelCells[level];
      Candidates list{Range(cells + start[0], cells + start[1]), nullptr, 0};
      if (level < depth && this->m_levelMasks[level] != nullptr) {
        list.masks = this->m_levelMasks[level] + start[0];
        list.bit = 1u << (static_cast<unsigned>(code >> (3 * (depth - level - 1))) & 7u);
      } else if (level == depth && m_deepestMasks) {
        list.masks = m_deepestMasks.get() + (start[0] - m_deepestFirst);
        list.bit = 1u << childOf(point, q);
      }
      return list;
    };
    const std::size_t main = this->m_mainLevel;
    Candidates list = listOn(main);
    for (std::size_t level = depth + 1;
         list.cells.first == nullptr && level-- > this->m_firstLeafLevel;) {
      if (level != main) list = listOn(level);
    }
    return list;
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
  // than follow one another as the candidates are tested in order; only those of the candidates
  // that may hold the point.
  void prefetchCompactBoxes(const Candidates& candidates) const {
    const KxCompactBox* boxes = this->m_compactBoxes.get();
    const std::size_t count = this->m_numCompactBoxes;
    for (const std::uint32_t* it = candidates.cells.first; it != candidates.cells.second; ++it) {
      if (candidates.mayHold(it) && *it < count) __builtin_prefetch(boxes + *it);
    }
  }

  // Whether the compact box of the cell at linear index index settles that its box misses point.
  bool compactBoxMisses(std::size_t index, const KbVec3<double>& point) const {
    return index < this->m_numCompactBoxes &&
           this->m_compactBoxes[index].classify(point) == KxCompactBox::OUTSIDE;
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
    this->m_numTiles = 0;
    this->m_tileStarts.reset();
    this->m_levelCells.fill(nullptr);
    this->m_levelMasks.fill(nullptr);
    this->m_maskBlocks.clear();
    m_deepestMasks.reset();
    this->m_cellBlocks.clear();
    this->m_currentDepth = SIZE_MAX;
  }

 protected:
  KxCellOctree(const KiTopology* topology, const KiGeometry* geometry) : Base(topology, geometry) {}

  // Builds the tree of the live cells of [0, n). ids walks the cells in index order, as
  // forEachIndex walks them: ids.start(index) is the position of the cell at a linear index,
  // ids.next(at) moves at to the next index's and ids.id(at) is the cell's id; live(index, at)
  // tells whether the cell is live. A box that throws fails the build with the exception of the
  // lowest index, as a serial loop would; more than 2^32 - 1 cells throw std::length_error first.
  // Calculators lists the final calculator classes the mesh's may be: the box pass calls theirs
  // directly.
  template <typename... Calculators, typename Live, typename Ids>
  void buildTree(std::size_t n, const Live& live, const Ids& ids) {
    if (n > UINT32_MAX) {
      throw std::length_error("cell octree: " + std::to_string(n) + " cells, more than 2^32 - 1");
    }
    KxLargeArray<KxTileBox> boxes = kxMakeMappedArray<KxTileBox>(n);
    const std::size_t numCompact = computeBoxes<Calculators...>(n, live, ids, boxes.get());
    buildLevels(n, std::move(boxes));
    this->m_numCompactBoxes = numCompact;
    computeDeepestMasks();
  }

 private:
  using Index = std::uint32_t;

  // A leaf found by the build: its tile and [begin, end) in its level's block (checkBlockSize
  // refuses a block these do not reach).
  struct Leaf {
    Index tile, begin, end;
    Leaf(std::size_t t, std::size_t b, std::size_t e)
        : tile(static_cast<Index>(t)), begin(static_cast<Index>(b)), end(static_cast<Index>(e)) {}
  };

  // In a mapping of their own once large (kxMakeMappedArray), as the levels' arrays.
  using Leaves = std::vector<Leaf, KxMappedAllocator<Leaf>>;

  // A tile of the level being split: its number, its box and its entries [begin, end).
  struct Open {
    std::size_t tile;
    KxTileBox box;
    std::size_t begin, end;
  };

  // The tree's levels, from the quantised boxes of the box pass (a dead cell's is the empty tile
  // box): the first levels straight from the cells, the deeper ones one at a time. Each array is
  // released as soon as no later pass reads it.
  void buildLevels(std::size_t n, KxLargeArray<KxTileBox> boxes) {
    Leaves leaves;
    std::vector<Open> open;
    KxLargeArray<Index> entries;
    int depth = sortFirstLevels(n, boxes.get(), leaves, open, entries);
    if (!open.empty()) computeLeafMasks(leaves, 0, boxes.get());
    if (open.empty()) {
      boxes.reset();
    } else {
      depth = splitLevels(depth, std::move(boxes), leaves, open, entries);
    }

    this->m_currentDepth = static_cast<std::size_t>(depth);
    this->m_pointQuantiser.setUp(depth);
    fillTileTable(depth, leaves);
  }

  // The tile table from the leaves, in tile order: a level's leaves lie one after the other in
  // its block.
  void fillTileTable(int depth, const Leaves& leaves) {
    const std::size_t numTiles = Base::getNumTilesUpToLevel(depth);
    KxLargeArray<std::uint32_t> starts =
        kxMakeMappedArray<std::uint32_t>(numTiles + static_cast<std::size_t>(depth) + 1);
    std::uint32_t* out = starts.get();
    // Per level, the part of the box its leaves cover, in tiles of the current depth.
    std::size_t cover[Base::s_maxSupportedDepth + 1] = {};
    auto leaf = leaves.begin();
    for (int level = 0; level <= depth; ++level) {
      const std::size_t first = level == 0 ? 0 : Base::getNumTilesUpToLevel(level - 1);
      const std::size_t end = Base::getNumTilesUpToLevel(level);
      std::uint32_t start = leaf != leaves.end() && leaf->tile < end ? leaf->begin : 0;
      for (std::size_t tile = first; tile < end; ++tile) {
        *out++ = start;
        if (leaf != leaves.end() && leaf->tile == tile) {
          start = (leaf++)->end;
          cover[level] += std::size_t(1) << (3 * (depth - level));
        }
      }
      *out++ = start;
    }
    for (int level = 0; level <= depth; ++level) {
      this->m_levelStarts[level] = (level == 0 ? 0 : Base::getNumTilesUpToLevel(level - 1)) +
                                   static_cast<std::size_t>(level);
    }
    this->m_firstLeafLevel = static_cast<std::size_t>(
        leaves.empty() ? depth : Base::getLevelOfTile(leaves.front().tile));
    this->m_mainLevel = static_cast<std::size_t>(depth);
    for (int level = 0; level <= depth; ++level) {
      if (cover[level] > cover[this->m_mainLevel]) {
        this->m_mainLevel = static_cast<std::size_t>(level);
      }
    }
    this->m_tileStarts = std::move(starts);
    this->m_numTiles = numTiles;
  }

  // The child masks of the leaves [first, end) of leaves, all in the last block and above the
  // final depth, from the quantised boxes.
  void computeLeafMasks(const Leaves& leaves, std::size_t first, const KxTileBox* boxes) {
    const std::uint32_t* cells = this->m_cellBlocks.back().get();
    const std::size_t numEntries = this->m_cellBlocks.back().get_deleter().count;
    KxLargeArray<unsigned char> masks = kxMakeMappedArray<unsigned char>(numEntries);
    unsigned char* out = masks.get();
    constexpr std::size_t leavesPerChunk = 64;
    forEachChunk((leaves.size() - first + leavesPerChunk - 1) / leavesPerChunk, [&](std::size_t c) {
      const std::size_t end = std::min(leaves.size(), first + (c + 1) * leavesPerChunk);
      for (std::size_t l = first + c * leavesPerChunk; l < end; ++l) {
        const Leaf& leaf = leaves[l];
        const int level = Base::getLevelOfTile(leaf.tile);
        const KxTileBox box = getTileBox(leaf.tile, level);
        const int edge = 1 << (this->m_maxDepth - level - 1);
        const std::int16_t mid[3] = {static_cast<std::int16_t>(box.v[0] + edge),
                                     static_cast<std::int16_t>(box.v[1] + edge),
                                     static_cast<std::int16_t>(box.v[2] + edge)};
        for (std::size_t e = leaf.begin; e < leaf.end; ++e) {
          out[e] = static_cast<unsigned char>(childMask(mid, boxes[cells[e]]));
        }
      }
    });
    for (std::size_t l = first; l < leaves.size(); ++l) {
      this->m_levelMasks[Base::getLevelOfTile(leaves[l].tile)] = out;
    }
    this->m_maskBlocks.push_back(std::move(masks));
  }

  // The masks of the entries of the leaves on the current depth, from the finished tree and the
  // compact boxes: bit c when the box meets child c of the leaf's tile on the next depth, as
  // childOf places points. The quantiser is monotonic and the compact box encloses the cell's box,
  // so a point the box holds lies between the children of its corners on each axis (both clamped
  // to the tile, as the point's is). A cell without compact box gets every bit.
  void computeDeepestMasks() {
    const std::size_t depth = this->m_currentDepth;
    const std::uint32_t* starts = this->m_tileStarts.get();
    if (depth == SIZE_MAX || starts == nullptr) return;
    m_childQuantiser.setUp(static_cast<int>(depth) + 1);
    const std::uint32_t* level = starts + this->m_levelStarts[depth];
    const std::size_t numTiles = Base::getNumTilesOnLevel(static_cast<int>(depth));
    const std::uint32_t first = level[0];
    const std::size_t numBoxes = this->m_numCompactBoxes;
    if (level[numTiles] == first || numBoxes == 0) return;
    KxLargeArray<unsigned char> masks = kxMakeMappedArray<unsigned char>(level[numTiles] - first);
    unsigned char* out = masks.get();
    const std::uint32_t* cells = this->m_levelCells[depth];
    const KxCompactBox* boxes = this->m_compactBoxes.get();
    constexpr std::size_t tilesPerChunk = 4096;
    forEachChunk((numTiles + tilesPerChunk - 1) / tilesPerChunk, [&](std::size_t c) {
      const std::size_t end = std::min(numTiles, (c + 1) * tilesPerChunk);
      for (std::size_t m = c * tilesPerChunk; m < end; ++m) {
        if (level[m] == level[m + 1]) continue;
        // The tile's coordinates on the next depth.
        int origin[3] = {0, 0, 0};
        for (int a = 0; a < 3; ++a) {
          for (std::size_t b = 0; b < depth; ++b) {
            origin[a] |= static_cast<int>((m >> (3 * b + static_cast<std::size_t>(a))) & 1u) << b;
          }
          origin[a] *= 2;
        }
        for (std::uint32_t e = level[m]; e < level[m + 1]; ++e) {
          const std::size_t index = cells[e];
          unsigned mask = 0xff;
          if (index < numBoxes) {
            const float* v = boxes[index].v;
            for (int a = 0; a < 3; ++a) {
              const int low = m_childQuantiser.quantise(static_cast<double>(v[a]), a) - origin[a];
              const int high =
                  m_childQuantiser.quantise(static_cast<double>(v[a + 3]), a) - origin[a];
              mask &= (low <= 0 ? s_lowerHalf[a] : 0u) | (high >= 1 ? ~s_lowerHalf[a] & 0xffu : 0u);
            }
          }
          out[e - first] = static_cast<unsigned char>(mask);
        }
      }
    });
    m_deepestFirst = first;
    m_deepestMasks = std::move(masks);
  }

  // The child of the point's tile q (on the current depth) that holds point on the next depth:
  // per axis, the point's cell there less the tile's first, clamped to 0 or 1.
  unsigned childOf(const KbVec3<double>& point, const std::int16_t q[3]) const {
    unsigned child = 0;
    for (int a = 0; a < 3; ++a) {
      const int offset = m_childQuantiser.quantise(point[a], a) - 2 * q[a];
      child |= static_cast<unsigned>(offset > 0) << a;
    }
    return child;
  }

  // Refuses a block of more leaf entries than the tile table's 32-bit starts reach.
  static void checkBlockSize(std::size_t numEntries) {
    if (numEntries > UINT32_MAX) {
      throw std::length_error("cell octree: " + std::to_string(numEntries) +
                              " leaf entries in one block, more than 2^32 - 1");
    }
  }

  // Levels 1 to L (s_firstLevels, at most the maximum depth) straight from the cells. A tile's
  // entries are the live cells whose quantised box overlaps it, so one pass counts, per chunk of
  // cells, the live cells and the cells overlapping each tile of those levels; the shape down to
  // level L follows from the totals, and a second pass writes every live cell into each listed
  // tile it overlaps: a leaf of these levels or an open tile of level L. Chunks depend on n
  // alone and a tile's entries follow the chunks in order, so every entry lands where the serial
  // build puts it. A root that stays a leaf lists every live cell. Returns the depth reached;
  // open receives the tiles of level L that split further, their entries in entries.
  int sortFirstLevels(std::size_t n, const KxTileBox* boxes, Leaves& leaves,
                      std::vector<Open>& open, KxLargeArray<Index>& entries) {
    const int maxDepth = this->m_maxDepth;
    const std::size_t maxCells = static_cast<std::size_t>(this->m_maxCellPerTile);
    const int last = std::min(maxDepth, s_firstLevels);
    // Tiles of levels 1 to last; t is the tree's tile number less one.
    const std::size_t numTiles = Base::getNumTilesUpToLevel(last) - 1;
    const std::size_t chunkCells =
        std::max(s_firstChunk, (n + s_maxFirstChunks - 1) / s_maxFirstChunks);
    const std::size_t numChunks = (n + chunkCells - 1) / chunkCells;
    // Per chunk and tile: the chunk's cells overlapping the tile, then, from the totals on, those
    // of the chunks before it and finally where the chunk's next entry goes.
    KxLargeArray<std::uint32_t> counts = kxMakeMappedArray<std::uint32_t>(numChunks * numTiles);
    std::vector<std::size_t> liveBefore(numChunks + 1, 0);
    forEachChunk(numChunks, [&](std::size_t c) {
      std::uint32_t* count = counts.get() + c * numTiles;
      std::fill_n(count, numTiles, 0u);
      std::size_t numLive = 0;
      const std::size_t end = std::min(n, (c + 1) * chunkCells);
      for (std::size_t index = c * chunkCells; index < end; ++index) {
        if (isDead(boxes[index])) continue;
        ++numLive;
        forEachTile(boxes[index], 1, last, [count](std::size_t t) { ++count[t]; });
      }
      liveBefore[c + 1] = numLive;
    });
    for (std::size_t c = 0; c < numChunks; ++c) liveBefore[c + 1] += liveBefore[c];
    const std::size_t numLive = liveBefore[numChunks];

    if (numLive <= maxCells || maxDepth == 0) {
      if (numLive == 0) return 0;
      KxLargeArray<Index> cells = kxMakeMappedArray<Index>(numLive);
      forEachChunk(numChunks, [&](std::size_t c) {
        Index* out = cells.get() + liveBefore[c];
        const std::size_t end = std::min(n, (c + 1) * chunkCells);
        for (std::size_t index = c * chunkCells; index < end; ++index) {
          if (!isDead(boxes[index])) *out++ = static_cast<Index>(index);
        }
      });
      leaves.push_back(Leaf{0, 0, numLive});
      this->m_levelCells[0] = cells.get();
      this->m_cellBlocks.push_back(std::move(cells));
      return 0;
    }

    // Every tile's total; every chunk's count becomes the count of the chunks before it (a
    // tile's total is at most the live cells, below 2^32).
    std::vector<std::size_t> totals(numTiles);
    constexpr std::size_t tileBlock = 256;
    forEachChunk((numTiles + tileBlock - 1) / tileBlock, [&](std::size_t b) {
      const std::size_t first = b * tileBlock, end = std::min(numTiles, first + tileBlock);
      std::uint32_t sums[tileBlock] = {};
      for (std::size_t c = 0; c < numChunks; ++c) {
        std::uint32_t* count = counts.get() + c * numTiles;
        for (std::size_t t = first; t < end; ++t) {
          const std::uint32_t own = count[t];
          count[t] = sums[t - first];
          sums[t - first] += own;
        }
      }
      for (std::size_t t = first; t < end; ++t) totals[t] = sums[t - first];
    });

    // The shape: a tile under a split parent (every tile of level 1) splits when it holds more
    // than M cells above the maximum depth, else it is a leaf when it holds any. Listed tiles
    // (leaves, and the split tiles of level last) get their place: leaves in one block in tile
    // order, open tiles in the next level's entries.
    constexpr std::size_t unlisted = SIZE_MAX;
    std::vector<std::size_t> start(numTiles, unlisted);
    std::vector<unsigned char> splits(numTiles, 0);
    std::size_t numNext = 0, numLeafEntries = 0;
    int depth = 1, firstListed = last;
    for (int level = 1; level <= last; ++level) {
      const bool canSplit = level < maxDepth;
      const std::size_t end = s_levelStart[level + 1];
      for (std::size_t t = s_levelStart[level]; t < end; ++t) {
        if (level > 1 && splits[t / 8 - 1] == 0) continue;  // the parent is tile t / 8
        depth = level;
        const std::size_t total = totals[t];
        if (canSplit && total > maxCells) {
          splits[t] = 1;
          if (level == last) {
            start[t] = numNext;
            open.push_back(Open{t + 1, getTileBox(t + 1, level), numNext, numNext + total});
            numNext += total;
          }
        } else if (total > 0) {
          start[t] = numLeafEntries;
          leaves.push_back(Leaf{t + 1, numLeafEntries, numLeafEntries + total});
          numLeafEntries += total;
          firstListed = std::min(firstListed, level);
        }
      }
    }

    checkBlockSize(numLeafEntries);
    KxLargeArray<Index> next = kxMakeMappedArray<Index>(numNext);
    KxLargeArray<Index> cells = kxMakeMappedArray<Index>(numLeafEntries);
    // Where each listed tile's entries start; null for the others.
    std::vector<Index*> listed(numTiles, nullptr);
    for (std::size_t t = s_levelStart[firstListed]; t < numTiles; ++t) {
      if (start[t] != unlisted) listed[t] = (splits[t] != 0 ? next.get() : cells.get()) + start[t];
    }
    if (numNext + numLeafEntries > 0) {
      forEachChunk(numChunks, [&](std::size_t c) {
        std::uint32_t* cursor = counts.get() + c * numTiles;
        const std::size_t end = std::min(n, (c + 1) * chunkCells);
        for (std::size_t index = c * chunkCells; index < end; ++index) {
          if (isDead(boxes[index])) continue;
          forEachTile(boxes[index], firstListed, last, [&](std::size_t t) {
            if (Index* out = listed[t]) out[cursor[t]++] = static_cast<Index>(index);
          });
        }
      });
    }
    std::fill(this->m_levelCells.begin() + 1, this->m_levelCells.begin() + last + 1, cells.get());
    this->m_cellBlocks.push_back(std::move(cells));
    entries = std::move(next);
    return depth;
  }

  // The levels below depth, one at a time, from its open tiles and their entries: per level one
  // pass finds the children each entry overlaps and counts them, a serial pass gives every child
  // and chunk its place, a second pass writes the entries. One mask array serves every level.
  // Returns the depth reached.
  int splitLevels(int depth, KxLargeArray<KxTileBox> boxes, Leaves& leaves, std::vector<Open>& open,
                  KxLargeArray<Index>& entries) {
    std::vector<Chunk, KxMappedAllocator<Chunk>> chunks;
    std::vector<Open> nextOpen;
    std::vector<unsigned char> splitMasks;
    KxLargeArray<unsigned char> masks;
    while (!open.empty()) {
      const int level = depth + 1;
      const bool canSplit = level < this->m_maxDepth;
      const int edge = 1 << (this->m_maxDepth - level);
      const Index* in = entries.get();
      // Chunks of at most s_chunk entries, none across two tiles.
      chunks.clear();
      std::size_t numChunks = 0;
      for (const Open& tile : open) numChunks += (tile.end - tile.begin + s_chunk - 1) / s_chunk;
      chunks.reserve(numChunks);
      leaves.reserve(leaves.size() + 8 * open.size());
      const std::size_t firstLeaf = leaves.size();
      for (std::size_t o = 0; o < open.size(); ++o) {
        for (std::size_t b = open[o].begin; b < open[o].end; b += s_chunk) {
          chunks.push_back(Chunk{o, b, std::min(open[o].end, b + s_chunk), {}});
        }
      }
      reserve(masks, open.back().end);
      forEachChunk(chunks.size(), [&](std::size_t c) {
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
          const unsigned mask = childMask(mid, inBoxes[in[e]]);
          counts[0] += s_countSteps[mask & 15u];
          counts[1] += s_countSteps[mask >> 4];
          out[e] = static_cast<unsigned char>(mask);
        }
        for (int child = 0; child < 8; ++child) {
          chunk.place[child] =
              static_cast<std::size_t>((counts[child >> 2] >> (16 * (child & 3))) & 0xffffu);
        }
      });

      // Every child's place: split children in the next level's entries, leaves in this level's
      // block; then every chunk's place per child, after the chunks before it in the same tile.
      nextOpen.clear();
      splitMasks.assign(open.size(), 0);
      std::size_t numNext = 0, numLeafEntries = 0;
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
              leaves.push_back(Leaf{tile, numLeafEntries, numLeafEntries + totals[child]});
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

      checkBlockSize(numLeafEntries);
      if (numNext == 0) boxes.reset();  // the last level: the fill reads the masks only
      KxLargeArray<Index> next = kxMakeMappedArray<Index>(numNext);
      KxLargeArray<Index> cells = kxMakeMappedArray<Index>(numLeafEntries);
      forEachChunk(chunks.size(), [&](std::size_t c) {
        const Chunk& chunk = chunks[c];
        const unsigned split = splitMasks[chunk.open];
        // Where the chunk's next entry of each child goes.
        Index* out[8];
        for (unsigned child = 0; child < 8; ++child) {
          out[child] = ((split >> child) & 1u ? next.get() : cells.get()) + chunk.place[child];
        }
        const unsigned char* inMasks = masks.get();
        for (std::size_t e = chunk.begin; e < chunk.end; ++e) {
          const Index index = in[e];
          // The children the entry overlaps, lowest first.
          for (unsigned mask = inMasks[e]; mask != 0; mask &= mask - 1) {
            *out[__builtin_ctz(mask)]++ = index;
          }
        }
      });
      this->m_levelCells[level] = cells.get();
      this->m_cellBlocks.push_back(std::move(cells));
      entries = std::move(next);
      // Deeper levels follow: this level's leaves get their masks while the boxes are kept.
      if (numNext > 0) computeLeafMasks(leaves, firstLeaf, boxes.get());
      open.swap(nextOpen);
      depth = level;
    }
    return depth;
  }

  // Whether q is a dead cell's: the empty tile box, whose minimum no quantised coordinate reaches.
  static bool isDead(const KxTileBox& q) { return q.v[0] == KxTileBox::empty().v[0]; }

  // Calls f(t) for every tile of levels from to to (at most s_firstLevels) that q overlaps, t
  // the tile's number less one, deepest level first: per axis the tiles [min >> s, max >> s] of
  // edge 2^s (none when they cross), as KxTileBox::overlaps answers.
  template <typename F>
  void forEachTile(const KxTileBox& q, int from, int to, const F& f) const {
    const int shift = this->m_maxDepth - to;
    int x0 = q.v[0] >> shift, y0 = q.v[1] >> shift, z0 = q.v[2] >> shift;
    int x1 = q.v[3] >> shift, y1 = q.v[4] >> shift, z1 = q.v[5] >> shift;
    for (int level = to; level >= from; --level) {
      if (x0 == x1 && y0 == y1 && z0 == z1) {
        // One tile here, and its ancestors above.
        std::size_t m = s_spread[x0] | s_spread[y0] << 1 | s_spread[z0] << 2;
        for (; level >= from; --level, m >>= 3) f(s_levelStart[level] + m);
        return;
      }
      const std::size_t base = s_levelStart[level];
      for (int z = z0; z <= z1; ++z) {
        for (int y = y0; y <= y1; ++y) {
          const std::size_t yz = base + (s_spread[y] << 1 | s_spread[z] << 2);
          for (int x = x0; x <= x1; ++x) f(yz + s_spread[x]);
        }
      }
      x0 >>= 1, y0 >>= 1, z0 >>= 1, x1 >>= 1, y1 >>= 1, z1 >>= 1;
    }
  }

  // Per entry of the leaves on the current depth, from the one at m_deepestFirst in their block,
  // the mask computeDeepestMasks gives; null when the build made none. m_childQuantiser places
  // points on the next depth.
  KxLargeArray<unsigned char> m_deepestMasks;
  std::uint32_t m_deepestFirst = 0;
  KxCellOctreeQuantiser m_childQuantiser{this->m_box};
  // Per axis, the children in the lower half of their parent.
  static constexpr unsigned s_lowerHalf[3] = {0x55, 0x33, 0x0f};

  // Levels sorted straight from the cells, and the chunks of cells of their passes: at least
  // s_firstChunk cells, at most s_maxFirstChunks chunks.
  static constexpr int s_firstLevels = 4;
  static constexpr std::size_t s_firstChunk = 8192;
  static constexpr std::size_t s_maxFirstChunks = 64;
  // Tile number less one of the first tile of level 1 to s_firstLevels + 1.
  static constexpr std::size_t s_levelStart[s_firstLevels + 2] = {0, 0, 8, 72, 584, 4680};
  // Bits 0 to 3 of the index at bits 0, 3, 6 and 9.
  static constexpr std::size_t s_spread[16] = {0,   1,   8,   9,   64,  65,  72,  73,
                                               512, 513, 520, 521, 576, 577, 584, 585};

  // Makes array hold at least count elements, keeping it when it does.
  template <typename U>
  static void reserve(KxLargeArray<U>& array, std::size_t count) {
    if (array && array.get_deleter().count >= count) return;
    array.reset();
    array = kxMakeMappedArray<U>(count);
  }

  // Entries per chunk of the build's parallel passes.
  static constexpr std::size_t s_chunk = 2048;
  static_assert(s_chunk <= 0xffff, "a chunk's counts fit 16 bits");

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

  // The box pass: per cell of [0, n), its quantised box (a dead cell's is the empty tile box)
  // and its compact box (a dead cell's is the empty box's). Returns how many compact boxes serve
  // queries once the build completes.
  template <typename... Calculators, typename Live, typename Ids>
  std::size_t computeBoxes(std::size_t n, const Live& live, const Ids& ids, KxTileBox* quantised) {
    using Storage = typename KxCellBbox<T>::StorageManager;
    const auto* storage = dynamic_cast<const Storage*>(this->m_cellBbox->getManager());
    this->m_compactBoxes = kxMakeMappedArray<KxCompactBox>(n);
    KxCompactBox* compact = this->m_compactBoxes.get();
    const KxCompactBox dead = KxCompactBox::enclosing(KxBox3d::empty());
    if (storage != nullptr) {
      const std::size_t stored = storage->getBoxes().size();
      KxParallel::forEachIndex(n, ids, [&](std::size_t index, const auto& at) {
        KxBox3d box = KxBox3d::empty();
        const bool isLive = live(index, at);
        if (isLive && index < stored) box = storage->getBoxes()[index];
        compact[index] = KxCompactBox::enclosing(box);
        if (isLive) {
          if (index >= stored) storage->copyBbox(box, ids.id(at));
          quantised[index] = this->m_boxQuantiser.quantise(box);
        } else {
          quantised[index] = KxTileBox::empty();
        }
      });
      return std::min(n, stored);
    }
    // Every box written once, as the pass first touches the arrays' pages.
    const auto pass = [&](const auto* calculator) {
      KxParallel::forEachIndex(n, ids, [&](std::size_t index, const auto& at) {
        if (!live(index, at)) {
          compact[index] = dead;
          quantised[index] = KxTileBox::empty();
          return;
        }
        KxBox3d box = KxBox3d::empty();
        calculator->computeBbox(ids.id(at), box);
        compact[index] = KxCompactBox::enclosing(box);
        quantised[index] = this->m_boxQuantiser.quantise(box);
      });
    };
    KxCellBbox<T>::template passWith<Calculators...>(this->m_cellBbox->getCalculator(), pass);
    return n;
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
