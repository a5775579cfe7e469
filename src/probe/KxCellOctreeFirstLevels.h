// The cell octree's first levels: levels 1 to s_firstLevels sorted straight from the cells (the
// totals of the box pass's counts, the shape, the fill), the tile table and the leaves' masks.
// Part of KxCellOctree.h.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "probe/KxCellOctree.h"

// The shape of the first levels: per tile of levels 1 to last (t, the tile number less one) where
// its list starts (s_unlisted for a tile without one): a leaf's in the leaves' block, an open
// tile's in the next level's entries; whether it splits; the sizes of both, the depth reached and
// the shallowest level with leaves.
template <typename T>
struct KxCellOctree<T>::FirstShape {
  static constexpr std::size_t s_unlisted = SIZE_MAX;
  std::vector<std::size_t> start;
  std::vector<unsigned char> splits;
  std::size_t numNext = 0, numLeafEntries = 0;
  int depth = 1, firstListed = 0;
};

// Levels 1 to L (s_firstLevels, at most the maximum depth) straight from the cells. A tile's
// entries are the live cells whose quantised box overlaps it, so the box pass counts, per chunk of
// cells, the live cells and the cells overlapping each tile of those levels; the shape down to
// level L follows from the totals, and a second pass writes every live cell into each listed tile
// it overlaps: a leaf of these levels or an open tile of level L. Chunks depend on n alone and a
// tile's entries follow the chunks in order, so every entry lands where the serial build puts it.
// A root that stays a leaf lists every live cell. Returns the depth reached; open receives the
// tiles of level L that split further, their entries in entries.
template <typename T>
inline int KxCellOctree<T>::sortFirstLevels(std::size_t n, const QuantisedBoxes& boxes,
                                            FirstCounts& firstCounts, Leaves& leaves,
                                            std::vector<Open>& open,
                                            KxLargeArray<OpenEntry>& entries) {
  std::vector<std::size_t>& liveBefore = firstCounts.liveBefore;
  for (std::size_t c = 0; c < firstCounts.numChunks; ++c) liveBefore[c + 1] += liveBefore[c];
  const std::size_t numLive = liveBefore[firstCounts.numChunks];
  if (numLive <= static_cast<std::size_t>(this->m_maxCellPerTile) || this->m_maxDepth == 0) {
    return listEveryLiveCell(n, boxes, firstCounts, leaves);
  }
  const std::vector<std::size_t> totals = sumFirstCounts(firstCounts);
  const FirstShape shape = shapeFirstLevels(firstCounts, totals, leaves, open);
  fillFirstLevels(n, boxes, firstCounts, shape, open, entries);
  return shape.depth;
}

// The root as the only leaf, listing every live cell; depth 0.
template <typename T>
inline int KxCellOctree<T>::listEveryLiveCell(std::size_t n, const QuantisedBoxes& boxes,
                                              const FirstCounts& firstCounts, Leaves& leaves) {
  const std::size_t numLive = firstCounts.liveBefore[firstCounts.numChunks];
  if (numLive == 0) return 0;
  KxLargeArray<Index> cells = kxMakeMappedArray<Index>(numLive);
  const std::size_t chunkCells = firstCounts.chunkCells;
  forEachChunk(firstCounts.numChunks, [&](std::size_t c) {
    Index* out = cells.get() + firstCounts.liveBefore[c];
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

// Every tile's total; every chunk's count becomes the count of the chunks before it (a tile's
// total is at most the live cells, below 2^32).
template <typename T>
inline std::vector<std::size_t> KxCellOctree<T>::sumFirstCounts(FirstCounts& firstCounts) const {
  const std::size_t numTiles = firstCounts.numTiles;
  const std::size_t numChunks = firstCounts.numChunks;
  KxLargeArray<std::uint32_t>& counts = firstCounts.counts;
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
  return totals;
}

// The shape: a tile under a split parent (every tile of level 1) splits when it holds more than M
// cells above the maximum depth, else it is a leaf when it holds any. Listed tiles (leaves, and the
// split tiles of level last) get their place: leaves in one block in tile order, open tiles in the
// next level's entries.
template <typename T>
inline auto KxCellOctree<T>::shapeFirstLevels(const FirstCounts& firstCounts,
                                              const std::vector<std::size_t>& totals,
                                              Leaves& leaves, std::vector<Open>& open) const
    -> FirstShape {
  const int maxDepth = this->m_maxDepth;
  const std::size_t maxCells = static_cast<std::size_t>(this->m_maxCellPerTile);
  const int last = firstCounts.last;
  FirstShape shape;
  shape.start.assign(firstCounts.numTiles, FirstShape::s_unlisted);
  shape.splits.assign(firstCounts.numTiles, 0);
  shape.firstListed = last;
  for (int level = 1; level <= last; ++level) {
    const bool canSplit = level < maxDepth;
    const std::size_t end = s_levelStart[level + 1];
    for (std::size_t t = s_levelStart[level]; t < end; ++t) {
      if (level > 1 && shape.splits[t / 8 - 1] == 0) continue;  // the parent is tile t / 8
      shape.depth = level;
      const std::size_t total = totals[t];
      if (canSplit && total > maxCells) {
        shape.splits[t] = 1;
        if (level == last) {
          shape.start[t] = shape.numNext;
          open.push_back(
              Open{t + 1, getTileBox(t + 1, level), shape.numNext, shape.numNext + total});
          shape.numNext += total;
        }
      } else if (total > 0) {
        shape.start[t] = shape.numLeafEntries;
        leaves.push_back(Leaf{t + 1, shape.numLeafEntries, shape.numLeafEntries + total});
        shape.numLeafEntries += total;
        shape.firstListed = std::min(shape.firstListed, level);
      }
    }
  }
  return shape;
}

// The fill of the first levels: every live cell written into the listed tiles it overlaps, chunk by
// chunk from the places the totals gave (fillChunk); the open tiles' entries go to entries, with
// their counts below each segment of cells (m_openSegments).
template <typename T>
inline void KxCellOctree<T>::fillFirstLevels(std::size_t n, const QuantisedBoxes& boxes,
                                             const FirstCounts& firstCounts,
                                             const FirstShape& shape, const std::vector<Open>& open,
                                             KxLargeArray<OpenEntry>& entries) {
  const int last = firstCounts.last, firstListed = shape.firstListed;
  const std::size_t numTiles = firstCounts.numTiles, chunkCells = firstCounts.chunkCells;
  const std::size_t numNext = shape.numNext, numLeafEntries = shape.numLeafEntries;
  checkBlockSize(numLeafEntries);
  KxLargeArray<OpenEntry> next = kxMakeMappedArray<OpenEntry>(numNext);
  KxLargeArray<Index> cells = kxMakeMappedArray<Index>(numLeafEntries);
  // Where each leaf's entries start, and each open tile's (by its number on level last); null for
  // the others.
  std::vector<Index*> listed(numTiles, nullptr);
  std::vector<OpenEntry*> openBase(open.empty() ? 0 : Base::getNumTilesOnLevel(last), nullptr);
  for (std::size_t t = s_levelStart[firstListed]; t < numTiles; ++t) {
    if (shape.start[t] == FirstShape::s_unlisted) continue;
    if (shape.splits[t] != 0) {
      openBase[t - s_levelStart[last]] = next.get() + shape.start[t];
    } else {
      listed[t] = cells.get() + shape.start[t];
    }
  }
  // Per open tile, its entries below each segment of cells (numSegments + 1 of them).
  const std::size_t numSegments = (n + s_segmentMask) >> s_segmentShift;
  m_numSegments = numSegments;
  if (!open.empty()) {
    m_openSegments.assign(openBase.size() * (numSegments + 1), 0u);
    for (const Open& tile : open) {
      const std::size_t m = tile.tile - s_firstLevelTile;
      m_openSegments[m * (numSegments + 1) + numSegments] =
          static_cast<std::uint32_t>(tile.end - tile.begin);
    }
  }
  if (numNext + numLeafEntries > 0) {
    const std::size_t firstTile = s_levelStart[firstListed];
    forEachChunk(firstCounts.numChunks, [&](std::size_t c) {
      // Where the chunk's next entry of each listed tile goes; null for the others.
      const std::uint32_t* cursor = firstCounts.counts.get() + c * numTiles;
      std::vector<Index*> at(numTiles - firstTile);
      for (std::size_t t = firstTile; t < numTiles; ++t) {
        at[t - firstTile] = listed[t] != nullptr ? listed[t] + cursor[t] : nullptr;
      }
      std::vector<OpenEntry*> openAt(openBase.size());
      for (std::size_t m = 0; m < openBase.size(); ++m) {
        openAt[m] = openBase[m] != nullptr ? openBase[m] + cursor[s_levelStart[last] + m] : nullptr;
      }
      // Before the first cell of segment g: every open tile's entries so far.
      const auto segmentStarts = [&](std::size_t g) {
        for (std::size_t m = 0; m < openBase.size(); ++m) {
          if (openBase[m] != nullptr) {
            m_openSegments[m * (numSegments + 1) + g] =
                static_cast<std::uint32_t>(openAt[m] - openBase[m]);
          }
        }
      };
      OpenFill<decltype(segmentStarts)> fill{openAt.empty() ? nullptr : openAt.data(),
                                             s_levelStart[last] - s_levelStart[firstListed],
                                             segmentStarts};
      const std::size_t end = std::min(n, (c + 1) * chunkCells);
      fillChunk(boxes, c * chunkCells, end, firstListed, last, at.data(), fill);
    });
  }
  std::fill(this->m_levelCells.begin() + 1, this->m_levelCells.begin() + last + 1, cells.get());
  this->m_cellBlocks.push_back(std::move(cells));
  entries = std::move(next);
}

// The fill of sortFirstLevels for the cells [begin, end): every live cell written into each
// tile of levels from to last it overlaps whose next[t - s_levelStart[from]] (t the tile number
// less one) is not null, which then moves on, or into each open tile (open).
template <typename T>
template <typename SegmentStarts>
inline void KxCellOctree<T>::fillChunk(const QuantisedBoxes& boxes, std::size_t begin,
                                       std::size_t end, int from, int last, Index** next,
                                       const OpenFill<SegmentStarts>& open) const {
  OpenEntry** openAt = open.at;
  const std::size_t openFirst = open.first;
  const auto put =
      [ next, openAt, openFirst ](std::size_t t, std::size_t index) __attribute__((always_inline)) {
    if (openAt != nullptr && t >= openFirst) {
      if (OpenEntry* entry = openAt[t - openFirst]) {
        *entry = static_cast<OpenEntry>(index & s_segmentMask);
        openAt[t - openFirst] = entry + 1;
        return;
      }
    }
    if (Index* out = next[t]) {
      *out = static_cast<Index>(index);
      next[t] = out + 1;
    }
  };
  // f(index) for every cell in order, segmentStarts called where a segment begins.
  const auto forEachCell = [&](const auto& f) __attribute__((always_inline)) {
    for (std::size_t index = begin; index < end;) {
      if (openAt != nullptr && (index & s_segmentMask) == 0 && index != 0) {
        open.segmentStarts(index >> s_segmentShift);
      }
      const std::size_t segmentEnd = std::min(end, (index | s_segmentMask) + 1);
      for (; index < segmentEnd; ++index) f(index);
    }
  };
  const int shift = this->m_maxDepth - last;
  // A cell's box on level last from its word (its tiles there as a quantised box), else its
  // quantised box.
  const auto boxOf = [&](std::size_t index, std::uint32_t word) {
    return (word & s_notTilesBit) == 0 ? lastTileBox(word, shift) : boxes[index];
  };
  if (from < last) {
    forEachCell([&](std::size_t index) {
      const KxTileBox q = boxOf(index, boxes.word(index));
      if (isDead(q)) return;
      forEachTile(q, from, last, [&](std::size_t t) { put(t - s_levelStart[from], index); });
    });
    return;
  }
  forEachCell([&](std::size_t index) __attribute__((always_inline)) {
    const std::uint32_t word = boxes.word(index);
    if ((word & s_notTilesBit) == 0) {
      const std::uint32_t tiles = word >> s_tilesShift;
      const int x0 = static_cast<int>(tiles & 15u), y0 = static_cast<int>((tiles >> 4) & 15u);
      const int z0 = static_cast<int>((tiles >> 8) & 15u);
      const unsigned span = tiles >> 12;
      if (span == 0) {
        put(s_spread[x0] | s_spread[y0] << 1 | s_spread[z0] << 2, index);
      } else {
        forEachLastTileOf(
            x0, y0, z0, x0 + static_cast<int>(span & 1u), y0 + static_cast<int>((span >> 1) & 1u),
            z0 + static_cast<int>(span >> 2),
            last, [&](std::size_t t, int) __attribute__((always_inline)) { put(t, index); });
      }
      return;
    }
    const KxTileBox q = boxes[index];
    std::size_t m;
    if (oneLastTile(q, shift, m)) {
      put(m, index);
    } else if (!isDead(q)) {
      forEachLastTile(q, shift, last, [&](std::size_t t, int) { put(t, index); });
    }
  });
}

// Whether q lies in one tile of level last (1 to s_firstLevels; shift is the maximum depth less
// last), the tile forEachLastTile then visits alone: m receives its number on that level.
template <typename T>
inline bool KxCellOctree<T>::oneLastTile(const KxTileBox& q, int shift, std::size_t& m) {
#if defined(__SSE2__)
  std::int32_t last;
  std::memcpy(&last, q.v + 4, sizeof last);
  const __m128i box = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q.v)),
                                         _mm_cvtsi32_si128(last));
  const __m128i tiles = _mm_sra_epi16(box, _mm_cvtsi32_si128(shift));
  // Lanes 0 to 2 against lanes 3 to 5.
  const __m128i same = _mm_cmpeq_epi16(tiles, _mm_srli_si128(tiles, 6));
  if ((_mm_movemask_epi8(same) & 0x3f) != 0x3f) return false;
  m = s_spread[_mm_extract_epi16(tiles, 0)] | s_spread[_mm_extract_epi16(tiles, 1)] << 1 |
      s_spread[_mm_extract_epi16(tiles, 2)] << 2;
  return true;
#else
  const int x0 = q.v[0] >> shift, y0 = q.v[1] >> shift, z0 = q.v[2] >> shift;
  if (x0 != q.v[3] >> shift || y0 != q.v[4] >> shift || z0 != q.v[5] >> shift) return false;
  m = s_spread[x0] | s_spread[y0] << 1 | s_spread[z0] << 2;
  return true;
#endif
}

// Calls f(m, c) for every tile of level last (1 to s_firstLevels) that forEachTile visits for q
// on that level, m the tile's number on it and c its class: the levels above last on which the
// tile stands for q, that is on which its ancestor's first tile on level last (on every axis
// the ancestor's first, or q's first on level last when that lies further) is the tile itself.
// The tile of q's lowest corner stands for q on every level (class last - 1), a tile past it on
// an axis for the levels whose tiles start at its coordinate there. Without a call, false for a
// q crossed on that level (a minimum above its maximum). shift is the maximum depth less last.
template <typename T>
template <typename F>
inline bool KxCellOctree<T>::forEachLastTile(const KxTileBox& q, int shift, int last, const F& f) {
  return forEachLastTileOf(q.v[0] >> shift, q.v[1] >> shift, q.v[2] >> shift, q.v[3] >> shift,
                           q.v[4] >> shift, q.v[5] >> shift, last, f);
}

// forEachLastTile for the tiles [x0, x1] x [y0, y1] x [z0, z1] of level last.
template <typename T>
template <typename F>
inline bool KxCellOctree<T>::forEachLastTileOf(int x0, int y0, int z0, int x1, int y1, int z1,
                                               int last, const F& f) {
  const int top = last - 1;
  const std::size_t corner = s_spread[x0] | s_spread[y0] << 1 | s_spread[z0] << 2;
  const int wide = (x1 - x0) | (y1 - y0) | (z1 - z0);
  if (wide == 0) {
    f(corner, top);
    return true;
  }
  if (wide < 0) return false;
  if (wide > 1) {
    forEachWideTile(x0, y0, z0, x1, y1, z1, top, f);
    return true;
  }
  // At most two tiles per axis: the corner, then each set of the axes spanning two moved to
  // their upper tile, its class the least of theirs.
  f(corner, top);
  const unsigned span = static_cast<unsigned>(x1 - x0) | static_cast<unsigned>(y1 - y0) << 1 |
                        static_cast<unsigned>(z1 - z0) << 2;
  const std::size_t flip[3] = {s_spread[x0] ^ s_spread[x1], (s_spread[y0] ^ s_spread[y1]) << 1,
                               (s_spread[z0] ^ s_spread[z1]) << 2};
  const int upper[3] = {upperClass(x1, top), upperClass(y1, top), upperClass(z1, top)};
  for (unsigned b = span; b != 0; b = (b - 1) & span) {
    std::size_t m = corner;
    int c = top;
    for (int a = 0; a < 3; ++a) {
      if ((b >> a) & 1u) {
        m ^= flip[a];
        c = std::min(c, upper[a]);
      }
    }
    f(m, c);
  }
  return true;
}

// forEachLastTile for a q spanning more than two tiles on an axis.
template <typename T>
template <typename F>
void KxCellOctree<T>::forEachWideTile(int x0, int y0, int z0, int x1, int y1, int z1, int top,
                                      const F& f) {
  for (int z = z0; z <= z1; ++z) {
    const int cz = z == z0 ? top : upperClass(z, top);
    for (int y = y0; y <= y1; ++y) {
      const int cy = std::min(cz, y == y0 ? top : upperClass(y, top));
      const std::size_t yz = s_spread[y] << 1 | s_spread[z] << 2;
      for (int x = x0; x <= x1; ++x) {
        f(yz | s_spread[x], std::min(cy, x == x0 ? top : upperClass(x, top)));
      }
    }
  }
}

// Calls f(t) for every tile of levels from to to (at most s_firstLevels) that q overlaps, t
// the tile's number less one, deepest level first: per axis the tiles [min >> s, max >> s] of
// edge 2^s (none when they cross), as KxTileBox::overlaps answers.
template <typename T>
template <typename F>
inline void KxCellOctree<T>::forEachTile(const KxTileBox& q, int from, int to, const F& f) const {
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

// The tile table from the leaves, in tile order: a level's leaves lie one after the other in
// its block.
template <typename T>
inline void KxCellOctree<T>::fillTileTable(int depth, const Leaves& leaves) {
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
    this->m_levelStarts[level] =
        (level == 0 ? 0 : Base::getNumTilesUpToLevel(level - 1)) + static_cast<std::size_t>(level);
  }
  this->m_firstLeafLevel =
      static_cast<std::size_t>(leaves.empty() ? depth : Base::getLevelOfTile(leaves.front().tile));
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
template <typename T>
inline void KxCellOctree<T>::computeLeafMasks(const Leaves& leaves, std::size_t first,
                                              const QuantisedBoxes& boxes) {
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
