// Octree of the cells of one volume mesh: which cells may hold a point.
#pragma once

#include <tbb/blocked_range.h>
#include <tbb/collaborative_call_once.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "framework/KxLargeArray.h"
#include "framework/KxParallel.h"
#include "framework/KxTaskArena.h"
#include "framework/KxTriplet.h"
#include "probe/KxCellDecompositionTree.h"
#include "probe/KxGeometryBox.h"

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

// Cells are sorted by their boxes, quantised at the maximum depth, into every leaf their box
// overlaps; a tile splits when more than M cells overlap it, except on the maximum depth, so the
// tree depends only on the set of live cells. Lists hold the 32-bit linear indices of their cells
// in increasing order (a mesh of more than 2^32 - 1 cells is refused).
// The tree is rebuilt lazily by refresh when the mesh's topology or geometry stamp changed;
// refresh and getCandidateCells may run on several threads at once, as long as the mesh does not
// change while other threads query it. A build computes every cell box once, in a parallel pass
// that also keeps a compact float box per cell (most of the queries' box tests need no mesh
// access; the cell's box quantised at the maximum depth follows from it, QuantisedBoxes), then
// sorts the first levels at once, one pass counting the cells over each of their tiles and one
// writing every cell into the tiles it overlaps. The passes run on the module's arena unless loops
// are serial; every entry goes to the same place either way. A tile of the last of those levels
// that splits (an open tile) keeps its entries, and its subtree is built by the first query that
// reaches it, once per tile: queries reaching other tiles go on (or build theirs) meanwhile, and a
// query reaching a built subtree takes no lock. Every subtree holds the lists the whole tree would
// hold below its tile. The accessors whose answer depends on the whole tree (getCurrentDepth,
// getNumTiles, getTileList, getTileIndex) build every subtree first.
template <typename T>
class KxCellOctree : public KxCellDecompositionTree<T, 3> {
  using Base = KxCellDecompositionTree<T, 3>;

 public:
  using typename Base::CellList;
  // [first, second) of linear cell indices.
  using Range = std::pair<const std::uint32_t*, const std::uint32_t*>;

  // The tree's box for a geometry whose getMin and getMax are lo and hi: theirs enlarged by 1 %
  // about its centre. No point outside it has a cell.
  static KxBox3d boxOf(const KbVec3<double>& lo, const KbVec3<double>& hi) {
    KxBox3d box;
    for (int a = 0; a < 3; ++a) {
      const double centre = (lo[a] + hi[a]) * 0.5;
      const double half = (hi[a] - lo[a]) * 0.505;
      box.v[a] = centre - half;
      box.v[a + 3] = centre + half;
    }
    return box;
  }

  // Whether the compact box of the cell at linear index index meets box (bounds inclusive); true
  // for a cell without one. When it does not, compactAnswer is OUTSIDE at every point of box.
  bool mayHoldPointOf(std::size_t index, const KxBox3d& box) const {
    if (index >= this->m_numCompactBoxes) return true;
    const float* v = this->m_compactBoxes[index].v;
    return v[0] <= box.v[3] && box.v[0] <= v[3] && v[1] <= box.v[4] && box.v[1] <= v[4] &&
           v[2] <= box.v[5] && box.v[2] <= v[5];
  }

  // Rebuilds the tree when the mesh changed since the last complete build (on the calling thread
  // when serial, see KxParallel::SerialScope). An unchanged mesh is recognised without the lock;
  // otherwise the check is repeated under it. When the build throws, the lock is released, nothing
  // is recorded and the next refresh builds again. The check is inlined in the look-ups, the
  // rebuild (refreshChanged) is not. A build takes known's box (null: none) when it is that of
  // geometry at its current stamp.
  void refresh(const KiGeometry& geometry, bool serial = false,
               const KxGeometryBox* known = nullptr) {
    if (!isUpToDate()) refreshChanged(geometry, serial, known);
  }
  __attribute__((noinline)) void refreshChanged(const KiGeometry& geometry, bool serial,
                                                const KxGeometryBox* known = nullptr) {
    const KxParallel::SerialScope scope(serial);
    tbb::spin_mutex::scoped_lock lock(this->m_lock);
    if (this->m_changes.classify() == KxChange::None) return;
    try {
      rebuild(geometry, known);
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

    // Whether each of the n (at most 64) candidates from the one at first may hold the point, bit
    // i for candidate first + i: false only when its mask lacks bit. The masks read 16 and 8 at a
    // time.
    std::uint64_t mayHoldFrom(std::size_t first, std::size_t n) const {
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
  };

  // The cells listed in the leaf that holds point; empty outside the box or for a NaN
  // coordinate. Valid until the next rebuild; reads only.
  Range getCandidateCells(const KbVec3<double>& point) const { return getCandidates(point).cells; }

  // getCandidateCells with the child masks. At most one of the point's tiles has a list: below an
  // open tile it is in the tile's subtree (built now when no query built it yet, on the calling
  // thread when serial), else on the first levels, where the level whose leaves cover most of the
  // box is read first, then the others from the deepest up to the shallowest level with leaves; a
  // subtree is read the same way.
  __attribute__((always_inline)) Candidates getCandidates(const KbVec3<double>& point,
                                                          bool serial = false) const {
    const Candidates none{Range(nullptr, nullptr), nullptr, 0};
    if (this->m_currentDepth == SIZE_MAX || !this->m_box.contains(point)) return none;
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

  // Builds every subtree that no query built yet (in parallel unless loops are serial) and
  // returns the tree's depth; SIZE_MAX while the tree is empty.
  std::size_t completeTree() const {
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

  // Deepest level with tiles; SIZE_MAX while the tree is empty. Builds every subtree first.
  std::size_t getCurrentDepth() const { return completeTree(); }
  // Tiles of the levels up to the current depth. Builds every subtree first.
  std::size_t getNumTiles() const {
    const std::size_t depth = completeTree();
    if (!m_subtrees) return this->m_numTiles;
    return Base::getNumTilesUpToLevel(static_cast<int>(depth));
  }
  // The list of a tile, none when it holds no cells. Builds every subtree first.
  std::optional<CellList> getTileList(std::size_t tile) const {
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
  // Cells whose quantised boxes the build keeps aside, their compact boxes not giving them (float
  // bounds more than one quantisation step off: small cells far from the origin); none without
  // open tiles.
  std::size_t getNumAsideBoxes() const { return m_asideBoxes.size(); }
  // Open tiles, and how many of their subtrees are built.
  std::size_t getNumOpenTiles() const { return m_open.size(); }
  std::size_t getNumBuiltSubtrees() const {
    std::size_t built = 0;
    for (const Open& tile : m_open) {
      built += m_subtrees[tile.tile - s_firstLevelTile].subtree.load(std::memory_order_acquire) !=
               nullptr;
    }
    return built;
  }

  // The tile of the current depth that holds point (clamped to the box). Builds every subtree
  // first.
  std::size_t getTileIndex(const KbVec3<double>& point) const {
    const std::size_t depth = completeTree();
    if (depth == 0 || depth == SIZE_MAX) return 0;
    std::int16_t q[3];
    this->m_pointQuantiser.quantise(point, q);
    const int shift = this->m_pointQuantiser.getDepth() - static_cast<int>(depth);
    for (int a = 0; a < 3; ++a) q[a] = static_cast<std::int16_t>(q[a] >> shift);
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

  // firstHolding's default for what it asks ahead of the candidates it tests: nothing.
  struct NoAhead {
    void operator()(std::size_t) const {}
  };

  // The first candidate, in order, for which holds(index, answer) is true, answer being its
  // compact box's (compactAnswer); null when none. holds is asked only of the candidates whose
  // child mask and compact box do not settle that they miss the point, unless t_everyCandidate:
  // then of every candidate in order, with OUTSIDE for those (a filter in holds sees each before
  // its box is tested, as findCell promises). Blocks of up to 64 candidates have their masks read
  // at once, then the compact boxes of those whose mask lets them through asked for, each with
  // ahead(index) (a caller asks for what a test of the cell reads first), then are tested.
  template <bool t_everyCandidate = false, typename Holds, typename Ahead = NoAhead>
  const std::uint32_t* firstHolding(const Candidates& candidates, const KbVec3<double>& point,
                                    const Holds& holds, const Ahead& ahead = Ahead()) const {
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

  // The compact box's answer for the cell at linear index index and point (KxCompactBox::classify);
  // UNDECIDED for a cell without one. OUTSIDE and INSIDE are the box manager's answers too.
  KxCompactBox::Answer compactAnswer(std::size_t index, const KbVec3<double>& point) const {
    if (index >= this->m_numCompactBoxes) return KxCompactBox::UNDECIDED;
    return this->m_compactBoxes[index].classify(point);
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
    m_subtrees.reset();
    m_subtreePool.reset();
    m_once.reset();
    m_openOf.clear();
    m_open.clear();
    m_openEntries.reset();
    m_openSegments.clear();
    m_openSegments.shrink_to_fit();
    m_asideBoxes.clear();
    m_asideBoxes.shrink_to_fit();
    m_completeDepth.store(SIZE_MAX, std::memory_order_relaxed);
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
    FirstCounts first(n, std::min(this->m_maxDepth, s_firstLevels));
    const std::size_t numCompact = computeBoxes<Calculators...>(n, live, ids, first);
    buildLevels(n, first);
    this->m_numCompactBoxes = numCompact;
    computeDeepestMasks();
  }

 private:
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

  QuantisedBoxes quantisedBoxes() const {
    return QuantisedBoxes(this->m_compactBoxes.get(), this->m_boxQuantiser, m_asideBoxes);
  }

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

  // The count of the first levels (sortFirstLevels), made by the box pass: the chunks of cells of
  // the first levels' passes (at least s_firstChunk cells, at most s_maxFirstChunks chunks: they
  // depend on n alone), per chunk and tile of levels 1 to last (t, the tile number less one) the
  // chunk's live cells overlapping it, and per chunk its live cells (liveBefore[c + 1]; the sums
  // of the chunks before come later).
  struct FirstCounts {
    FirstCounts(std::size_t n, int lastLevel)
        : last(lastLevel),
          numTiles(Base::getNumTilesUpToLevel(lastLevel) - 1),
          chunkCells(std::max(s_firstChunk, (n + s_maxFirstChunks - 1) / s_maxFirstChunks)),
          numChunks((n + chunkCells - 1) / chunkCells),
          counts(kxMakeMappedArray<std::uint32_t>(numChunks * numTiles)),
          liveBefore(numChunks + 1, 0) {}
    int last;
    std::size_t numTiles, chunkCells, numChunks;
    KxLargeArray<std::uint32_t> counts;
    std::vector<std::size_t> liveBefore;
  };

  // Levels sorted straight from the cells (the first levels); the first tile of the last of them;
  // the levels of a subtree below it; per level of a subtree, where its starts begin (one per tile
  // below its root and one closing the last), then their end.
  static constexpr int s_firstLevels = 4;
  static constexpr std::size_t s_firstLevelTile = 585;
  static constexpr std::size_t s_subtreeLevels = Base::s_maxSupportedDepth - s_firstLevels;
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

  // The tree's first levels, from the quantised boxes of the box pass (a dead cell's is the empty
  // tile box). When tiles of the last of them split, the tree keeps their entries and the boxes
  // set aside for their subtrees, and points are quantised on the maximum depth.
  void buildLevels(std::size_t n, FirstCounts& firstCounts) {
    Leaves leaves;
    std::vector<Open> open;
    KxLargeArray<OpenEntry> entries;
    const QuantisedBoxes boxes = quantisedBoxes();
    const int depth = sortFirstLevels(n, boxes, firstCounts, leaves, open, entries);
    this->m_currentDepth = static_cast<std::size_t>(depth);
    if (open.empty()) {
      m_asideBoxes.clear();
      m_asideBoxes.shrink_to_fit();
      this->m_pointQuantiser.setUp(depth);
    } else {
      computeLeafMasks(leaves, 0, boxes);
      this->m_pointQuantiser.setUp(this->m_maxDepth);
      const std::size_t numTiles = Base::getNumTilesOnLevel(s_firstLevels);
      m_subtrees = kxMakeZeroedArray<Slot>(numTiles);
      m_openOf.assign(numTiles, s_notOpen);
      for (std::size_t o = 0; o < open.size(); ++o) {
        m_openOf[open[o].tile - s_firstLevelTile] = static_cast<std::uint32_t>(o);
      }
      m_once.reset(new tbb::collaborative_once_flag[open.size()]);
      // Subtrees take at least 5 bytes per entry of the open tiles: from huge pages when that
      // reaches the mapping threshold, else from the heap up to it; one block per open tile.
      m_subtreePool = std::make_unique<KxBlockPool>(
          5 * open.back().end < kxMappedArrayThreshold ? kxMappedArrayThreshold : 0, open.size());
      // Before those, the unused ends of the mappings of the entries and the compact boxes, which
      // live as long as the subtrees and whose last huge pages are resident already.
      for (const auto& [begin, bytes] : {kxMappedTail(entries), kxMappedTail(this->m_compactBoxes)})
        m_subtreePool->addSpare(begin, bytes);
      m_open = std::move(open);
      m_openEntries = std::move(entries);
    }
    m_childQuantiser.setUp(this->m_pointQuantiser.getDepth() + 1);
    setUpChildCuts();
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
  void computeLeafMasks(const Leaves& leaves, std::size_t first, const QuantisedBoxes& boxes) {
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
  void setUpChildCuts() {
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
  CompactCuts childCuts(const int first[3]) const {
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
  int sortFirstLevels(std::size_t n, const QuantisedBoxes& boxes, FirstCounts& firstCounts,
                      Leaves& leaves, std::vector<Open>& open, KxLargeArray<OpenEntry>& entries) {
    const int maxDepth = this->m_maxDepth;
    const std::size_t maxCells = static_cast<std::size_t>(this->m_maxCellPerTile);
    const int last = firstCounts.last;
    // Tiles of levels 1 to last; t is the tree's tile number less one.
    const std::size_t numTiles = firstCounts.numTiles;
    const std::size_t chunkCells = firstCounts.chunkCells;
    const std::size_t numChunks = firstCounts.numChunks;
    // Per chunk and tile: the chunk's cells overlapping the tile, then, from the totals on, those
    // of the chunks before it and finally where the chunk's next entry goes.
    KxLargeArray<std::uint32_t>& counts = firstCounts.counts;
    std::vector<std::size_t>& liveBefore = firstCounts.liveBefore;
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
    KxLargeArray<OpenEntry> next = kxMakeMappedArray<OpenEntry>(numNext);
    KxLargeArray<Index> cells = kxMakeMappedArray<Index>(numLeafEntries);
    // Where each leaf's entries start, and each open tile's (by its number on level last); null
    // for the others.
    std::vector<Index*> listed(numTiles, nullptr);
    std::vector<OpenEntry*> openBase(open.empty() ? 0 : Base::getNumTilesOnLevel(last), nullptr);
    for (std::size_t t = s_levelStart[firstListed]; t < numTiles; ++t) {
      if (start[t] == unlisted) continue;
      if (splits[t] != 0) {
        openBase[t - s_levelStart[last]] = next.get() + start[t];
      } else {
        listed[t] = cells.get() + start[t];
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
      forEachChunk(numChunks, [&](std::size_t c) {
        // Where the chunk's next entry of each listed tile goes; null for the others.
        const std::uint32_t* cursor = counts.get() + c * numTiles;
        std::vector<Index*> at(numTiles - firstTile);
        for (std::size_t t = firstTile; t < numTiles; ++t) {
          at[t - firstTile] = listed[t] != nullptr ? listed[t] + cursor[t] : nullptr;
        }
        std::vector<OpenEntry*> openAt(openBase.size());
        for (std::size_t m = 0; m < openBase.size(); ++m) {
          openAt[m] =
              openBase[m] != nullptr ? openBase[m] + cursor[s_levelStart[last] + m] : nullptr;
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
    return depth;
  }

  // The count of sortFirstLevels for one chunk of cells, made by the box pass as it computes
  // their quantised boxes: per tile of levels 1 to last (at most s_firstLevels), the live cells
  // overlapping it, into count (by tile number less one), as forEachTile visits them, and the live
  // cells. A cell is counted on level last only, once per tile of that level it overlaps, in the
  // tile's class (forEachLastTile): a tile of class c stands for the cell on levels last - c to
  // last, and every tile the cell overlaps on a level has exactly one tile below it standing for
  // the cell there, so the count of a tile of level k is the sum of the classes last - k and up
  // over the tiles of level last below it (finish). A box crossed on level last (a minimum above
  // its maximum) may still meet tiles above it and is counted by forEachTile.
  class ChunkCount {
   public:
    ChunkCount(const KxCellOctree& tree, int last, std::uint32_t* count)
        : m_last(last),
          m_shift(tree.m_maxDepth - last),
          m_lastTiles(last == 0 ? 0 : Base::getNumTilesOnLevel(last)),
          m_count(count),
          m_tree(&tree) {
      std::fill_n(count, Base::getNumTilesUpToLevel(last) - 1, 0u);
      // The thread's zeroed scratch, or one of its own while another count on this thread holds
      // it (a box computation that waits for parallel work may start another chunk here).
      static thread_local CountScratch kept;
      m_scratch = &kept;
      if (kept.busy) {
        m_own = std::make_unique<CountScratch>();
        m_scratch = m_own.get();
      }
      m_scratch->busy = true;
      if (m_scratch->spans.empty()) {
        const std::size_t lastTiles = Base::getNumTilesOnLevel(s_firstLevels);
        m_scratch->spans.assign(8 * lastTiles, 0u);
        m_scratch->classes.assign(static_cast<std::size_t>(s_firstLevels) * lastTiles, 0u);
      }
      m_spans = m_scratch->spans.data();
      m_classes = m_scratch->classes.data();
    }
    ~ChunkCount() { m_scratch->busy = false; }
    ChunkCount(const ChunkCount&) = delete;
    ChunkCount& operator=(const ChunkCount&) = delete;

    // Counts a live cell of quantised box q. A box over at most two tiles of level last per axis
    // is counted by its span (the axes on which it reaches the next tile) and its lowest corner's
    // tile, without a branch; finish hands it to the classes as forEachLastTile would.
#if defined(__SSE2__)
    // add of the quantised box in the 16-bit lanes 0 to 5 of box.
    __attribute__((always_inline)) std::uint32_t add(__m128i box) {
      ++numLive;
      if (m_last == 0) return s_notTilesBit;
      const __m128i tiles = _mm_sra_epi16(box, _mm_cvtsi32_si128(m_shift));
      // Lanes 0 to 2: the maximum's tile less the minimum's, 0 or 1 when the box spans at most two.
      const __m128i one = _mm_set1_epi16(1);
      const __m128i wide = _mm_sub_epi16(_mm_srli_si128(tiles, 6), tiles);
      const __m128i within = _mm_cmpeq_epi16(_mm_subs_epu16(wide, one), _mm_setzero_si128());
      if ((_mm_movemask_epi8(within) & 0x3f) != 0x3f) {
        addSpread(box);
        return s_notTilesBit;
      }
      const unsigned span = static_cast<unsigned>(_mm_movemask_epi8(
                                _mm_packs_epi16(_mm_cmpeq_epi16(wide, one), _mm_setzero_si128()))) &
                            7u;
      // x | y << 4 | z << 8 of the lowest corner's tile: x + 16 y and 256 z in lanes 0 and 1.
      const __m128i packed = _mm_madd_epi16(tiles, _mm_setr_epi16(1, 16, 256, 0, 0, 0, 0, 0));
      const unsigned corner = static_cast<unsigned>(
          _mm_cvtsi128_si32(_mm_add_epi32(packed, _mm_srli_epi64(packed, 32))));
      ++m_spans[8 * corner + span];
      return (corner | span << 12) << s_tilesShift;
    }
#endif

    // Counts a live cell of quantised box q; returns the octree's bits of its tiles of level last
    // for its compact box's word (s_tilesShift).
    __attribute__((always_inline)) std::uint32_t add(const KxTileBox& q) {
#if defined(__SSE2__)
      return add(q.packed());
#else
      ++numLive;
      if (m_last == 0) return s_notTilesBit;
      const int shift = m_shift;
      const int t[6] = {q.v[0] >> shift, q.v[1] >> shift, q.v[2] >> shift,
                        q.v[3] >> shift, q.v[4] >> shift, q.v[5] >> shift};
      unsigned span = 0;
      for (int a = 0; a < 3; ++a) {
        const int wide = t[a + 3] - t[a];
        if (wide < 0 || wide > 1) {
          addSpread(q);
          return s_notTilesBit;
        }
        span |= static_cast<unsigned>(wide) << a;
      }
      const unsigned corner = static_cast<unsigned>(t[0]) | static_cast<unsigned>(t[1]) << 4 |
                              static_cast<unsigned>(t[2]) << 8;
      ++m_spans[8 * corner + span];
      return (corner | span << 12) << s_tilesShift;
#endif
    }

    // The spans into the classes (as forEachLastTile visits the tiles of each), then level k from
    // the classes last - k and up, summed into the last class, over the tiles below; the scratch
    // is left zeroed.
    void finish() {
      const int last = m_last;
      if (last == 0) return;
      const std::size_t lastTiles = m_lastTiles;
      std::uint32_t* in = m_classes;
      const int top = last - 1;
      std::uint32_t* corner = in + static_cast<std::size_t>(top) * lastTiles;
      const int side = 1 << last;
      for (int z = 0; z < side; ++z) {
        for (int y = 0; y < side; ++y) {
          for (int x = 0; x < side; ++x) {
            const std::size_t m = s_spread[x] | s_spread[y] << 1 | s_spread[z] << 2;
            std::uint32_t* spans = m_spans + 8 * static_cast<std::size_t>(x | y << 4 | z << 8);
            corner[m] += spans[0];
            spans[0] = 0;
            if (!anySpread(spans)) continue;
            // Per axis, the tile past the corner and its class; the sets of those axes a span
            // reaches get the cells of every span holding the set (forEachLastTile).
            const std::uint32_t k1 = spans[1], k2 = spans[2], k3 = spans[3], k4 = spans[4];
            const std::uint32_t k5 = spans[5], k6 = spans[6], k7 = spans[7];
            std::fill_n(spans + 1, 7, 0u);
            // (The last tile on an axis has no span reaching past it.)
            const auto flip = [side](int c) {
              return c + 1 < side ? s_spread[c] ^ s_spread[c + 1] : std::size_t(0);
            };
            const std::size_t fx = flip(x), fy = flip(y) << 1, fz = flip(z) << 2;
            const int cx = upperClass(x + 1, top), cy = upperClass(y + 1, top);
            const int cz = upperClass(z + 1, top);
            const auto add = [&](int c, std::size_t t, std::uint32_t k) {
              if (k != 0) in[static_cast<std::size_t>(c) * lastTiles + t] += k;
            };
            add(cx, m ^ fx, k1 + k3 + k5 + k7);
            add(cy, m ^ fy, k2 + k3 + k6 + k7);
            add(cz, m ^ fz, k4 + k5 + k6 + k7);
            add(std::min(cx, cy), m ^ fx ^ fy, k3 + k7);
            add(std::min(cx, cz), m ^ fx ^ fz, k5 + k7);
            add(std::min(cy, cz), m ^ fy ^ fz, k6 + k7);
            add(std::min(cx, std::min(cy, cz)), m ^ fx ^ fy ^ fz, k7);
            corner[m] += k1 + k2 + k3 + k4 + k5 + k6 + k7;
          }
        }
      }
      std::uint32_t* sum = corner;
      for (int level = 1; level <= last; ++level) {
        if (level > 1) {
          std::uint32_t* add = in + static_cast<std::size_t>(last - level) * lastTiles;
          for (std::size_t m = 0; m < lastTiles; ++m) {
            sum[m] += add[m];
            add[m] = 0;
          }
        }
        const std::size_t below = std::size_t(1) << (3 * (last - level));
        std::uint32_t* out = m_count + s_levelStart[level];
        const std::size_t onLevel = Base::getNumTilesOnLevel(level);
        for (std::size_t p = 0; p < onLevel; ++p) {
          std::uint32_t total = 0;
          for (std::size_t m = p * below; m < (p + 1) * below; ++m) total += sum[m];
          out[p] += total;
        }
      }
      std::fill_n(sum, lastTiles, 0u);
    }

    std::size_t numLive = 0;

   private:
#if defined(__SSE2__)
    __attribute__((noinline)) void addSpread(__m128i box) { addSpread(KxTileBox::unpacked(box)); }
#endif
    // add for a box over more than two tiles of level last on an axis, or crossed there.
    __attribute__((noinline)) void addSpread(const KxTileBox& q) {
      std::uint32_t* in = m_classes;
      const std::size_t lastTiles = m_lastTiles;
      const bool ordered =
          forEachLastTile(q, m_shift, m_last, [in, lastTiles](std::size_t m, int c) {
            ++in[static_cast<std::size_t>(c) * lastTiles + m];
          });
      if (ordered) return;
      std::uint32_t* count = m_count;
      m_tree->forEachTile(q, 1, m_last, [count](std::size_t t) { ++count[t]; });
    }

    // Whether spans 1 to 7 of a tile hold any cell.
    static bool anySpread(const std::uint32_t* spans) {
#if defined(__SSE2__)
      const __m128i any =
          _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(spans)),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(spans + 4)));
      return _mm_movemask_epi8(_mm_cmpeq_epi32(any, _mm_setzero_si128())) != 0xffff;
#else
      for (int span = 1; span < 8; ++span) {
        if (spans[span] != 0) return true;
      }
      return false;
#endif
    }

    // Per tile of level s_firstLevels (x | y << 4 | z << 8, level last using those of its tiles)
    // and span, the cells of that lowest corner and span; per class and tile of level last, the
    // cells the tile stands for. Zeroed between counts.
    struct CountScratch {
      std::vector<std::uint32_t> spans, classes;
      bool busy = false;
    };

    int m_last, m_shift;
    std::size_t m_lastTiles;
    std::uint32_t* m_count;
    const KxCellOctree* m_tree;
    CountScratch* m_scratch;
    std::unique_ptr<CountScratch> m_own;
    std::uint32_t* m_spans;
    std::uint32_t* m_classes;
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

  // The fill of sortFirstLevels for the cells [begin, end): every live cell written into each
  // tile of levels from to last it overlaps whose next[t - s_levelStart[from]] (t the tile number
  // less one) is not null, which then moves on, or into each open tile (open).
  template <typename SegmentStarts>
  void fillChunk(const QuantisedBoxes& boxes, std::size_t begin, std::size_t end, int from,
                 int last, Index** next, const OpenFill<SegmentStarts>& open) const {
    OpenEntry** openAt = open.at;
    const std::size_t openFirst = open.first;
    const auto put = [ next, openAt, openFirst ](std::size_t t, std::size_t index)
        __attribute__((always_inline)) {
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

  // Whether q lies in one tile of level last (1 to s_firstLevels; shift is the maximum depth less
  // last), the tile forEachLastTile then visits alone: m receives its number on that level.
  __attribute__((always_inline)) static bool oneLastTile(const KxTileBox& q, int shift,
                                                         std::size_t& m) {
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
  template <typename F>
  static bool forEachLastTile(const KxTileBox& q, int shift, int last, const F& f) {
    return forEachLastTileOf(q.v[0] >> shift, q.v[1] >> shift, q.v[2] >> shift, q.v[3] >> shift,
                             q.v[4] >> shift, q.v[5] >> shift, last, f);
  }

  // forEachLastTile for the tiles [x0, x1] x [y0, y1] x [z0, z1] of level last.
  template <typename F>
  static bool forEachLastTileOf(int x0, int y0, int z0, int x1, int y1, int z1, int last,
                                const F& f) {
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

  // The class of a tile past the lowest corner at coordinate c (1 to 15) on an axis: the levels
  // whose tiles start there, the trailing zero bits of c (at most top).
  static int upperClass(int c, int top) {
    return std::min(top, __builtin_ctz(static_cast<unsigned>(c) | 16u));
  }

  // forEachLastTile for a q spanning more than two tiles on an axis.
  template <typename F>
  __attribute__((noinline)) static void forEachWideTile(int x0, int y0, int z0, int x1, int y1,
                                                        int z1, int top, const F& f) {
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

  // The subtree of the level-s_firstLevels tile t (its number on that level), built by the first
  // query that reaches it; null for a tile that does not split. Once built it is read without a
  // lock; a query reaching a subtree being built waits for that one only.
  const Subtree* subtreeAt(std::size_t t) const {
    const Subtree* subtree = m_subtrees[t].subtree.load(std::memory_order_acquire);
    return subtree != nullptr ? subtree : buildSubtreeAt(t);
  }

  // subtreeAt for a subtree not seen built: out of line, so that look-ups inline the rest.
  __attribute__((noinline)) const Subtree* buildSubtreeAt(std::size_t t) const {
    const std::uint32_t o = m_openOf[t];
    if (o == s_notOpen) return nullptr;
    tbb::collaborative_call_once(m_once[o], [&] {
      Slot& slot = m_subtrees[t];
      slot.subtree.store(buildSubtree(m_open[o], slot), std::memory_order_release);
    });
    return m_subtrees[t].subtree.load(std::memory_order_acquire);
  }

  // The levels below the open tile root, one at a time, as the whole tree has them: per tile,
  // the children each entry overlaps (two compares per axis against the tile's middle), their
  // counts, and the entries written into the leaves or the split children's entries, in the
  // tile's order. The fill reads each entry's box once and forms the masks of all its children at
  // once (TileCuts, CompactCuts), which the leaves keep and the split children count and fill by
  // on the next level: the leaves above the maximum depth get the children their entries'
  // quantised boxes overlap, those on it the children their compact boxes meet. Returns the
  // subtree's block: the record, the starts, the entries and the masks, from the tree's pool;
  // copy receives the look-up's copy of the record and the first level's starts.
  const Subtree* buildSubtree(const Open& root, Slot& copy) const {
    const int maxDepth = this->m_maxDepth;
    const std::size_t maxCells = static_cast<std::size_t>(this->m_maxCellPerTile);
    const QuantisedBoxes boxes = quantisedBoxes();
    const KxCompactBox* compact = this->m_compactBoxes.get();
    const std::size_t numCompact = this->m_numCompactBoxes;
    // A tile of the level being split: its number below root on its level, its box, its entries.
    struct Tile {
      std::size_t local;
      KxTileBox box;
      std::size_t begin, end;
    };
    // A leaf: its number below root on its level and the end of its entries.
    struct LeafEnd {
      std::size_t local, end;
    };
    // Kept per thread from one subtree to the next: a build allocates its block only. Beside each
    // entry of the tiles being split, the children of its tile it overlaps.
    struct Scratch {
      std::vector<Tile> open[2];
      std::vector<Index> entries[2];
      std::vector<unsigned char> entryMasks[2];
      std::vector<Index> cells[s_subtreeLevels];
      std::vector<unsigned char> masks[s_subtreeLevels];
      std::vector<LeafEnd> leaves[s_subtreeLevels];
      std::vector<Index> rootCells;
      std::vector<KxTileBox> rootBoxes;
    };
    static thread_local Scratch kept;
    std::vector<Tile>& open = kept.open[0];
    std::vector<Tile>& nextOpen = kept.open[1];
    std::vector<Index>* scratch = kept.entries;
    std::vector<Index>* cells = kept.cells;
    std::vector<unsigned char>* masks = kept.masks;
    std::vector<LeafEnd>* leaves = kept.leaves;
    open.assign(1, Tile{0, root.box, 0, root.end - root.begin});
    for (std::size_t k = 0; k < s_subtreeLevels; ++k) {
      cells[k].clear();
      masks[k].clear();
      leaves[k].clear();
    }
    // The root's cells from their segments' offsets, and their quantised boxes, each made once
    // here: the levels below carry an entry's place among the root's entries (its local index),
    // which gives its box from rootBoxes (not from all over the compact boxes) and its cell from
    // rootCells. The first level's entries are the root's, in order (kept in the second entries'
    // scratch, which the fill first writes on the second level below the root).
    const std::size_t numRootEntries = root.end - root.begin;
    std::vector<Index>& rootCells = kept.rootCells;
    std::vector<KxTileBox>& rootBoxes = kept.rootBoxes;
    rootCells.resize(numRootEntries);
    rootBoxes.resize(numRootEntries);
    {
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
    }
    std::vector<Index>& rootEntries = kept.entries[1];
    rootEntries.resize(numRootEntries);
    const Index* in = rootEntries.data();
    // The root's children of its entries; those of the levels below come from the fill.
    const unsigned char* inMasks = nullptr;
    {
      std::vector<unsigned char>& rootMasks = kept.entryMasks[1];
      rootMasks.resize(numRootEntries);
      const int edge = 1 << (maxDepth - s_firstLevels - 1);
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
      inMasks = rootMasks.data();
    }
    int level = s_firstLevels;
    for (int slot = 0; !open.empty(); slot ^= 1) {
      ++level;  // the children's
      const std::size_t k = static_cast<std::size_t>(level - s_firstLevels - 1);
      const bool canSplit = level < maxDepth;
      const bool withMasks = canSplit || numCompact > 0;
      const int edge = 1 << (maxDepth - level);
      std::vector<Index>& next = scratch[slot];
      std::vector<unsigned char>& nextMasks = kept.entryMasks[slot];
      next.clear();
      nextMasks.clear();
      nextOpen.clear();
      std::vector<Index>& out = cells[k];
      for (const Tile& tile : open) {
        const std::size_t numEntries = tile.end - tile.begin;
        const Index* entries = in + tile.begin;
        const unsigned char* entryMasks = inMasks + tile.begin;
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
        childBoxes(tile.box, edge, children);
        // Where the tile's next entry of each child goes: split children in next, leaves in out.
        std::size_t at[8];
        unsigned split = 0;
        for (unsigned child = 0; child < 8; ++child) {
          const std::size_t count = counts[child];
          const std::size_t local = 8 * tile.local + child;
          if (canSplit && count > maxCells) {
            split |= 1u << child;
            at[child] = next.size();
            nextOpen.push_back(Tile{local, children[child], at[child], at[child] + count});
            next.resize(next.size() + count);
          } else {
            at[child] = out.size();
            if (count > 0) leaves[k].push_back(LeafEnd{local, out.size() + count});
            out.resize(out.size() + count);
          }
        }
        Index* dst[8];
        for (unsigned child = 0; child < 8; ++child) {
          dst[child] = ((split >> child) & 1u ? next.data() : out.data()) + at[child];
        }
        if (!withMasks) {
          for (std::size_t e = 0; e < numEntries; ++e) {
            // The children the entry overlaps, lowest first.
            const Index cell = rootCells[entries[e]];
            for (unsigned mask = entryMasks[e]; mask != 0; mask &= mask - 1) {
              *dst[__builtin_ctz(mask)]++ = cell;
            }
          }
          continue;
        }
        masks[k].resize(out.size());
        nextMasks.resize(next.size());
        // Per child, where its entries and their masks go and its next entry's place there: one
        // cursor for both.
        Index* base[8];
        unsigned char* maskBase[8];
        for (unsigned child = 0; child < 8; ++child) {
          const bool isSplit = ((split >> child) & 1u) != 0;
          base[child] = isSplit ? next.data() : out.data();
          maskBase[child] = isSplit ? nextMasks.data() : masks[k].data();
        }
        // Writes every entry into the children it overlaps, lowest first, with its mask there:
        // its local index into a split child, its cell into a leaf.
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
      checkBlockSize(out.size());
      in = next.data();
      inMasks = nextMasks.data();
      open.swap(nextOpen);
    }
    const int depth = level;

    // The block: the record, then the starts, the entries and the masks of each level.
    const std::size_t numLevels = static_cast<std::size_t>(depth - s_firstLevels);
    std::size_t numCells = 0;
    for (std::size_t k = 0; k < numLevels; ++k) numCells += cells[k].size();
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
      auto leaf = leaves[k].begin();
      for (std::size_t t = 0; t < numTiles; ++t) {
        out[t] = start;
        if (leaf != leaves[k].end() && leaf->local == t) {
          start = static_cast<std::uint32_t>((leaf++)->end);
          cover[k] += std::size_t(1) << (3 * (numLevels - 1 - k));
        }
      }
      out[numTiles] = start;
      subtree->cellsAt[k] = static_cast<std::uint32_t>(at);
      std::copy(cells[k].begin(), cells[k].end(), block + at);
      if (!masks[k].empty()) {
        subtree->maskLevels = static_cast<std::uint8_t>(subtree->maskLevels | (1u << k));
        std::copy(masks[k].begin(), masks[k].end(), masksOut + (at - firstCell));
      }
      at += cells[k].size();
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
    // A scratch grown by a crowded tile is not kept.
    std::size_t held = kept.entries[0].capacity() + kept.entries[1].capacity() +
                       kept.rootCells.capacity() + 3 * kept.rootBoxes.capacity();
    for (std::size_t k = 0; k < s_subtreeLevels; ++k) held += kept.cells[k].capacity();
    if (held > s_maxKeptScratch) kept = Scratch();
    return subtree;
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

  // The open tiles (those of level s_firstLevels that split), their entries and the quantised
  // boxes that the compact boxes do not give (by index), kept for the subtrees; per tile of that
  // level, its slot (the subtree null before the build and for a tile that does not split) and its
  // index in m_open (s_notOpen for the others); per open tile the once of its build. The subtrees'
  // blocks come from m_subtreePool. m_completeDepth is the tree's depth once every subtree is
  // built, SIZE_MAX before.
  std::vector<Open> m_open;
  KxLargeArray<OpenEntry> m_openEntries;
  // Per tile of level s_firstLevels (its number there) and segment of s_segmentMask + 1 cells, the
  // tile's entries before the segment's (m_numSegments + 1 per tile, the last its count); empty
  // without open tiles.
  std::vector<std::uint32_t> m_openSegments;
  std::size_t m_numSegments = 0;
  std::vector<AsideBox> m_asideBoxes;
  KxZeroedArray<Slot> m_subtrees;
  std::vector<std::uint32_t> m_openOf;
  std::unique_ptr<tbb::collaborative_once_flag[]> m_once;
  std::unique_ptr<KxBlockPool> m_subtreePool;
  mutable std::atomic<std::size_t> m_completeDepth{SIZE_MAX};

  // Per entry of the leaves on the current depth, from the one at m_deepestFirst in their block,
  // the mask computeDeepestMasks gives; null when the build made none. m_childQuantiser places
  // points on the next depth.
  KxLargeArray<unsigned char> m_deepestMasks;
  std::uint32_t m_deepestFirst = 0;
  KxCellOctreeQuantiser m_childQuantiser{this->m_box};
  // The cuts of setUpChildCuts: per axis, one per tile coordinate on the quantiser's depth.
  std::vector<float> m_childCuts;
  // Per side, the masks of kxChildMaskTable.
  static constexpr std::array<std::uint64_t, 64> s_childMaskTables[2] = {kxChildMaskTable(0),
                                                                         kxChildMaskTable(1)};

  // Levels sorted straight from the cells, and the chunks of cells of their passes: at least
  // s_firstChunk cells, at most s_maxFirstChunks chunks.
  // Entries a thread's subtree scratch keeps at most between builds.
  static constexpr std::size_t s_maxKeptScratch = std::size_t(1) << 20;
  // Entries ahead whose quantised boxes a subtree build asks for.
  static constexpr std::size_t s_prefetch = 16;
  static constexpr std::size_t s_firstChunk = 8192;
  // Cells whose boxes the box pass computes before it stores them.
  static constexpr std::size_t s_batch = 16;
  static constexpr std::size_t s_maxFirstChunks = 64;
  // Tile number less one of the first tile of level 1 to s_firstLevels + 1.
  static constexpr std::size_t s_levelStart[s_firstLevels + 2] = {0, 0, 8, 72, 584, 4680};
  // Bits 0 to 3 of the index at bits 0, 3, 6 and 9.
  static constexpr std::size_t s_spread[16] = {0,   1,   8,   9,   64,  65,  72,  73,
                                               512, 513, 520, 521, 576, 577, 584, 585};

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

  // The box pass: per cell of [0, n), its compact box (a dead cell's is the empty box's) with the
  // steps of its quantised box (QuantisedBoxes; those kept aside go to m_asideBoxes in index
  // order), by the chunks of first, whose count it makes as it goes (ChunkCount). On the module's
  // arena unless loops are serial; a chunk walks its cells in order (ids.start at its first, then
  // ids.next), s_batch boxes at a time computed, then stored and counted. When boxes throw, the
  // exception of the lowest index is rethrown after the pass, as a serial loop would throw it;
  // chunks past a known failure may be skipped. Returns how many compact boxes serve queries once
  // the build completes.
  template <typename... Calculators, typename Live, typename Ids>
  std::size_t computeBoxes(std::size_t n, const Live& live, const Ids& ids, FirstCounts& first) {
    using Storage = typename KxCellBbox<T>::StorageManager;
    const auto* storage = dynamic_cast<const Storage*>(this->m_cellBbox->getManager());
    this->m_compactBoxes = kxMakeMappedArray<KxCompactBox>(n);
    KxCompactBox* compact = this->m_compactBoxes.get();
    std::vector<std::vector<AsideBox>> asides(first.numChunks);
    std::atomic<std::size_t> firstFailed{SIZE_MAX};
    std::exception_ptr failure;
    std::mutex failureLock;
    // Every box written once, as the pass first touches the arrays' pages.
    // boxesFor() gives each chunk its boxesOf, which boxesOf(first, count, at, boxes, live, done)
    // writes the boxes of the cells first to first + count - 1 (at the position of first, moved
    // past them) and whether each is live, done being the one it reached when a box throws.
    const auto pass = [&](const auto& boxesFor) {
      forEachChunk(first.numChunks, [&](std::size_t c) {
        const std::size_t begin = c * first.chunkCells;
        const std::size_t end = std::min(n, begin + first.chunkCells);
        ChunkCount count(*this, first.last, first.counts.get() + c * first.numTiles);
        if (begin < firstFailed.load(std::memory_order_relaxed)) {
          std::size_t batch = begin, done = 0;
          try {
            auto at = ids.start(begin);
            auto boxesOf = boxesFor();
            KxBox3d boxes[s_batch];
            unsigned char alive[s_batch];
            for (; batch < end; batch += s_batch) {
              const std::size_t m = std::min(s_batch, end - batch);
              boxesOf(batch, m, at, boxes, alive, done);
              storeBoxes(boxes, alive, batch, m, compact, asides[c], count);
            }
          } catch (...) {
            const std::size_t index = batch + done;
            std::lock_guard<std::mutex> guard(failureLock);
            if (index < firstFailed.load(std::memory_order_relaxed)) {
              firstFailed.store(index, std::memory_order_relaxed);
              failure = std::current_exception();
            }
          }
        }
        count.finish();
        first.liveBefore[c + 1] = count.numLive;
      });
      if (failure) std::rethrow_exception(failure);
      std::size_t numAside = 0;
      for (const auto& chunk : asides) numAside += chunk.size();
      m_asideBoxes.reserve(numAside);
      for (const auto& chunk : asides) {
        m_asideBoxes.insert(m_asideBoxes.end(), chunk.begin(), chunk.end());
      }
    };
    // boxesOf from boxOf(index, at, box), which writes the box of a live cell and returns true,
    // false for a dead one.
    const auto oneByOne = [&](const auto& boxOf) {
      return [&] {
        return [&](std::size_t batch, std::size_t m, auto& at, KxBox3d* boxes, unsigned char* alive,
                   std::size_t& done) {
          for (std::size_t i = 0; i < m; ++i, ids.next(at)) {
            done = i;
            alive[i] = boxOf(batch + i, at, boxes[i]);
          }
        };
      };
    };
    if (storage != nullptr) {
      const std::size_t stored = storage->getBoxes().size();
      pass(oneByOne([&](std::size_t index, const auto& at, KxBox3d& box) {
        if (!live(index, at)) return false;
        box = KxBox3d::empty();
        if (index < stored) {
          box = storage->getBoxes()[index];
        } else {
          storage->copyBbox(box, ids.id(at));
        }
        return true;
      }));
      // The compact boxes past the stored boxes give the quantised boxes only.
      return std::min(n, stored);
    }
    KxCellBbox<T>::template passWith<Calculators...>(
        this->m_cellBbox->getCalculator(), [&](const auto* calculator) {
          using Calculator = std::remove_cv_t<std::remove_pointer_t<decltype(calculator)>>;
          if constexpr (KxHasBatchBoxes<Calculator, Ids>::value) {
            // A scratch per chunk, on the stack of the thread walking it.
            pass([&] {
              return [&, scratch = typename Calculator::BatchScratch()](
                         std::size_t batch, std::size_t m, auto& at, KxBox3d* boxes,
                         unsigned char* alive, std::size_t& done) mutable {
                calculator->computeBboxes(batch, m, ids, at, live, boxes, alive, done, scratch);
              };
            });
          } else {
            pass(oneByOne([&](std::size_t index, const auto& at, KxBox3d& box) {
              if (!live(index, at)) return false;
              box = KxBox3d::empty();
              calculator->computeBbox(ids.id(at), box);
              return true;
            }));
          }
        });
    return n;
  }

  // The compact boxes of the m (at most s_batch) cells from first from their boxes (alive[i]
  // false for a dead cell), with the steps from their float bounds' quantised bounds to their
  // double bounds' (each 0 or 1 inwards, else the box is set aside in aside); the live ones
  // counted.
  __attribute__((always_inline)) void storeBoxes(const KxBox3d* boxes, const unsigned char* alive,
                                                 std::size_t first, std::size_t m,
                                                 KxCompactBox* compact,
                                                 std::vector<AsideBox>& aside,
                                                 ChunkCount& count) const {
    KxCompactBox dead = KxCompactBox::enclosing(KxBox3d::empty());
    dead.inexact |= s_deadBit | s_notTilesBit;
    const KxCellOctreeQuantiser& quantiser = this->m_boxQuantiser;
    for (std::size_t i = 0; i < m; ++i) {
      KxCompactBox& c = compact[first + i];
      if (!alive[i]) {
        c = dead;
        continue;
      }
#if defined(__SSE2__)
      const __m128d d01 = _mm_loadu_pd(boxes[i].v), d23 = _mm_loadu_pd(boxes[i].v + 2);
      const __m128d d45 = _mm_loadu_pd(boxes[i].v + 4);
      c = KxCompactBox::enclosing(d01, d23, d45);
      const __m128i q = quantiser.quantisePacked(d01, d23, d45);
      const std::uint32_t tiles = count.add(q);
      c.inexact |= tiles;
      // Bounds that are floats quantise as their doubles: no step.
      if ((c.inexact & KxCompactBox::s_inexactBits) == 0) continue;
      const __m128 f0123 = _mm_loadu_ps(c.v);
      const __m128 f45 =
          _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c.v + 4)));
      const __m128i floor = quantiser.quantisePacked(
          _mm_cvtps_pd(f0123), _mm_cvtps_pd(_mm_movehl_ps(f0123, f0123)), _mm_cvtps_pd(f45));
      // The steps inwards: the maximum's lanes negated.
      const __m128i negate = _mm_setr_epi16(0, 0, 0, -1, -1, -1, 0, 0);
      const __m128i step = _mm_sub_epi16(_mm_xor_si128(_mm_sub_epi16(q, floor), negate), negate);
      const __m128i one = _mm_set1_epi16(1);
      const bool within = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(step, one),
                                                            _mm_setzero_si128())) == 0xffff;
      const unsigned steps = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(step, one), _mm_setzero_si128())));
#else
      c = KxCompactBox::enclosing(boxes[i]);
      const KxTileBox exact = quantiser.quantise(boxes[i]);
      const std::uint32_t tiles = count.add(exact);
      c.inexact |= tiles;
      // Bounds that are floats quantise as their doubles: no step.
      if ((c.inexact & KxCompactBox::s_inexactBits) == 0) continue;
      bool within = true;
      unsigned steps = 0;
      for (int a = 0; a < 6; ++a) {
        const int floor = quantiser.quantise(static_cast<double>(c.v[a]), a % 3);
        const int step = a < 3 ? exact.v[a] - floor : floor - exact.v[a];
        within = within && (step == 0 || step == 1);
        steps |= static_cast<unsigned>(step == 1) << a;
      }
#endif
      if (within) {
        c.inexact |= (steps & 0x3fu) << s_stepShift;
      } else {
        c.inexact |= s_asideBit;
#if defined(__SSE2__)
        const KxTileBox exact = KxTileBox::unpacked(q);
#endif
        aside.push_back(AsideBox{static_cast<Index>(first + i), exact});
      }
    }
  }

  bool isUpToDate() const {
    const std::size_t geometryStamp = this->m_builtGeometryStamp.load(std::memory_order_acquire);
    const std::size_t topologyStamp = this->m_builtTopologyStamp.load(std::memory_order_relaxed);
    return geometryStamp != SIZE_MAX &&
           this->m_changes.currentStamp(KxInput::Geometry) == geometryStamp &&
           this->m_changes.currentStamp(KxInput::Topology) == topologyStamp;
  }

  void rebuild(const KiGeometry& geometry, const KxGeometryBox* known) {
    this->m_builtGeometryStamp.store(SIZE_MAX, std::memory_order_relaxed);
    clear();
    this->m_numCompactBoxes = 0;
    this->m_compactBoxes.reset();
    // The geometry's two scans of its nodes at once in a parallel build, unless known holds their
    // answers at the geometry's current stamp.
    KbVec3<double> lo, hi;
    if (known != nullptr && known->geometry == &geometry &&
        known->stamp == this->m_changes.currentStamp(KxInput::Geometry)) {
      lo = known->min;
      hi = known->max;
    } else {
      KxParallel::invokeBoth([&] { lo = geometry.getMin(); }, [&] { hi = geometry.getMax(); });
    }
    setBox(lo, hi);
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

  void setBox(const KbVec3<double>& lo, const KbVec3<double>& hi) { this->m_box = boxOf(lo, hi); }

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
