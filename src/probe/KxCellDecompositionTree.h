// State of a cell octree: settings, tile vectors, list pool, box and quantisers.
#pragma once

#include <tbb/spin_mutex.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "framework/KxChangeTracker.h"
#include "framework/KxLargeArray.h"
#include "gridlux/KiGeometry.h"
#include "gridlux/KiTopology.h"
#include "platform/PoPreferences.h"
#include "probe/KxBox3d.h"
#include "probe/KxCellBbox.h"
#include "probe/KxCellOctreeQuantiser.h"
#include "probe/KxCompactBox.h"

// Tiles are numbered level after level, the root 0 on level 0, then the 8^L tiles of level L in
// Morton order from (8^L - 1) / 7 on; the children of tile n are 8n + 1 to 8n + 8. The settings
// are read once per tree:
//   GRIDLUX_OCTREE_CACHE_CELLBBOX     (false) store every cell box once per build;
//   GRIDLUX_OCTREE_MAX_DEPTH          (6)     maximum depth D, clamped to 0..9;
//   GRIDLUX_OCTREE_MAX_CELL_PER_TILE  (40)    cells a leaf holds before it splits, at least 1.
// The tile table is dense, one 32-bit start per tile of the first levels (at most 4); below them
// each subtree has its own dense starts, one per tile below its open tile.
template <typename T, int Dim>
class KxCellDecompositionTree {
  static_assert(Dim == 3, "only the three-dimensional tree exists");

 public:
  static constexpr int s_maxSupportedDepth = 9;

  // The cells of one leaf by linear index (an unstructured mesh's cell id; i + ni j + ni nj k of
  // an (i, j, k) cell): a view into the tree's flat blocks of 32-bit indices, valid until the next
  // build.
  class CellList {
   public:
    using value_type = std::uint32_t;
    using iterator = const std::uint32_t*;
    using const_iterator = const std::uint32_t*;

    CellList() = default;
    CellList(const std::uint32_t* first, const std::uint32_t* last)
        : m_first(first), m_last(last) {}
    const std::uint32_t* begin() const { return m_first; }
    const std::uint32_t* end() const { return m_last; }
    const std::uint32_t* data() const { return m_first; }
    std::size_t size() const { return static_cast<std::size_t>(m_last - m_first); }
    bool empty() const { return m_first == m_last; }
    bool operator==(const CellList& other) const {
      return std::equal(m_first, m_last, other.m_first, other.m_last);
    }
    bool operator!=(const CellList& other) const { return !(*this == other); }
    operator std::vector<std::size_t>() const { return std::vector<std::size_t>(m_first, m_last); }

   private:
    const std::uint32_t* m_first = nullptr;
    const std::uint32_t* m_last = nullptr;
  };

  virtual ~KxCellDecompositionTree() = default;
  KxCellDecompositionTree(const KxCellDecompositionTree&) = delete;
  KxCellDecompositionTree& operator=(const KxCellDecompositionTree&) = delete;

  virtual KxTileBox getTileBox(std::size_t tile, int level) const = 0;
  // Child c (0 to 7) of a tile with minimum corner parentMin, for children of edge e.
  virtual void getChildBox(int c, int e, const std::int16_t parentMin[3], std::int16_t childMin[3],
                           std::int16_t childMax[3]) const {
    for (int a = 0; a < 3; ++a) {
      childMin[a] = static_cast<std::int16_t>(parentMin[a] + e * ((c >> a) & 1));
      childMax[a] = static_cast<std::int16_t>(childMin[a] + e - 1);
    }
  }
  virtual std::size_t getNumCells() const = 0;
  virtual void insertAllCells() = 0;

  // Number of tiles on the levels 0 to level, for level 0 to 9.
  static std::size_t getNumTilesUpToLevel(int level) { return levelTables()[0][level]; }
  // Number of tiles on level, for level 0 to 9.
  static std::size_t getNumTilesOnLevel(int level) { return levelTables()[1][level]; }
  // Level of a tile of levels 0 to 9.
  static int getLevelOfTile(std::size_t tile) {
    int level = 0;
    while (tile >= getNumTilesUpToLevel(level)) ++level;
    return level;
  }

  bool isCacheCellBbox() const { return m_cacheCellBbox; }
  int getMaxDepth() const { return m_maxDepth; }
  int getMaxCellPerTile() const { return m_maxCellPerTile; }
  const KxBox3d& getBox() const { return m_box; }
  const KxBox3d& getReach() const { return m_reach; }
  const KxCellBbox<T>* getCellBbox() const { return m_cellBbox.get(); }
  const KxCellOctreeQuantiser& getPointQuantiser() const { return m_pointQuantiser; }

 protected:
  KxCellDecompositionTree(const KiTopology* topology, const KiGeometry* geometry)
      : m_pointQuantiser(m_box), m_boxQuantiser(m_box) {
    m_changes.watch(KxInput::Topology, topology, KxChange::Rebuild);
    m_changes.watch(KxInput::Geometry, geometry, KxChange::Rebuild);
    m_cacheCellBbox = PoPreferences::getBool("GRIDLUX_OCTREE_CACHE_CELLBBOX", false);
    m_maxDepth =
        std::clamp(PoPreferences::getInt("GRIDLUX_OCTREE_MAX_DEPTH", 6), 0, s_maxSupportedDepth);
    m_maxCellPerTile = std::max(PoPreferences::getInt("GRIDLUX_OCTREE_MAX_CELL_PER_TILE", 40), 1);
  }

  // Computed once, before any tree exists, so readers never see them change.
  static const std::array<std::array<std::size_t, s_maxSupportedDepth + 1>, 2>& levelTables() {
    static const auto tables = [] {
      std::array<std::array<std::size_t, s_maxSupportedDepth + 1>, 2> t{};
      std::int32_t onLevel = 1, upTo = 0;
      for (int level = 0; level <= s_maxSupportedDepth; ++level) {
        upTo += onLevel;
        t[0][level] = static_cast<std::size_t>(upTo);
        t[1][level] = static_cast<std::size_t>(onLevel);
        if (level < s_maxSupportedDepth) onLevel *= 8;
      }
      return t;
    }();
    return tables;
  }

  std::unique_ptr<KxCellBbox<T>> m_cellBbox;
  bool m_cacheCellBbox = false;
  // The mesh at the last complete build; its inputs are set once, so queries may read stamps
  // through it while a build records.
  KxChangeTracker m_changes;
  // The leaves' linear indices, one block per level that has leaves (one for levels 1 to 4), each
  // level's leaves in tile order.
  std::vector<KxLargeArray<std::uint32_t>> m_cellBlocks;
  // The tile table: per level L of the first levels, the start of each tile's list in
  // m_levelCells[L], then the end of its last tile's. Tile t of level L is at t + L and its list is
  // [start[t + L], start[t + L + 1]), empty for a tile without list (a split tile or one without
  // cells). A start and the next usually share a cache line.
  KxLargeArray<std::uint32_t> m_tileStarts;
  std::size_t m_numTiles = 0;
  std::array<const std::uint32_t*, s_maxSupportedDepth + 1> m_levelCells{};
  // Per entry of the first levels' leaves above the current depth, bit c set when the cell's
  // quantised box overlaps child c of its leaf: per block, and per level where its entries' bytes
  // start (null for a level without them).
  std::vector<KxLargeArray<unsigned char>> m_maskBlocks;
  std::array<const unsigned char*, s_maxSupportedDepth + 1> m_levelMasks{};
  // Per level, where its starts begin in the table; the shallowest level with a leaf (the current
  // depth when there is none) and the level whose leaves cover most of the box.
  std::array<std::size_t, s_maxSupportedDepth + 1> m_levelStarts{};
  std::size_t m_firstLeafLevel = 0;
  std::size_t m_mainLevel = 0;
  int m_maxDepth = 6;
  // Deepest of the first levels; SIZE_MAX while the tree is empty. Points are quantised on it
  // when the first levels are the whole tree, else on the maximum depth.
  std::size_t m_currentDepth = SIZE_MAX;
  int m_dimension = Dim;
  int m_maxCellPerTile = 40;
  KxBox3d m_box = KxBox3d::empty();
  // A box holding m_box and every live cell's: m_box unless a cell reaches past the nodes' box.
  // Points outside it have no cell; those between it and m_box quantise to the tiles on m_box's
  // sides, as the boxes of the cells that reach them do.
  KxBox3d m_reach = KxBox3d::empty();
  KxCellOctreeQuantiser m_pointQuantiser;
  KxCellOctreeQuantiser m_boxQuantiser;
  // Per cell at its linear index, written by a build's box pass: the compact boxes of the last
  // complete build for the queries.
  KxLargeArray<KxCompactBox> m_compactBoxes;
  std::size_t m_numCompactBoxes = 0;
  // Linear index of cell (i, j, k): i + m_strideJ j + m_strideK k (set by the ijk builds).
  std::size_t m_strideJ = 0, m_strideK = 0;
  tbb::spin_mutex m_lock;
  // Stamps of the last complete build, published after it (release) so that a query of an
  // unchanged mesh needs no lock; SIZE_MAX while a build runs or after one failed.
  std::atomic<std::size_t> m_builtTopologyStamp{SIZE_MAX};
  std::atomic<std::size_t> m_builtGeometryStamp{SIZE_MAX};
};
