// Octree of the cells of one volume mesh: which cells may hold a point. This header is the
// driver: the class, its build as a sequence of named passes, and its state. The passes live in
// headers of their own, included at the end:
//   KxCellOctreeRecords.h      records and bit words (KxCellOctreeLayout), with their drawing
//   KxCellOctreeBoxPass.h      the box pass: compact boxes, quantised steps, first-level counts
//   KxCellOctreeFirstLevels.h  the first levels: totals, shape, fill, tile table, leaf masks
//   KxCellOctreeSubtrees.h     the subtrees below open tiles, built on demand
//   KxCellOctreeLookup.h       look-ups: candidates, deepest masks, tile queries
#pragma once

#include <tbb/blocked_range.h>
#include <tbb/collaborative_call_once.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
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
#include "probe/KxCellOctreeRecords.h"
#include "probe/KxGeometryBox.h"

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
class KxCellOctree : public KxCellDecompositionTree<T, 3>, private KxCellOctreeLayout {
  using Base = KxCellDecompositionTree<T, 3>;
  static_assert(s_subtreeLevels == Base::s_maxSupportedDepth - s_firstLevels,
                "a subtree holds the levels below the first ones");

 public:
  using typename Base::CellList;
  // [first, second) of linear cell indices.
  using Range = std::pair<const std::uint32_t*, const std::uint32_t*>;

  // The tree's box for a geometry whose getMin and getMax are lo and hi: theirs enlarged by 1 %
  // about its centre. No point outside it has a cell unless a curved cell bulges past the nodes
  // (getReach).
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
    inline std::uint64_t mayHoldFrom(std::size_t first, std::size_t n) const;
  };

  // The cells listed in the leaf that holds point; empty outside the box or for a NaN
  // coordinate. Valid until the next rebuild; reads only.
  Range getCandidateCells(const KbVec3<double>& point) const { return getCandidates(point).cells; }

  // getCandidateCells with the child masks. At most one of the point's tiles has a list: below an
  // open tile it is in the tile's subtree (built now when no query built it yet, on the calling
  // thread when serial), else on the first levels, where the level whose leaves cover most of the
  // box is read first, then the others from the deepest up to the shallowest level with leaves; a
  // subtree is read the same way.
  __attribute__((always_inline)) inline Candidates getCandidates(const KbVec3<double>& point,
                                                                 bool serial = false) const;

  // Builds every subtree that no query built yet (in parallel unless loops are serial) and
  // returns the tree's depth; SIZE_MAX while the tree is empty.
  inline std::size_t completeTree() const;

  // Deepest level with tiles; SIZE_MAX while the tree is empty. Builds every subtree first.
  std::size_t getCurrentDepth() const { return completeTree(); }
  // Tiles of the levels up to the current depth. Builds every subtree first.
  std::size_t getNumTiles() const {
    const std::size_t depth = completeTree();
    if (!m_subtrees) return this->m_numTiles;
    return Base::getNumTilesUpToLevel(static_cast<int>(depth));
  }
  // The list of a tile, none when it holds no cells. Builds every subtree first.
  inline std::optional<CellList> getTileList(std::size_t tile) const;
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
  inline std::size_t getTileIndex(const KbVec3<double>& point) const;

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
  inline const std::uint32_t* firstHolding(const Candidates& candidates,
                                           const KbVec3<double>& point, const Holds& holds,
                                           const Ahead& ahead = Ahead()) const;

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
    if (this->m_cellBbox->boxesPastNodes()) reachBoxes(n);
    buildLevels(n, first);
    this->m_numCompactBoxes = numCompact;
    computeDeepestMasks();
  }

 private:
  QuantisedBoxes quantisedBoxes() const {
    return QuantisedBoxes(this->m_compactBoxes.get(), this->m_boxQuantiser, m_asideBoxes);
  }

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

  // The box pass (KxCellOctreeBoxPass.h).
  class ChunkCount;
  template <typename... Calculators, typename Live, typename Ids>
  inline std::size_t computeBoxes(std::size_t n, const Live& live, const Ids& ids,
                                  FirstCounts& first);
  template <typename Ids, typename BoxesFor>
  inline void boxPass(std::size_t n, const Ids& ids, FirstCounts& first, const BoxesFor& boxesFor);
  __attribute__((always_inline)) inline void storeBoxes(
      const KxBox3d* boxes, const unsigned char* alive, std::size_t first, std::size_t m,
      KxCompactBox* compact, std::vector<AsideBox>& aside, ChunkCount& count) const;

  // The first levels (KxCellOctreeFirstLevels.h).
  struct FirstShape;
  inline int sortFirstLevels(std::size_t n, const QuantisedBoxes& boxes, FirstCounts& firstCounts,
                             Leaves& leaves, std::vector<Open>& open,
                             KxLargeArray<OpenEntry>& entries);
  inline int listEveryLiveCell(std::size_t n, const QuantisedBoxes& boxes,
                               const FirstCounts& firstCounts, Leaves& leaves);
  inline std::vector<std::size_t> sumFirstCounts(FirstCounts& firstCounts) const;
  inline FirstShape shapeFirstLevels(const FirstCounts& firstCounts,
                                     const std::vector<std::size_t>& totals, Leaves& leaves,
                                     std::vector<Open>& open) const;
  inline void fillFirstLevels(std::size_t n, const QuantisedBoxes& boxes,
                              const FirstCounts& firstCounts, const FirstShape& shape,
                              const std::vector<Open>& open, KxLargeArray<OpenEntry>& entries);
  template <typename SegmentStarts>
  inline void fillChunk(const QuantisedBoxes& boxes, std::size_t begin, std::size_t end, int from,
                        int last, Index** next, const OpenFill<SegmentStarts>& open) const;
  __attribute__((always_inline)) static inline bool oneLastTile(const KxTileBox& q, int shift,
                                                                std::size_t& m);
  template <typename F>
  static inline bool forEachLastTile(const KxTileBox& q, int shift, int last, const F& f);
  template <typename F>
  static inline bool forEachLastTileOf(int x0, int y0, int z0, int x1, int y1, int z1, int last,
                                       const F& f);
  template <typename F>
  __attribute__((noinline)) static void forEachWideTile(int x0, int y0, int z0, int x1, int y1,
                                                        int z1, int top, const F& f);
  template <typename F>
  inline void forEachTile(const KxTileBox& q, int from, int to, const F& f) const;
  inline void fillTileTable(int depth, const Leaves& leaves);
  inline void computeLeafMasks(const Leaves& leaves, std::size_t first,
                               const QuantisedBoxes& boxes);

  // The subtrees (KxCellOctreeSubtrees.h).
  inline const Subtree* subtreeAt(std::size_t t) const;
  __attribute__((noinline)) const Subtree* buildSubtreeAt(std::size_t t) const;
  inline const Subtree* buildSubtree(const Open& root, Slot& copy) const;
  inline void gatherRootEntries(const Open& root, SubtreeScratch& kept) const;
  inline void splitSubtreeLevel(int level, int slot, const Index* in, const unsigned char* inMasks,
                                SubtreeScratch& kept) const;
  inline unsigned placeChildren(const SubtreeTile& tile, int level, const unsigned char* entryMasks,
                                SubtreeScratch& kept, int slot, std::size_t at[8]) const;
  inline void fillChildren(const SubtreeTile& tile, int level, const Index* entries,
                           const unsigned char* entryMasks, SubtreeScratch& kept, int slot,
                           std::size_t at[8], unsigned split) const;
  inline const Subtree* writeSubtree(int depth, const SubtreeScratch& kept, Slot& copy) const;
  inline void childBoxes(const KxTileBox& parent, int edge, KxTileBox children[8]) const;

  // The masks of the deepest level and the point's child (KxCellOctreeLookup.h).
  inline void computeDeepestMasks();
  inline void setUpChildCuts();
  inline CompactCuts childCuts(const int first[3]) const;
  inline unsigned childOf(const KbVec3<double>& point, const std::int16_t q[3]) const;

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

  void setBox(const KbVec3<double>& lo, const KbVec3<double>& hi) {
    this->m_box = boxOf(lo, hi);
    this->m_reach = this->m_box;
  }

  // m_reach grown over the first n compact boxes but those of dead cells (and any other inverted
  // or NaN bound), which hold no point.
  void reachBoxes(std::size_t n) {
    KxBox3d& reach = this->m_reach;
    const KxCompactBox* boxes = this->m_compactBoxes.get();
    for (std::size_t i = 0; i < n; ++i) {
      const float* v = boxes[i].v;
      if (!(v[0] <= v[3] && v[1] <= v[4] && v[2] <= v[5])) continue;
      for (int a = 0; a < 3; ++a) {
        reach.v[a] = std::min(reach.v[a], static_cast<double>(v[a]));
        reach.v[a + 3] = std::max(reach.v[a + 3], static_cast<double>(v[a + 3]));
      }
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
};

#include "probe/KxCellOctreeBoxPass.h"
#include "probe/KxCellOctreeFirstLevels.h"
#include "probe/KxCellOctreeLookup.h"
#include "probe/KxCellOctreeSubtrees.h"
