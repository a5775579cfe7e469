// The cell octree's look-ups: a point's candidates with their child masks, the first candidate
// that holds it, the accessors of tiles, and the masks of the deepest level with the cuts that
// place a point's child. Part of KxCellOctree.h.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "probe/KxCellOctree.h"

template <typename T>
inline std::uint64_t KxCellOctree<T>::Candidates::mayHoldFrom(std::size_t first,
                                                              std::size_t n) const {
  if (masks == nullptr) return n == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << n) - 1;
  const unsigned char* m = masks + first;
  std::uint64_t held = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i b = _mm_set1_epi8(static_cast<char>(bit)), zero = _mm_setzero_si128();
  // Bit j for the mask at + j, of 16 or 8.
  const auto has16 = [&](const unsigned char* at) {
    const __m128i lacks = _mm_cmpeq_epi8(
        _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), b), zero);
    return std::uint64_t(~static_cast<unsigned>(_mm_movemask_epi8(lacks)) & 0xffffu);
  };
  const auto has8 = [&](const unsigned char* at) {
    const __m128i lacks = _mm_cmpeq_epi8(
        _mm_and_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)), b), zero);
    return std::uint64_t(~static_cast<unsigned>(_mm_movemask_epi8(lacks)) & 0xffu);
  };
  // A rest shorter than the read is read from the masks ending at the last one.
  if (n >= 16) {
    for (; i + 16 <= n; i += 16) held |= has16(m + i) << i;
    if (i < n) held |= (has16(m + n - 16) >> (16 - (n - i))) << i;
    return held;
  }
  if (n >= 8) {
    held = has8(m);
    if (n > 8) held |= (has8(m + n - 8) >> (16 - n)) << 8;
    return held;
  }
#endif
  for (; i < n; ++i) held |= std::uint64_t((m[i] & bit) != 0) << i;
  return held;
}

template <typename T>
inline auto KxCellOctree<T>::getCandidates(const KbVec3<double>& point, bool serial) const
    -> Candidates {
  const Candidates none{Range(nullptr, nullptr), nullptr, 0};
  if (this->m_currentDepth == SIZE_MAX || !this->m_reach.contains(point)) return none;
  const std::uint32_t* starts = this->m_tileStarts.get();
  if (starts == nullptr) return none;  // a build that failed part-way
  // The point's code on the quantiser's depth: the first levels' depth when they are the whole
  // tree, else the maximum depth.
  const std::size_t depth = static_cast<std::size_t>(this->m_pointQuantiser.getDepth());
  std::size_t code = 0;
  std::int16_t q[3] = {0, 0, 0};
  if (depth > 0) {
    this->m_pointQuantiser.quantise(point, q);
    code = mortonCode(q);
  }
  // The child of the leaf on level that holds the point, as a bit of its entries' masks.
  const auto bitOn = [&](std::size_t level) __attribute__((always_inline)) {
    return level < depth ? 1u << (static_cast<unsigned>(code >> (3 * (depth - level - 1))) & 7u)
                         : 1u << childOf(point, q);
  };
  if (m_subtrees) {
    const std::size_t below = 3 * (depth - s_firstLevels);
    const std::size_t t = code >> below;
    const Slot& slot = m_subtrees[t];
    const Subtree* subtree = slot.subtree.load(std::memory_order_acquire);
    if (subtree == nullptr) {
      const KxParallel::SerialScope scope(serial);
      subtree = buildSubtreeAt(t);
    }
    if (subtree != nullptr) {
      const std::size_t local = code & ((std::size_t(1) << below) - 1);
      // The first level below the tile from the slot alone, the others from the block.
      const auto listIn = [&](std::size_t level) __attribute__((always_inline)) {
        const std::size_t k = level - s_firstLevels - 1;
        const std::uint32_t* start =
            (k == 0 ? slot.starts : subtree->starts() + s_subtreeStarts[k]) +
            (local >> (3 * (depth - level)));
        if (start[0] == start[1]) return none;
        const std::uint32_t at = k < 2 ? slot.cellsAt[k] : subtree->cellsAt[k];
        const std::uint32_t* cells = subtree->words() + at;
        Candidates list{Range(cells + start[0], cells + start[1]), nullptr, 0};
        if ((slot.maskLevels >> k) & 1u) {
          list.masks =
              reinterpret_cast<const unsigned char*>(subtree) + slot.maskDelta + at + start[0];
          list.bit = bitOn(level);
        }
        return list;
      };
      const std::size_t main = slot.main;
      Candidates list = listIn(main);
      for (std::size_t level = slot.depth + 1;
           list.cells.first == nullptr && level-- > s_firstLevels + 1;) {
        if (level != main) list = listIn(level);
      }
      return list;
    }
  }
  const auto listOn = [&](std::size_t level) __attribute__((always_inline)) {
    const std::uint32_t* start =
        starts + this->m_levelStarts[level] + (code >> (3 * (depth - level)));
    if (start[0] == start[1]) return none;
    const std::uint32_t* cells = this->m_levelCells[level];
    Candidates list{Range(cells + start[0], cells + start[1]), nullptr, 0};
    if (level < depth && this->m_levelMasks[level] != nullptr) {
      list.masks = this->m_levelMasks[level] + start[0];
      list.bit = bitOn(level);
    } else if (level == depth && m_deepestMasks) {
      list.masks = m_deepestMasks.get() + (start[0] - m_deepestFirst);
      list.bit = bitOn(level);
    }
    return list;
  };
  const std::size_t main = this->m_mainLevel;
  Candidates list = listOn(main);
  for (std::size_t level = this->m_currentDepth + 1;
       list.cells.first == nullptr && level-- > this->m_firstLeafLevel;) {
    if (level != main) list = listOn(level);
  }
  return list;
}

template <typename T>
inline auto KxCellOctree<T>::getTileList(std::size_t tile) const -> std::optional<CellList> {
  if (tile >= getNumTiles()) return std::nullopt;
  const int level = Base::getLevelOfTile(tile);
  const std::uint32_t* start;
  const std::uint32_t* cells;
  if (level <= static_cast<int>(this->m_currentDepth)) {
    start = this->m_tileStarts.get() + tile + static_cast<std::size_t>(level);
    cells = this->m_levelCells[level];
  } else {
    const std::size_t m = tile - Base::getNumTilesUpToLevel(level - 1);
    const int below = 3 * (level - s_firstLevels);
    const Subtree* subtree = m_subtrees[m >> below].subtree.load(std::memory_order_acquire);
    if (subtree == nullptr || level > subtree->depth) return std::nullopt;
    const std::size_t k = static_cast<std::size_t>(level - s_firstLevels - 1);
    start = subtree->starts() + s_subtreeStarts[k] + (m & ((std::size_t(1) << below) - 1));
    cells = subtree->cells(k);
  }
  if (start[0] == start[1]) return std::nullopt;
  return CellList(cells + start[0], cells + start[1]);
}

template <typename T>
inline std::size_t KxCellOctree<T>::getTileIndex(const KbVec3<double>& point) const {
  const std::size_t depth = completeTree();
  if (depth == 0 || depth == SIZE_MAX) return 0;
  std::int16_t q[3];
  this->m_pointQuantiser.quantise(point, q);
  const int shift = this->m_pointQuantiser.getDepth() - static_cast<int>(depth);
  for (int a = 0; a < 3; ++a) q[a] = static_cast<std::int16_t>(q[a] >> shift);
  return Base::getNumTilesUpToLevel(static_cast<int>(depth) - 1) + mortonCode(q);
}

template <typename T>
template <bool t_everyCandidate, typename Holds, typename Ahead>
inline const std::uint32_t* KxCellOctree<T>::firstHolding(const Candidates& candidates,
                                                          const KbVec3<double>& point,
                                                          const Holds& holds,
                                                          const Ahead& ahead) const {
  const KxCompactBox* boxes = this->m_compactBoxes.get();
  const std::size_t count = this->m_numCompactBoxes;
  const std::uint32_t* cells = candidates.cells.first;
  const std::size_t n = static_cast<std::size_t>(candidates.cells.second - cells);
  for (std::size_t first = 0; first < n; first += 64) {
    const std::size_t m = std::min<std::size_t>(n - first, 64);
    // The block's entries asked for before the masks are read: their loads then overlap, where
    // the entries' addresses would otherwise wait for the masks.
    for (std::size_t i = 0; i < m; i += 16) __builtin_prefetch(cells + first + i);
    __builtin_prefetch(cells + first + m - 1);
    const std::uint64_t held = candidates.mayHoldFrom(first, m);
    // Both lines of a box that spans two; a prefetch never faults, so a cell without box needs
    // no test here.
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(boxes);
    for (std::uint64_t rest = held; rest != 0; rest &= rest - 1) {
      const std::uint32_t index = cells[first + static_cast<std::size_t>(__builtin_ctzll(rest))];
      const std::uintptr_t box = base + std::uintptr_t(index) * sizeof(KxCompactBox);
      __builtin_prefetch(reinterpret_cast<const void*>(box));
      __builtin_prefetch(reinterpret_cast<const void*>(box + sizeof(KxCompactBox) - 1));
      ahead(static_cast<std::size_t>(index));
    }
    std::uint64_t visit = held;
    if (t_everyCandidate) visit = m == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << m) - 1;
    for (; visit != 0; visit &= visit - 1) {
      const std::size_t i = static_cast<std::size_t>(__builtin_ctzll(visit));
      const std::uint32_t* it = cells + first + i;
      KxCompactBox::Answer answer = KxCompactBox::OUTSIDE;
      if (!t_everyCandidate || ((held >> i) & 1u) != 0) {
        answer = KxCompactBox::UNDECIDED;
        if (*it < count) {
          const KxCompactBox& box = boxes[*it];
          if (box.misses(point)) {
            if (!t_everyCandidate) continue;
            answer = KxCompactBox::OUTSIDE;
          } else {
            answer = box.classifyMet(point);
          }
        }
      }
      if (holds(static_cast<std::size_t>(*it), answer)) return it;
    }
  }
  return nullptr;
}

// The masks of the entries of the leaves on the current depth, from the finished tree and the
// compact boxes: bit c when the box meets child c of the leaf's tile on the next depth, as
// childOf places points. The quantiser is monotonic and the compact box encloses the cell's box,
// so a point the box holds lies between the children of its corners on each axis (both clamped
// to the tile, as the point's is). A cell without compact box gets every bit.
template <typename T>
inline void KxCellOctree<T>::computeDeepestMasks() {
  const std::size_t depth = this->m_currentDepth;
  const std::uint32_t* starts = this->m_tileStarts.get();
  if (depth == SIZE_MAX || starts == nullptr || m_subtrees) return;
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
      // The tile's coordinates.
      int coords[3] = {0, 0, 0};
      for (int a = 0; a < 3; ++a) {
        for (std::size_t b = 0; b < depth; ++b) {
          coords[a] |= static_cast<int>((m >> (3 * b + static_cast<std::size_t>(a))) & 1u) << b;
        }
      }
      const CompactCuts cuts = childCuts(coords);
      for (std::uint32_t e = level[m]; e < level[m + 1]; ++e) {
        const Index index = cells[e];
        out[e - first] =
            static_cast<unsigned char>(index < numBoxes ? cuts.masks(boxes[index]) : 0xffu);
      }
    }
  });
  m_deepestFirst = first;
  m_deepestMasks = std::move(masks);
}

// Per axis, per tile coordinate i on the quantiser's depth, the smallest float whose coordinate
// quantises on the next depth to 2 i + 1 or above (KxCellOctreeQuantiser::threshold): a
// coordinate f lies in the upper child of tile i there exactly when f >= the cut.
template <typename T>
inline void KxCellOctree<T>::setUpChildCuts() {
  const std::size_t perAxis = std::size_t(1) << (m_childQuantiser.getDepth() - 1);
  m_childCuts.resize(3 * perAxis);
  for (int a = 0; a < 3; ++a) {
    for (std::size_t i = 0; i < perAxis; ++i) {
      m_childCuts[static_cast<std::size_t>(a) * perAxis + i] =
          m_childQuantiser.threshold(static_cast<int>(2 * i + 1), a);
    }
  }
}

// The cuts of the children of the tile whose lower child on the quantiser's depth has
// coordinates first (its upper child first + 1 on every axis; first + 1 may be off the grid
// when no upper child is asked for).
template <typename T>
inline auto KxCellOctree<T>::childCuts(const int first[3]) const -> CompactCuts {
  const std::size_t perAxis = m_childCuts.size() / 3;
  float cuts[2][3];
  for (std::size_t a = 0; a < 3; ++a) {
    for (std::size_t h = 0; h < 2; ++h) {
      const std::size_t i = static_cast<std::size_t>(first[a]) + h;
      cuts[h][a] = m_childCuts[a * perAxis + std::min(i, perAxis - 1)];
    }
  }
  return CompactCuts(cuts);
}

// The child of the point's tile q (on the current depth) that holds point on the next depth:
// per axis, the point's cell there less the tile's first, clamped to 0 or 1.
template <typename T>
inline unsigned KxCellOctree<T>::childOf(const KbVec3<double>& point,
                                         const std::int16_t q[3]) const {
  unsigned child = 0;
  for (int a = 0; a < 3; ++a) {
    const int offset = m_childQuantiser.quantise(point[a], a) - 2 * q[a];
    child |= static_cast<unsigned>(offset > 0) << a;
  }
  return child;
}
