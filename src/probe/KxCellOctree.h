// Octree of the cells of one volume mesh: which cells may hold a point.
#pragma once

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

#include "framework/KxParallel.h"
#include "framework/KxTaskArena.h"
#include "framework/KxTriplet.h"
#include "probe/KxCellDecompositionTree.h"

// Cells are sorted by their boxes, quantised at the maximum depth, into every leaf their box
// overlaps; a leaf splits when it holds more than M cells, except on the maximum depth. Lists
// keep the order of insertion. The tree is rebuilt lazily by refresh when the mesh's topology or
// geometry stamp changed; refresh and getCandidateCells may run on several threads at once, as
// long as the mesh does not change while other threads query it. A build computes every cell box
// once, on the module's arena, and keeps a compact float box per cell that settles most of the
// queries' box tests without asking the mesh; the tree itself is the serial insertion's.
template <typename T>
class KxCellOctree : public KxCellDecompositionTree<T, 3> {
  using Base = KxCellDecompositionTree<T, 3>;

 public:
  using typename Base::CellList;
  // [first, second) of cell ids.
  using Range = std::pair<const T*, const T*>;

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
      releaseBuildBoxes();
      this->m_changes.invalidate();
      throw;
    }
  }

  // The cells listed in the leaf that holds point; empty outside the box or for a NaN
  // coordinate. Valid until the next rebuild; reads only.
  Range getCandidateCells(const KbVec3<double>& point) const {
    const Range none(this->m_emptyList.data(), this->m_emptyList.data());
    if (this->m_currentDepth == SIZE_MAX || !this->m_box.contains(point)) return none;
    std::size_t tile = getTileIndex(point);
    if (tile >= this->m_tileLists.size()) return none;  // a build that failed part-way
    for (;;) {
      if (const CellList* list = this->m_tileLists[tile]) {
        return Range(list->data(), list->data() + list->size());
      }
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

  // Whether the box of cell id (at linear index index) holds point, as the box manager answers;
  // the compact box answers first when it can.
  bool isPointInCellBox(const KbVec3<double>& point, std::size_t index, const T& id) const {
    if (index < this->m_numCompactBoxes) {
      const KxCompactBox::Answer answer = this->m_compactBoxes[index].classify(point);
      if (answer != KxCompactBox::UNDECIDED) return answer == KxCompactBox::INSIDE;
    }
    return this->m_cellBbox->isPointInBbox(point, id);
  }

  std::size_t linearIndex(std::size_t id) const { return id; }
  std::size_t linearIndex(const KxTriplet& id) const {
    return id.getI() + this->m_strideJ * id.getJ() + this->m_strideK * id.getK();
  }

  // Sorts one cell into the tree, from the deepest existing node that holds its whole box.
  void insertCell(const T& id) override {
    const KxBox3d box = boxForBuild(id);
    std::size_t tile = getTileIndex(box.getMin());
    std::size_t other = getTileIndex(box.getMax());
    int level = static_cast<int>(this->m_currentDepth);
    while (tile != other) {
      tile = (tile - 1) >> 3;
      other = (other - 1) >> 3;
      --level;
    }
    while (tile != 0 && this->m_leafFlags[(tile - 1) >> 3]) {
      tile = (tile - 1) >> 3;
      --level;
    }
    insertInTile(id, this->m_boxQuantiser.quantise(box), tile, level);
  }

  // Sizes the tile vectors for the levels 0 to level; existing entries stay.
  void growToLevel(int level) {
    this->m_currentDepth = static_cast<std::size_t>(level);
    this->m_pointQuantiser.setUp(level);
    const std::size_t tiles = Base::getNumTilesUpToLevel(level);
    this->m_tileLists.resize(tiles, nullptr);
    this->m_leafFlags.resize(tiles, true);
    this->m_tileBoxes.resize(tiles, KxTileBox::empty());
  }

  // Moves the cells of a leaf into its children and gives its list back to the pool.
  void splitTile(std::size_t tile, int level) {
    CellList* list = this->m_tileLists[tile];
    for (const T& id : *list) {
      const KxTileBox q = this->m_boxQuantiser.quantise(boxForBuild(id));
      insertInChildren(id, q, tile, level);
    }
    this->m_leafFlags[tile] = false;
    list->clear();
    this->m_freeLists.push_back(list);
    this->m_tileLists[tile] = nullptr;
  }

  // Empties the tree; pooled lists keep their storage for the next build.
  void clear() {
    this->m_freeLists.clear();
    for (std::size_t b = 0; b < this->m_listBlocks.size(); ++b) {
      for (std::size_t i = 0; i < this->m_listBlockSizes[b]; ++i) {
        CellList* list = &this->m_listBlocks[b][i];
        list->clear();
        this->m_freeLists.push_back(list);
      }
    }
    this->m_tileLists.clear();
    this->m_leafFlags.clear();
    this->m_tileBoxes.clear();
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

  // Marks the live cells of [0, n) in m_buildLive (live(index) answers), makes the box of every
  // live cell available to the build (computed now at its linear index, or read from the box
  // cache) and computes its compact box, in one parallel pass. idOf(index) is the cell id at a
  // linear index. The compact boxes serve queries once the build completes.
  template <typename Live, typename IdOf>
  void prepareBuildBoxes(std::size_t n, const Live& live, const IdOf& idOf) {
    using Storage = typename KxCellBbox<T>::StorageManager;
    const auto* storage = dynamic_cast<const Storage*>(this->m_cellBbox->getManager());
    const typename KxCellBbox<T>::Calculator* calculator = this->m_cellBbox->getCalculator();
    const std::size_t stored = storage != nullptr ? storage->getBoxes().size() : 0;
    this->m_buildLive.reset(new unsigned char[n]);
    this->m_buildBoxes.reset(storage == nullptr ? new KxBox3d[n] : nullptr);
    this->m_compactBoxes.reset(new KxCompactBox[n]);
    KxBox3d* boxes = this->m_buildBoxes.get();
    unsigned char* liveFlags = this->m_buildLive.get();
    KxCompactBox* compact = this->m_compactBoxes.get();
    forEachIndex(n, [&](std::size_t index) {
      KxBox3d box = KxBox3d::empty();
      liveFlags[index] = live(index) ? 1 : 0;
      if (liveFlags[index]) {
        if (storage == nullptr) {
          calculator->computeBbox(idOf(index), box);
        } else if (index < stored) {
          box = storage->getBoxes()[index];
        }
      }
      if (boxes != nullptr) boxes[index] = box;
      compact[index] = KxCompactBox::enclosing(box);
    });
    if (storage != nullptr) {
      this->m_buildBoxSource = storage->getBoxes().data();
      this->m_numBuildBoxes = std::min(n, stored);
    } else {
      this->m_buildBoxSource = boxes;
      this->m_numBuildBoxes = n;
    }
  }

  bool isBuildLive(std::size_t index) const { return this->m_buildLive[index] != 0; }

 private:
  const KxBox3d& boxForBuild(const T& id) {
    const std::size_t index = linearIndex(id);
    if (this->m_buildBoxSource != nullptr && index < this->m_numBuildBoxes) {
      return this->m_buildBoxSource[index];
    }
    return this->m_cellBbox->getManager()->getBbox(id);
  }

  // The compact boxes of the build (none unless its box pass ran) serve the queries; the build's
  // own boxes are freed.
  void publishCompactBoxes() {
    this->m_numCompactBoxes = this->m_buildBoxSource != nullptr ? this->m_numBuildBoxes : 0;
    releaseBuildBoxes();
  }

  void releaseBuildBoxes() {
    this->m_buildBoxes.reset();
    this->m_buildLive.reset();
    this->m_buildBoxSource = nullptr;
    this->m_numBuildBoxes = 0;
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
    reservePool();
    growToLevel(0);
    const std::int16_t top = static_cast<std::int16_t>((1 << this->m_maxDepth) - 1);
    this->m_tileBoxes[0] = KxTileBox{{0, 0, 0, top, top, top}};
    this->m_cellBbox->prepare();
    this->insertAllCells();
    publishCompactBoxes();
    // Queries need only the tile lists.
    std::vector<bool>().swap(this->m_leafFlags);
    std::vector<KxTileBox>().swap(this->m_tileBoxes);
    this->m_freeLists.clear();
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

  // At least min(n * 4 / M + 1, 8^D) free lists, the missing ones in one block.
  void reservePool() {
    const double estimate =
        std::floor(static_cast<double>(this->getNumCells()) * 4.0 / this->m_maxCellPerTile) + 1.0;
    const double cap = static_cast<double>(Base::getNumTilesOnLevel(this->m_maxDepth));
    const std::size_t wanted = static_cast<std::size_t>(std::min(estimate, cap));
    if (this->m_freeLists.size() < wanted) addBlock(wanted - this->m_freeLists.size());
  }

  void addBlock(std::size_t count) {
    this->m_listBlocks.push_back(std::make_unique<CellList[]>(count));
    this->m_listBlockSizes.push_back(count);
    this->m_numPooledLists += count;
    CellList* block = this->m_listBlocks.back().get();
    for (std::size_t i = 0; i < count; ++i) this->m_freeLists.push_back(&block[i]);
  }

  // A free list; when none is left, a new block of about a third of the pool, no more than the
  // current level can use.
  CellList* takeList() {
    if (this->m_freeLists.empty()) {
      const auto pooled = static_cast<long long>(this->m_numPooledLists);
      long long count = static_cast<long long>(0.33f * static_cast<float>(pooled)) + 1;
      const long long limit =
          static_cast<long long>(Base::getNumTilesOnLevel(static_cast<int>(this->m_currentDepth))) -
          pooled + 1;
      if (limit > 0 && limit < count) count = limit;
      addBlock(static_cast<std::size_t>(count));
    }
    CellList* list = this->m_freeLists.back();
    this->m_freeLists.pop_back();
    return list;
  }

  void insertInTile(const T& id, const KxTileBox& q, std::size_t tile, int level) {
    if (!this->m_leafFlags[tile]) {
      insertInChildren(id, q, tile, level);
      return;
    }
    if (this->m_tileLists[tile] == nullptr) this->m_tileLists[tile] = takeList();
    CellList* list = this->m_tileLists[tile];
    if (list->size() == list->capacity()) {
      list->reserve(static_cast<std::size_t>(static_cast<double>(list->size()) * 1.33 +
                                             this->m_maxCellPerTile));
    }
    list->push_back(id);
    if (list->size() <= static_cast<std::size_t>(this->m_maxCellPerTile) ||
        level == this->m_maxDepth) {
      return;
    }
    if (static_cast<std::size_t>(level) == this->m_currentDepth) growToLevel(level + 1);
    splitTile(tile, level);
  }

  void insertInChildren(const T& id, const KxTileBox& q, std::size_t tile, int level) {
    const int edge = 1 << (this->m_maxDepth - level - 1);
    for (int c = 0; c < 8; ++c) {
      const std::size_t child = 8 * tile + 1 + static_cast<std::size_t>(c);
      if (this->m_tileBoxes[child].isEmpty()) {
        KxTileBox box;
        this->getChildBox(c, edge, this->m_tileBoxes[tile].v, box.v, box.v + 3);
        this->m_tileBoxes[child] = box;
      }
      if (this->m_tileBoxes[child].overlaps(q)) insertInTile(id, q, child, level + 1);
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
