// The cell octree's records and bit words: the constants of its levels, the octree's bits in a
// compact box's word, the quantised boxes and child masks made from them, and the block of a
// subtree with the slot a look-up reads first.
//
// The octree's bits of a compact box's word (KxCompactBox::inexact; bits 0 to 5 are the box's own):
//
//    31   30..28  27..24  23..20  19..16   15     14     13..8    7..6   5..0
//   +----+------+-------+-------+-------+------+------+-------+------+-------+
//   | NT | span |   z   |   y   |   x   | dead | aside| steps |  -   | box's |
//   +----+------+-------+-------+-------+------+------+-------+------+-------+
//   x, y, z: the lowest tile of level last (FirstCounts) the quantised box overlaps; span: per axis
//   whether it reaches the next tile; NT (s_notTilesBit): those bits say nothing; dead
//   (s_deadBit); aside (s_asideBit): the quantised box is in m_asideBoxes; steps (s_stepShift + a):
//   quantised bound a lies one step inwards of its float bound's.
//
// The block of a subtree below an open tile (from the tree's pool), in 32-bit words from its start,
// levels counted from the first below the open tile:
//
//   0          7                             cellsAt[0]   cellsAt[1]        maskDelta + cellsAt[0]
//   +----------+--------+--------+-----------+------------+------------+-----+-------------------+
//   | record   | starts | starts |    ...    | entries of | entries of | ... | one mask byte per |
//   | (7 words)| level 1| level 2|           | level 1    | level 2    |     | entry, same order |
//   +----------+--------+--------+-----------+------------+------------+-----+-------------------+
//   record: depth, main, maskLevels, unused (a byte each) | maskDelta | cellsAt[5]
//   starts of a level: one per tile below the open tile, in Morton order, then the last list's end
//
// The slot of an open tile, one cache line that a look-up reads first:
//
//   +----------+-------------------------------+-----------+------------+----------------------+
//   | subtree* | depth, main, maskLevels, -    | maskDelta | cellsAt[2] | starts of level 1 (9)|
//   +----------+-------------------------------+-----------+------------+----------------------+
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/KxLargeArray.h"
#include "probe/KxCellDecompositionTree.h"
#include "probe/KxCellOctreeQuantiser.h"
#include "probe/KxCompactBox.h"

// The child masks of the eight children of a tile, child c's in byte c, as far as the axes on
// which c lies on side `side` (0 lower, 1 upper) decide them: sides bit a when a box reaches the
// lower half of such a child on axis a, bit 3 + a the upper half. A child's mask is the AND of the
// words of both sides.
constexpr std::array<std::uint64_t, 64> kxChildMaskTable(unsigned side) {
  std::array<std::uint64_t, 64> table{};
  const unsigned lower[3] = {0x55, 0x33, 0x0f};
  for (unsigned sides = 0; sides < 64; ++sides) {
    std::uint64_t word = 0;
    for (unsigned c = 0; c < 8; ++c) {
      unsigned mask = 0xff;
      for (unsigned a = 0; a < 3; ++a) {
        if (((c >> a) & 1u) != side) continue;
        mask &= (((sides >> a) & 1u) != 0 ? lower[a] : 0u) |
                (((sides >> (a + 3)) & 1u) != 0 ? ~lower[a] & 0xffu : 0u);
      }
      word |= std::uint64_t(mask) << (8 * c);
    }
    table[sides] = word;
  }
  return table;
}

// The types, constants and bit helpers of KxCellOctree that do not depend on its cell id type.
struct KxCellOctreeLayout {
  using Index = std::uint32_t;
  // An open tile's entry: its cell's linear index less the first of its segment (s_segmentShift
  // bits); per open tile, m_openSegments gives where each segment's entries begin.
  using OpenEntry = std::uint16_t;
  static constexpr unsigned s_segmentShift = 16;
  static constexpr std::size_t s_segmentMask = (std::size_t(1) << s_segmentShift) - 1;

  // The octree's bits in a compact box's word (KxCompactBox::inexact, bits 8 and up): per bound a,
  // bit s_stepShift + a when its quantised bound is one step inwards of the float bound's (above a
  // minimum, below a maximum); s_asideBit when the cell's quantised box is kept aside instead
  // (m_asideBoxes: its float bounds are more than one step off); s_deadBit for a dead cell. Bits
  // s_tilesShift and up give the tiles of level last (FirstCounts) the quantised box overlaps, for
  // the fill of the first levels: the lowest tile's coordinates (4 bits each), then per axis
  // whether the box reaches the next tile; s_notTilesBit when they do not (a dead cell, a box
  // crossed on that level or reaching further on an axis, or no level last).
  static constexpr unsigned s_stepShift = 8, s_tilesShift = 16;
  static constexpr std::uint32_t s_asideBit = 1u << 14, s_deadBit = 1u << 15;
  static constexpr std::uint32_t s_notTilesBit = 1u << 31;

  // A quantised box that its compact box does not give, by the cell's linear index.
  struct AsideBox {
    Index index;
    KxTileBox box;
  };

  // The cells' quantised boxes at the maximum depth (a dead cell's is the empty tile box), made
  // from their compact boxes: each float bound quantised, moved by its step, unless the box is
  // kept aside. Every one equals the quantisation of the cell's double box (storeBoxes).
  class QuantisedBoxes {
   public:
    QuantisedBoxes(const KxCompactBox* compact, const KxCellOctreeQuantiser& quantiser,
                   const std::vector<AsideBox>& aside)
        : m_compact(compact), m_quantiser(&quantiser), m_aside(&aside) {}

    __attribute__((always_inline)) KxTileBox operator[](std::size_t index) const {
      const KxCompactBox& c = m_compact[index];
      const std::uint32_t word = c.inexact;
      if ((word & (s_asideBit | s_deadBit)) != 0) return special(index, word);
      KxTileBox q;
#if defined(__SSE2__)
      const __m128 f0123 = _mm_loadu_ps(c.v);
      const __m128 f45 =
          _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c.v + 4)));
      const __m128i floor = m_quantiser->quantisePacked(
          _mm_cvtps_pd(f0123), _mm_cvtps_pd(_mm_movehl_ps(f0123, f0123)), _mm_cvtps_pd(f45));
      // Lane a -1 where bound a has its step; +1 on a minimum, -1 on a maximum.
      const __m128i bit = _mm_setr_epi16(1, 2, 4, 8, 16, 32, 0, 0);
      const __m128i set = _mm_cmpeq_epi16(
          _mm_and_si128(_mm_set1_epi16(static_cast<short>(word >> s_stepShift)), bit), bit);
      const __m128i packed =
          _mm_sub_epi16(floor, _mm_and_si128(set, _mm_setr_epi16(-1, -1, -1, 1, 1, 1, 0, 0)));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(q.v), packed);
      const std::int32_t last = _mm_cvtsi128_si32(_mm_srli_si128(packed, 8));
      std::memcpy(q.v + 4, &last, sizeof last);
#else
      for (int a = 0; a < 6; ++a) {
        const int step = static_cast<int>((word >> (s_stepShift + static_cast<unsigned>(a))) & 1u);
        q.v[a] = static_cast<std::int16_t>(
            m_quantiser->quantise(static_cast<double>(c.v[a]), a % 3) + (a < 3 ? step : -step));
      }
#endif
      return q;
    }

    // The octree's bits of a cell's compact box's word.
    std::uint32_t word(std::size_t index) const { return m_compact[index].inexact; }

    // Asks for the lines of a cell's compact box.
    void prefetch(std::size_t index) const {
      const char* box = reinterpret_cast<const char*>(m_compact + index);
      __builtin_prefetch(box);
      __builtin_prefetch(box + sizeof(KxCompactBox) - 1);
    }

   private:
    __attribute__((noinline)) KxTileBox special(std::size_t index, std::uint32_t word) const {
      if ((word & s_deadBit) != 0) return KxTileBox::empty();
      const auto it = std::lower_bound(
          m_aside->begin(), m_aside->end(), index,
          [](const AsideBox& a, std::size_t i) { return static_cast<std::size_t>(a.index) < i; });
      return it->box;
    }

    const KxCompactBox* m_compact;
    const KxCellOctreeQuantiser* m_quantiser;
    const std::vector<AsideBox>* m_aside;
  };
  // The child masks of the eight children of a tile (child c's in byte c) from the sides of a box
  // against the children's middles: bits 0 to 5 against the lower children's, 6 to 11 against
  // the upper ones' (kxChildMaskTable).
  static std::uint64_t childMasksOf(unsigned sides) {
    return s_childMaskTables[0][sides & 63u] & s_childMaskTables[1][(sides >> 6) & 63u];
  }

  // The middles of the children of a tile, per side and axis, against quantised boxes: a box
  // reaches the lower half of a child on an axis when it starts below the child's middle there,
  // the upper half when it ends at or above it (as childMask).
  struct TileCuts {
    explicit TileCuts(const std::int16_t mids[2][3]) {
#if defined(__SSE2__)
      for (int h = 0; h < 2; ++h) {
        m[h] = _mm_setr_epi16(mids[h][0], mids[h][1], mids[h][2], mids[h][0], mids[h][1],
                              mids[h][2], 0, 0);
      }
#else
      std::copy(&mids[0][0], &mids[0][0] + 6, &m[0][0]);
#endif
    }
    std::uint64_t masks(const KxTileBox& q) const {
#if defined(__SSE2__)
      std::int32_t last;
      std::memcpy(&last, q.v + 4, sizeof last);
      const __m128i box = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q.v)),
                                             _mm_cvtsi32_si128(last));
      // Lane a (and 8 + a) set when bound a is below the middle: a minimum reaches the lower half,
      // a maximum misses the upper one.
      const unsigned below = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_packs_epi16(_mm_cmplt_epi16(box, m[0]), _mm_cmplt_epi16(box, m[1]))));
      const unsigned sides = below ^ 0x3838u;
      return childMasksOf((sides & 0x3fu) | ((sides >> 2) & 0xfc0u));
#else
      unsigned sides = 0;
      for (int h = 0; h < 2; ++h) {
        for (int a = 0; a < 3; ++a) {
          sides |= static_cast<unsigned>(q.v[a] < m[h][a]) << (6 * h + a);
          sides |= static_cast<unsigned>(q.v[a + 3] >= m[h][a]) << (6 * h + a + 3);
        }
      }
      return childMasksOf(sides);
#endif
    }
#if defined(__SSE2__)
    __m128i m[2];
#else
    std::int16_t m[2][3];
#endif
  };

  // The cuts of the children of a tile on the quantiser's depth, per side and axis, against
  // compact boxes (setUpChildCuts): a box reaches the lower half of a child on an axis unless its
  // minimum is at or above the cut (a NaN bound quantises to 0, in the lower half), the upper half
  // when its maximum is at or above it; the same as its bounds quantised on the next depth
  // compared with the child's first coordinate there plus one.
  struct CompactCuts {
    explicit CompactCuts(const float cuts[2][3]) {
#if defined(__SSE2__)
      for (int h = 0; h < 2; ++h) {
        c[h] = _mm_setr_ps(cuts[h][0], cuts[h][1], cuts[h][2], cuts[h][0]);
      }
      upper = _mm_setr_ps(cuts[0][1], cuts[0][2], cuts[1][1], cuts[1][2]);
#else
      std::copy(&cuts[0][0], &cuts[0][0] + 6, &c[0][0]);
#endif
    }
    std::uint64_t masks(const KxCompactBox& box) const {
#if defined(__SSE2__)
      const __m128 v0123 = _mm_loadu_ps(box.v);
      const __m128 v45 =
          _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(box.v + 4)));
      // Bit a set when bound a is at or above the cut (false for NaN).
      const unsigned side0 = static_cast<unsigned>(_mm_movemask_ps(_mm_cmpge_ps(v0123, c[0])));
      const unsigned side1 = static_cast<unsigned>(_mm_movemask_ps(_mm_cmpge_ps(v0123, c[1])));
      const unsigned last =
          static_cast<unsigned>(_mm_movemask_ps(_mm_cmpge_ps(_mm_movelh_ps(v45, v45), upper)));
      const unsigned atOrAbove = side0 | (last & 3u) << 4 | side1 << 6 | (last >> 2) << 10;
      return childMasksOf(atOrAbove ^ 0x1c7u);
#else
      unsigned sides = 0;
      for (int h = 0; h < 2; ++h) {
        for (int a = 0; a < 3; ++a) {
          sides |= static_cast<unsigned>(!(box.v[a] >= c[h][a])) << (6 * h + a);
          sides |= static_cast<unsigned>(box.v[a + 3] >= c[h][a]) << (6 * h + a + 3);
        }
      }
      return childMasksOf(sides);
#endif
    }
#if defined(__SSE2__)
    __m128 c[2];
    __m128 upper;
#else
    float c[2][3];
#endif
  };

  // Levels sorted straight from the cells (the first levels); the first tile of the last of them;
  // the levels of a subtree below it; per level of a subtree, where its starts begin (one per tile
  // below its root and one closing the last), then their end.
  static constexpr int s_firstLevels = 4;
  static constexpr std::size_t s_firstLevelTile = 585;
  static constexpr std::size_t s_subtreeLevels = 5;
  static constexpr std::size_t s_subtreeStarts[s_subtreeLevels + 1] = {0, 9, 74, 587, 4684, 37453};
  static constexpr std::uint32_t s_notOpen = UINT32_MAX;

  // A leaf found by the build: its tile and [begin, end) in its level's block (checkBlockSize
  // refuses a block these do not reach).
  struct Leaf {
    Index tile, begin, end;
    Leaf(std::size_t t, std::size_t b, std::size_t e)
        : tile(static_cast<Index>(t)), begin(static_cast<Index>(b)), end(static_cast<Index>(e)) {}
  };

  // In a mapping of their own once large (kxMakeMappedArray), as the levels' arrays.
  using Leaves = std::vector<Leaf, KxMappedAllocator<Leaf>>;

  // The record of a subtree below an open tile, at the start of its block (28 bytes, so that the
  // starts of the first level below the open tile share its cache line): its depth, the level read
  // first (whose leaves cover most of it), the levels whose entries have masks (bit k for level
  // s_firstLevels + 1 + k), and per level where its entries begin, in 32-bit words from the block's
  // start. The entries of all levels lie one after the other, then one mask per entry: an entry's
  // mask is at maskDelta bytes plus its word offset. The starts follow the record: per level, one
  // per tile below the open tile (in Morton order), then the end of the last tile's list; a tile
  // without list has two equal starts.
  struct Subtree {
    std::uint8_t depth, main, maskLevels, unused;
    std::uint32_t maskDelta;
    std::uint32_t cellsAt[s_subtreeLevels];
    const std::uint32_t* words() const { return reinterpret_cast<const std::uint32_t*>(this); }
    const std::uint32_t* starts() const { return words() + s_recordWords; }
    const std::uint32_t* cells(std::size_t k) const { return words() + cellsAt[k]; }
  };
  static constexpr std::size_t s_recordWords = 7;
  static_assert(sizeof(Subtree) == 4 * s_recordWords, "the record is seven words");

  // What a look-up reads of the subtree of a tile of level s_firstLevels besides the lists, on one
  // cache line: the subtree (null until built, published last), a copy of its record's depth, main
  // level, mask levels, mask offset and entry offsets of the first two levels, and the starts of
  // the first level below the tile. A look-up whose list lies on that level reads this line, then
  // the list and its masks.
  struct alignas(64) Slot {
    std::atomic<const Subtree*> subtree;
    std::uint8_t depth, main, maskLevels, unused;
    std::uint32_t maskDelta;
    std::uint32_t cellsAt[2];
    std::uint32_t starts[s_subtreeStarts[1]];
  };
  static_assert(sizeof(Slot) == 64, "one cache line");

  struct Open {
    std::size_t tile;
    KxTileBox box;
    std::size_t begin, end;
  };

  // A tile of a subtree's level being split: its number below the open tile on its level, its box,
  // its entries.
  struct SubtreeTile {
    std::size_t local;
    KxTileBox box;
    std::size_t begin, end;
  };
  // A leaf of a subtree: its number below the open tile on its level and the end of its entries.
  struct SubtreeLeafEnd {
    std::size_t local, end;
  };
  // Kept per thread from one subtree build to the next: a build allocates its block only. Beside
  // each entry of the tiles being split, the children of its tile it overlaps.
  struct SubtreeScratch {
    std::vector<SubtreeTile> open[2];
    std::vector<Index> entries[2];
    std::vector<unsigned char> entryMasks[2];
    std::vector<Index> cells[s_subtreeLevels];
    std::vector<unsigned char> masks[s_subtreeLevels];
    std::vector<SubtreeLeafEnd> leaves[s_subtreeLevels];
    std::vector<Index> rootCells;
    std::vector<KxTileBox> rootBoxes;
  };

  // Where fillChunk writes the entries of the open tiles: per open tile (by its number m on level
  // last, at[m] null for the others) where its next entry goes; m + first is the tile's place in
  // fillChunk's next; segmentStarts(g) is called before the first cell of each segment g > 0 of
  // the chunk.
  template <typename SegmentStarts>
  struct OpenFill {
    OpenEntry** at;
    std::size_t first;
    const SegmentStarts& segmentStarts;
  };

  // Refuses a block of more leaf entries than the tile table's 32-bit starts reach.
  static void checkBlockSize(std::size_t numEntries) {
    if (numEntries > UINT32_MAX) {
      throw std::length_error("cell octree: " + std::to_string(numEntries) +
                              " leaf entries in one block, more than 2^32 - 1");
    }
  }

  // The quantised box of the tiles of level last given by a word without s_notTilesBit (shift the
  // maximum depth less last): on every level up to last it overlaps the tiles the cell's does.
  static KxTileBox lastTileBox(std::uint32_t word, int shift) {
    const std::uint32_t tiles = word >> s_tilesShift;
    KxTileBox q;
    for (int a = 0; a < 3; ++a) {
      const int low = static_cast<int>((tiles >> (4 * a)) & 15u);
      const int high = low + static_cast<int>((tiles >> (12 + a)) & 1u);
      q.v[a] = static_cast<std::int16_t>(low << shift);
      q.v[a + 3] = static_cast<std::int16_t>(high << shift);
    }
    return q;
  }

  // The class of a tile past the lowest corner at coordinate c (1 to 15) on an axis: the levels
  // whose tiles start there, the trailing zero bits of c (at most top).
  static int upperClass(int c, int top) {
    return std::min(top, __builtin_ctz(static_cast<unsigned>(c) | 16u));
  }

  // Whether q is a dead cell's: the empty tile box, whose minimum no quantised coordinate reaches.
  static bool isDead(const KxTileBox& q) { return q.v[0] == KxTileBox::empty().v[0]; }

  // Entries a thread's subtree scratch keeps at most between builds.
  static constexpr std::size_t s_maxKeptScratch = std::size_t(1) << 20;
  // Entries ahead whose quantised boxes a subtree build asks for.
  static constexpr std::size_t s_prefetch = 16;
  // The chunks of cells of the first levels' passes: at least s_firstChunk cells, at most
  // s_maxFirstChunks chunks.
  static constexpr std::size_t s_firstChunk = 8192;
  static constexpr std::size_t s_maxFirstChunks = 64;
  // Cells whose boxes the box pass computes before it stores them.
  static constexpr std::size_t s_batch = 16;
  // Tile number less one of the first tile of level 1 to s_firstLevels + 1.
  static constexpr std::size_t s_levelStart[s_firstLevels + 2] = {0, 0, 8, 72, 584, 4680};
  // Bits 0 to 3 of the index at bits 0, 3, 6 and 9.
  static constexpr std::size_t s_spread[16] = {0,   1,   8,   9,   64,  65,  72,  73,
                                               512, 513, 520, 521, 576, 577, 584, 585};
  // Per side, the masks of kxChildMaskTable.
  static constexpr std::array<std::uint64_t, 64> s_childMaskTables[2] = {kxChildMaskTable(0),
                                                                         kxChildMaskTable(1)};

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
