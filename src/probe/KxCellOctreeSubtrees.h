// The cell octree's subtrees: the levels below an open tile, built by the first query that reaches
// it, once per tile, and the whole tree for the accessors that need it. Part of KxCellOctree.h.
#pragma once

#include <tbb/collaborative_call_once.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "probe/KxCellOctree.h"

template <typename T>
inline std::size_t KxCellOctree<T>::completeTree() const {
  if (!m_subtrees) return this->m_currentDepth;
  std::size_t depth = m_completeDepth.load(std::memory_order_acquire);
  if (depth != SIZE_MAX) return depth;
  std::exception_ptr failure;
  std::mutex failureLock;
  forEachChunk(m_open.size(), [&](std::size_t o) {
    try {
      subtreeAt(m_open[o].tile - s_firstLevelTile);
    } catch (...) {
      std::lock_guard<std::mutex> guard(failureLock);
      if (!failure) failure = std::current_exception();
    }
  });
  if (failure) std::rethrow_exception(failure);
  depth = s_firstLevels;
  for (const Open& tile : m_open) {
    const Subtree* subtree =
        m_subtrees[tile.tile - s_firstLevelTile].subtree.load(std::memory_order_acquire);
    depth = std::max(depth, static_cast<std::size_t>(subtree->depth));
  }
  m_completeDepth.store(depth, std::memory_order_release);
  return depth;
}

// The subtree of the level-s_firstLevels tile t (its number on that level), built by the first
// query that reaches it; null for a tile that does not split. Once built it is read without a
// lock; a query reaching a subtree being built waits for that one only.
template <typename T>
inline auto KxCellOctree<T>::subtreeAt(std::size_t t) const -> const Subtree* {
  const Subtree* subtree = m_subtrees[t].subtree.load(std::memory_order_acquire);
  return subtree != nullptr ? subtree : buildSubtreeAt(t);
}

// subtreeAt for a subtree not seen built: out of line, so that look-ups inline the rest.
template <typename T>
auto KxCellOctree<T>::buildSubtreeAt(std::size_t t) const -> const Subtree* {
  const std::uint32_t o = m_openOf[t];
  if (o == s_notOpen) return nullptr;
  tbb::collaborative_call_once(m_once[o], [&] {
    Slot& slot = m_subtrees[t];
    slot.subtree.store(buildSubtree(m_open[o], slot), std::memory_order_release);
  });
  return m_subtrees[t].subtree.load(std::memory_order_acquire);
}

// The levels below the open tile root, one at a time, as the whole tree has them: per tile, the
// children each entry overlaps (two compares per axis against the tile's middle), their counts,
// and the entries written into the leaves or the split children's entries, in the tile's order
// (splitSubtreeLevel). The fill reads each entry's box once and forms the masks of all its
// children at once (TileCuts, CompactCuts), which the leaves keep and the split children count
// and fill by on the next level: the leaves above the maximum depth get the children their
// entries' quantised boxes overlap, those on it the children their compact boxes meet. Returns
// the subtree's block: the record, the starts, the entries and the masks, from the tree's pool;
// copy receives the look-up's copy of the record and the first level's starts.
template <typename T>
inline auto KxCellOctree<T>::buildSubtree(const Open& root, Slot& copy) const -> const Subtree* {
  static thread_local SubtreeScratch kept;
  kept.open[0].assign(1, SubtreeTile{0, root.box, 0, root.end - root.begin});
  for (std::size_t k = 0; k < s_subtreeLevels; ++k) {
    kept.cells[k].clear();
    kept.masks[k].clear();
    kept.leaves[k].clear();
  }
  gatherRootEntries(root, kept);
  const Index* in = kept.entries[1].data();
  const unsigned char* inMasks = kept.entryMasks[1].data();
  int level = s_firstLevels;
  for (int slot = 0; !kept.open[0].empty(); slot ^= 1) {
    ++level;  // the children's
    splitSubtreeLevel(level, slot, in, inMasks, kept);
    in = kept.entries[slot].data();
    inMasks = kept.entryMasks[slot].data();
    kept.open[0].swap(kept.open[1]);
  }
  const Subtree* subtree = writeSubtree(level, kept, copy);
  // A scratch grown by a crowded tile is not kept.
  std::size_t held = kept.entries[0].capacity() + kept.entries[1].capacity() +
                     kept.rootCells.capacity() + 3 * kept.rootBoxes.capacity();
  for (std::size_t k = 0; k < s_subtreeLevels; ++k) held += kept.cells[k].capacity();
  if (held > s_maxKeptScratch) kept = SubtreeScratch();
  return subtree;
}

// The root's cells from their segments' offsets, and their quantised boxes, each made once here:
// the levels below carry an entry's place among the root's entries (its local index), which gives
// its box from rootBoxes (not from all over the compact boxes) and its cell from rootCells. The
// first level's entries are the root's, in order, with the root's children they overlap (kept in
// the second entries' scratch, which the fill first writes on the second level below the root).
template <typename T>
inline void KxCellOctree<T>::gatherRootEntries(const Open& root, SubtreeScratch& kept) const {
  const QuantisedBoxes boxes = quantisedBoxes();
  const std::size_t numRootEntries = root.end - root.begin;
  std::vector<Index>& rootCells = kept.rootCells;
  std::vector<KxTileBox>& rootBoxes = kept.rootBoxes;
  rootCells.resize(numRootEntries);
  rootBoxes.resize(numRootEntries);
  const OpenEntry* offsets = m_openEntries.get() + root.begin;
  const std::size_t numSegments = m_numSegments;
  const std::uint32_t* starts =
      m_openSegments.data() + (root.tile - s_firstLevelTile) * (numSegments + 1);
  for (std::size_t g = 0; g < numSegments; ++g) {
    const Index high = static_cast<Index>(g << s_segmentShift);
    for (std::uint32_t e = starts[g]; e < starts[g + 1]; ++e) {
      rootCells[e] = high | offsets[e];
    }
  }
  std::vector<Index>& rootEntries = kept.entries[1];
  rootEntries.resize(numRootEntries);
  std::vector<unsigned char>& rootMasks = kept.entryMasks[1];
  rootMasks.resize(numRootEntries);
  const int edge = 1 << (this->m_maxDepth - s_firstLevels - 1);
  const std::int16_t mid[3] = {static_cast<std::int16_t>(root.box.v[0] + edge),
                               static_cast<std::int16_t>(root.box.v[1] + edge),
                               static_cast<std::int16_t>(root.box.v[2] + edge)};
  for (std::size_t e = 0; e < numRootEntries; ++e) {
    // The boxes of the entries come from all over the array.
    if (e + s_prefetch < numRootEntries) boxes.prefetch(rootCells[e + s_prefetch]);
    const KxTileBox box = boxes[rootCells[e]];
    rootBoxes[e] = box;
    rootEntries[e] = static_cast<Index>(e);
    rootMasks[e] = static_cast<unsigned char>(childMask(mid, box));
  }
}

// The tiles of level level - 1 being split (kept.open[0]), whose entries and their masks are in
// and inMasks, into their children on level: split children to kept.open[1] with their entries in
// the slot's scratch, leaves to the level's lists.
template <typename T>
inline void KxCellOctree<T>::splitSubtreeLevel(int level, int slot, const Index* in,
                                               const unsigned char* inMasks,
                                               SubtreeScratch& kept) const {
  kept.entries[slot].clear();
  kept.entryMasks[slot].clear();
  kept.open[1].clear();
  for (const SubtreeTile& tile : kept.open[0]) {
    std::size_t at[8];
    const unsigned split = placeChildren(tile, level, inMasks + tile.begin, kept, slot, at);
    fillChildren(tile, level, in + tile.begin, inMasks + tile.begin, kept, slot, at, split);
  }
  checkBlockSize(kept.cells[level - s_firstLevels - 1].size());
}

// The children of tile on level: their entries counted from the entries' masks, each placed as a
// split child (a tile of kept.open[1], its entries in the slot's scratch) or a leaf (its entries
// in the level's list); at receives where each child's entries begin. Returns the split children.
template <typename T>
inline unsigned KxCellOctree<T>::placeChildren(const SubtreeTile& tile, int level,
                                               const unsigned char* entryMasks,
                                               SubtreeScratch& kept, int slot,
                                               std::size_t at[8]) const {
  const std::size_t k = static_cast<std::size_t>(level - s_firstLevels - 1);
  const bool canSplit = level < this->m_maxDepth;
  const std::size_t maxCells = static_cast<std::size_t>(this->m_maxCellPerTile);
  std::vector<Index>& next = kept.entries[slot];
  std::vector<Index>& out = kept.cells[k];
  const std::size_t numEntries = tile.end - tile.begin;
  std::size_t counts[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  for (std::size_t begin = 0; begin < numEntries; begin += 0xffff) {
    const std::size_t end = std::min(numEntries, begin + 0xffff);
    // Children 0 to 3 in the low word, 4 to 7 in the high one, 16 bits each.
    std::uint64_t lanes[2] = {0, 0};
    for (std::size_t e = begin; e < end; ++e) {
      lanes[0] += s_countSteps[entryMasks[e] & 15u];
      lanes[1] += s_countSteps[entryMasks[e] >> 4];
    }
    for (int child = 0; child < 8; ++child) {
      counts[child] +=
          static_cast<std::size_t>((lanes[child >> 2] >> (16 * (child & 3))) & 0xffffu);
    }
  }
  KxTileBox children[8];
  childBoxes(tile.box, 1 << (this->m_maxDepth - level), children);
  unsigned split = 0;
  for (unsigned child = 0; child < 8; ++child) {
    const std::size_t count = counts[child];
    const std::size_t local = 8 * tile.local + child;
    if (canSplit && count > maxCells) {
      split |= 1u << child;
      at[child] = next.size();
      kept.open[1].push_back(SubtreeTile{local, children[child], at[child], at[child] + count});
      next.resize(next.size() + count);
    } else {
      at[child] = out.size();
      if (count > 0) kept.leaves[k].push_back(SubtreeLeafEnd{local, out.size() + count});
      out.resize(out.size() + count);
    }
  }
  return split;
}

// Writes every entry of tile into the children it overlaps, lowest first, from the places at (each
// moved on): its local index into a split child, its cell into a leaf, with its mask there unless
// the level has no masks (on the maximum depth without compact boxes).
template <typename T>
inline void KxCellOctree<T>::fillChildren(const SubtreeTile& tile, int level, const Index* entries,
                                          const unsigned char* entryMasks, SubtreeScratch& kept,
                                          int slot, std::size_t at[8], unsigned split) const {
  const std::size_t k = static_cast<std::size_t>(level - s_firstLevels - 1);
  const bool canSplit = level < this->m_maxDepth;
  const KxCompactBox* compact = this->m_compactBoxes.get();
  const std::size_t numCompact = this->m_numCompactBoxes;
  const int edge = 1 << (this->m_maxDepth - level);
  std::vector<Index>& next = kept.entries[slot];
  std::vector<unsigned char>& nextMasks = kept.entryMasks[slot];
  std::vector<Index>& out = kept.cells[k];
  const Index* rootCells = kept.rootCells.data();
  const KxTileBox* rootBoxes = kept.rootBoxes.data();
  const std::size_t numEntries = tile.end - tile.begin;
  if (!(canSplit || numCompact > 0)) {
    Index* dst[8];
    for (unsigned child = 0; child < 8; ++child) {
      dst[child] = ((split >> child) & 1u ? next.data() : out.data()) + at[child];
    }
    for (std::size_t e = 0; e < numEntries; ++e) {
      // The children the entry overlaps, lowest first.
      const Index cell = rootCells[entries[e]];
      for (unsigned mask = entryMasks[e]; mask != 0; mask &= mask - 1) {
        *dst[__builtin_ctz(mask)]++ = cell;
      }
    }
    return;
  }
  kept.masks[k].resize(out.size());
  nextMasks.resize(next.size());
  // Per child, where its entries and their masks go and its next entry's place there: one cursor
  // for both.
  Index* base[8];
  unsigned char* maskBase[8];
  for (unsigned child = 0; child < 8; ++child) {
    const bool isSplit = ((split >> child) & 1u) != 0;
    base[child] = isSplit ? next.data() : out.data();
    maskBase[child] = isSplit ? nextMasks.data() : kept.masks[k].data();
  }
  const auto fill = [&](const auto& prefetch, const auto& masksOf) {
    for (std::size_t e = 0; e < numEntries; ++e) {
      if (e + s_prefetch < numEntries) prefetch(entries[e + s_prefetch]);
      const Index local = entries[e];
      const Index cell = rootCells[local];
      const std::uint64_t childMasks = masksOf(local, cell);
      for (unsigned mask = entryMasks[e]; mask != 0; mask &= mask - 1) {
        const unsigned child = static_cast<unsigned>(__builtin_ctz(mask));
        const std::size_t place = at[child]++;
        base[child][place] = (split >> child) & 1u ? local : cell;
        maskBase[child][place] = static_cast<unsigned char>(childMasks >> (8 * child));
      }
    }
  };
  if (canSplit) {
    // The middles of the lower and upper children's halves.
    std::int16_t mids[2][3];
    for (int h = 0; h < 2; ++h) {
      for (int a = 0; a < 3; ++a) {
        mids[h][a] = static_cast<std::int16_t>(tile.box.v[a] + h * edge + edge / 2);
      }
    }
    const TileCuts cuts(mids);
    fill([](Index) {}, [&](Index local, Index) { return cuts.masks(rootBoxes[local]); });
  } else {
    // On the maximum depth a tile's box is its coordinates.
    const int first[3] = {tile.box.v[0], tile.box.v[1], tile.box.v[2]};
    const CompactCuts cuts = childCuts(first);
    fill([&](Index local) { __builtin_prefetch(compact + rootCells[local]); },
         [&](Index, Index cell) {
           return cell < numCompact ? cuts.masks(compact[cell]) : ~std::uint64_t(0);
         });
  }
}

// The subtree's block of depth depth from the pool: the record, then the starts, the entries and
// the masks of each level; copy receives the look-up's copy of the record and the first level's
// starts.
template <typename T>
inline auto KxCellOctree<T>::writeSubtree(int depth, const SubtreeScratch& kept, Slot& copy) const
    -> const Subtree* {
  const std::size_t numLevels = static_cast<std::size_t>(depth - s_firstLevels);
  std::size_t numCells = 0;
  for (std::size_t k = 0; k < numLevels; ++k) numCells += kept.cells[k].size();
  const std::size_t firstCell = s_recordWords + s_subtreeStarts[numLevels];
  const std::size_t bytes = sizeof(std::uint32_t) * (firstCell + numCells) + numCells;
  if (bytes > UINT32_MAX) {
    throw std::length_error("cell octree: a subtree of " + std::to_string(numCells) +
                            " entries, more than its 32-bit offsets reach");
  }
  std::uint32_t* block = static_cast<std::uint32_t*>(m_subtreePool->allocate(bytes));
  Subtree* subtree = new (block) Subtree{};
  subtree->depth = static_cast<std::uint8_t>(depth);
  subtree->maskDelta =
      static_cast<std::uint32_t>(sizeof(std::uint32_t) * (firstCell + numCells) - firstCell);
  std::uint32_t* starts = block + s_recordWords;
  unsigned char* masksOut = reinterpret_cast<unsigned char*>(block + firstCell + numCells);
  // Per level, the part of the subtree its leaves cover, in tiles of its depth.
  std::size_t cover[s_subtreeLevels] = {};
  std::size_t at = firstCell;
  for (std::size_t k = 0; k < numLevels; ++k) {
    std::uint32_t* out = starts + s_subtreeStarts[k];
    const std::size_t numTiles = s_subtreeStarts[k + 1] - s_subtreeStarts[k] - 1;
    std::uint32_t start = 0;
    auto leaf = kept.leaves[k].begin();
    for (std::size_t t = 0; t < numTiles; ++t) {
      out[t] = start;
      if (leaf != kept.leaves[k].end() && leaf->local == t) {
        start = static_cast<std::uint32_t>((leaf++)->end);
        cover[k] += std::size_t(1) << (3 * (numLevels - 1 - k));
      }
    }
    out[numTiles] = start;
    subtree->cellsAt[k] = static_cast<std::uint32_t>(at);
    std::copy(kept.cells[k].begin(), kept.cells[k].end(), block + at);
    if (!kept.masks[k].empty()) {
      subtree->maskLevels = static_cast<std::uint8_t>(subtree->maskLevels | (1u << k));
      std::copy(kept.masks[k].begin(), kept.masks[k].end(), masksOut + (at - firstCell));
    }
    at += kept.cells[k].size();
  }
  std::size_t main = numLevels - 1;
  for (std::size_t k = 0; k < numLevels; ++k) {
    if (cover[k] > cover[main]) main = k;
  }
  subtree->main = static_cast<std::uint8_t>(main + s_firstLevels + 1);
  copy.depth = subtree->depth;
  copy.main = subtree->main;
  copy.maskLevels = subtree->maskLevels;
  copy.maskDelta = subtree->maskDelta;
  for (std::size_t k = 0; k < 2; ++k) copy.cellsAt[k] = subtree->cellsAt[k];
  std::copy(starts, starts + s_subtreeStarts[1], copy.starts);
  return subtree;
}

template <typename T>
inline void KxCellOctree<T>::childBoxes(const KxTileBox& parent, int edge,
                                        KxTileBox children[8]) const {
  for (int c = 0; c < 8; ++c) {
    this->getChildBox(c, edge, parent.v, children[c].v, children[c].v + 3);
  }
}
