// Octree of the cells of one volume mesh: which cells may hold a point.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "probe/KxCellDecompositionTree.h"

// Cells are sorted by their boxes, quantised at the maximum depth, into every leaf their box
// overlaps; a leaf splits when it holds more than M cells, except on the maximum depth. Lists
// keep the order of insertion. The tree is rebuilt lazily by refresh when the mesh's topology or
// geometry stamp changed; refresh and getCandidateCells may run on several threads at once, as
// long as the mesh does not change while other threads query it.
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
    if (!this->m_inputTimeStamps.isMeshChanged(nullptr)) return;
    try {
      rebuild(geometry);
    } catch (...) {
      this->m_inputTimeStamps.topologyStamp = SIZE_MAX;
      this->m_inputTimeStamps.geometryStamp = SIZE_MAX;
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

  // Sorts one cell into the tree, from the deepest existing node that holds its whole box.
  void insertCell(const T& id) override {
    const KxBox3d box = this->m_cellBbox->getManager()->getBbox(id);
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
      const KxTileBox q =
          this->m_boxQuantiser.quantise(this->m_cellBbox->getManager()->getBbox(id));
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

 private:
  bool isUpToDate() const {
    const std::size_t geometryStamp = this->m_builtGeometryStamp.load(std::memory_order_acquire);
    const std::size_t topologyStamp = this->m_builtTopologyStamp.load(std::memory_order_relaxed);
    return geometryStamp != SIZE_MAX &&
           this->m_inputTimeStamps.getGeometry()->getTimeStamp() == geometryStamp &&
           this->m_inputTimeStamps.getTopology()->getTimeStamp() == topologyStamp;
  }

  void rebuild(const KiGeometry& geometry) {
    this->m_builtGeometryStamp.store(SIZE_MAX, std::memory_order_relaxed);
    clear();
    setBox(geometry.getMin(), geometry.getMax());
    this->m_boxQuantiser.setUp(this->m_maxDepth);
    reservePool();
    growToLevel(0);
    const std::int16_t top = static_cast<std::int16_t>((1 << this->m_maxDepth) - 1);
    this->m_tileBoxes[0] = KxTileBox{{0, 0, 0, top, top, top}};
    this->m_cellBbox->prepare();
    this->insertAllCells();
    // Queries need only the tile lists.
    std::vector<bool>().swap(this->m_leafFlags);
    std::vector<KxTileBox>().swap(this->m_tileBoxes);
    this->m_freeLists.clear();
    this->m_inputTimeStamps.update(nullptr);
    this->m_builtTopologyStamp.store(this->m_inputTimeStamps.topologyStamp,
                                     std::memory_order_relaxed);
    this->m_builtGeometryStamp.store(this->m_inputTimeStamps.geometryStamp,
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

  static std::size_t mortonCode(const std::int16_t q[3]) {
    std::size_t m = 0;
    for (int b = 0; b < 10; ++b) {
      for (int a = 0; a < 3; ++a) {
        m |= static_cast<std::size_t>((q[a] >> b) & 1) << (3 * b + a);
      }
    }
    return m;
  }
};
