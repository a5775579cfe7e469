// The cell octree's box pass: every cell's compact box with the steps of its quantised box, and
// the count of the first levels made as it goes (ChunkCount). Part of KxCellOctree.h.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include "probe/KxCellOctree.h"

// The count of sortFirstLevels for one chunk of cells, made by the box pass as it computes
// their quantised boxes: per tile of levels 1 to last (at most s_firstLevels), the live cells
// overlapping it, into count (by tile number less one), as forEachTile visits them, and the live
// cells. A cell is counted on level last only, once per tile of that level it overlaps, in the
// tile's class (forEachLastTile): a tile of class c stands for the cell on levels last - c to
// last, and every tile the cell overlaps on a level has exactly one tile below it standing for
// the cell there, so the count of a tile of level k is the sum of the classes last - k and up
// over the tiles of level last below it (finish). A box crossed on level last (a minimum above
// its maximum) may still meet tiles above it and is counted by forEachTile.
template <typename T>
class KxCellOctree<T>::ChunkCount {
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
    const unsigned corner =
        static_cast<unsigned>(_mm_cvtsi128_si32(_mm_add_epi32(packed, _mm_srli_epi64(packed, 32))));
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
    const bool ordered = forEachLastTile(q, m_shift, m_last, [in, lastTiles](std::size_t m, int c) {
      ++in[static_cast<std::size_t>(c) * lastTiles + m];
    });
    if (ordered) return;
    std::uint32_t* count = m_count;
    m_tree->forEachTile(q, 1, m_last, [count](std::size_t t) { ++count[t]; });
  }

  // Whether spans 1 to 7 of a tile hold any cell.
  static bool anySpread(const std::uint32_t* spans) {
#if defined(__SSE2__)
    const __m128i any = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(spans)),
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

// The box pass: per cell of [0, n), its compact box (a dead cell's is the empty box's) with the
// steps of its quantised box (QuantisedBoxes; those kept aside go to m_asideBoxes in index order),
// by the chunks of first, whose count it makes as it goes (ChunkCount); boxPass walks the chunks.
// Returns how many compact boxes serve queries once the build completes.
template <typename T>
template <typename... Calculators, typename Live, typename Ids>
inline std::size_t KxCellOctree<T>::computeBoxes(std::size_t n, const Live& live, const Ids& ids,
                                                 FirstCounts& first) {
  using Storage = typename KxCellBbox<T>::StorageManager;
  const auto* storage = dynamic_cast<const Storage*>(this->m_cellBbox->getManager());
  this->m_compactBoxes = kxMakeMappedArray<KxCompactBox>(n);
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
    boxPass(n, ids, first, oneByOne([&](std::size_t index, const auto& at, KxBox3d& box) {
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
          boxPass(n, ids, first, [&] {
            return [&, scratch = typename Calculator::BatchScratch()](
                       std::size_t batch, std::size_t m, auto& at, KxBox3d* boxes,
                       unsigned char* alive, std::size_t& done) mutable {
              calculator->computeBboxes(batch, m, ids, at, live, boxes, alive, done, scratch);
            };
          });
        } else {
          boxPass(n, ids, first, oneByOne([&](std::size_t index, const auto& at, KxBox3d& box) {
                    if (!live(index, at)) return false;
                    box = KxBox3d::empty();
                    calculator->computeBbox(ids.id(at), box);
                    return true;
                  }));
        }
      });
  return n;
}

// The walk of the box pass over the chunks of first. boxesFor() gives each chunk its boxesOf, which
// boxesOf(first, count, at, boxes, live, done) writes the boxes of the cells first to first +
// count - 1 (at the position of first, moved past them) and whether each is live, done being the
// one it reached when a box throws. On the module's arena unless loops are serial; a chunk walks
// its cells in order (ids.start at its first, then ids.next), s_batch boxes at a time computed,
// then stored and counted; every box is written once, as the pass first touches the arrays'
// pages. When boxes throw, the exception of the lowest index is rethrown after the pass, as a
// serial loop would throw it; chunks past a known failure may be skipped.
template <typename T>
template <typename Ids, typename BoxesFor>
inline void KxCellOctree<T>::boxPass(std::size_t n, const Ids& ids, FirstCounts& first,
                                     const BoxesFor& boxesFor) {
  KxCompactBox* compact = this->m_compactBoxes.get();
  std::vector<std::vector<AsideBox>> asides(first.numChunks);
  std::atomic<std::size_t> firstFailed{SIZE_MAX};
  std::exception_ptr failure;
  std::mutex failureLock;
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
}

// The compact boxes of the m (at most s_batch) cells from first from their boxes (alive[i] false
// for a dead cell), with the steps from their float bounds' quantised bounds to their double
// bounds' (each 0 or 1 inwards, else the box is set aside in aside); the live ones counted.
template <typename T>
inline void KxCellOctree<T>::storeBoxes(const KxBox3d* boxes, const unsigned char* alive,
                                        std::size_t first, std::size_t m, KxCompactBox* compact,
                                        std::vector<AsideBox>& aside, ChunkCount& count) const {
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
    const __m128 f45 = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c.v + 4)));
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
