// Shared by the skin tool's tests: the faces a pass leaves, read back from their owner cells,
// application cells as list cells, and random small meshes of every cell kind.
#pragma once

#include <algorithm>
#include <cstddef>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "SkinTestMeshes.h"
#include "UnitCubeMesh.h"
#include "gridlux/Gridlux.h"
#include "surface/KxSkinExtractTool.h"

namespace skintooltest {

using app::Ids;
using app::ListCell;
using app::ListTopology;

// The face pass reads no coordinate.
inline const app::Geometry& noGeometry() {
  static const app::Geometry geometry;
  return geometry;
}

// A mesh of a topology with no geometry, for the skin topology's constructor.
struct TopologyOnlyMesh : KiVolumeMeshUnstructured {
  explicit TopologyOnlyMesh(const KiVolumeTopologyExplicitI& topology) : t(&topology) {}
  const KiGeometryI& getGeometry() const override { return noGeometry(); }
  const KiVolumeTopologyExplicitI& getTopology() const override { return *t; }
  const KiVolumeTopologyExplicitI* t;
};

// Keys of the faces left by a pass, read back from their owner cells, in order.
inline std::vector<Ids> faceKeys(const KxSkinFaces* faces, const KiVolumeTopologyExplicitI& topo) {
  std::vector<Ids> keys;
  if (faces == nullptr) return keys;
  Ids scratch;
  faces->forEach([&](const KxSkinFace& f) {
    scratch.clear();
    topo.getCell(f.getOwnerCell())->appendNodesIndexOfFacet(f.facetIndex, scratch);
    keys.push_back(skintest::faceKey(scratch));
  });
  return keys;
}

inline std::multiset<Ids> asSet(const std::vector<Ids>& keys) { return {keys.begin(), keys.end()}; }

// Owner cell and facet of the faces left by a pass, in order.
inline std::vector<std::pair<std::size_t, std::size_t>> entries(const KxSkinFaces* faces) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  if (faces == nullptr) return out;
  faces->forEach([&](const KxSkinFace& f) { out.emplace_back(f.getOwnerCell(), f.facetIndex); });
  return out;
}

// Two pentagonal prisms stacked on a shared pentagon, which the second lists the other way round.
inline ListTopology twoPrisms() {
  ListTopology t;
  t.cells.emplace_back(Ids{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, app::pentaPrismFacets());
  t.cells.emplace_back(Ids{5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, app::pentaPrismFacets());
  t.finish();
  return t;
}

// The cells of an application mesh as list cells, node ids shifted by offset.
inline void appendCells(ListTopology& t, const KiVolumeTopologyExplicitI& from,
                        std::size_t offset) {
  for (std::size_t c = 0; c < from.getNumCells(); ++c) {
    const KiVolumeCell* cell = from.getCell(c);
    Ids nodes;
    for (std::size_t i = 0; i < cell->getNumNodes(); ++i)
      nodes.push_back(cell->getNodeIndex(i) + offset);
    std::vector<Ids> facets(cell->getNumFacets());
    for (std::size_t f = 0; f < facets.size(); ++f)
      cell->appendLocalNodesIndexOfFacet(f, facets[f]);
    t.cells.emplace_back(std::move(nodes), std::move(facets));
  }
}

// Random small meshes of every cell kind, with shared and repeated node ids, some cells refused.
class RandomMesh {
 public:
  explicit RandomMesh(unsigned seed) : m_rng(seed) {}

  ListTopology make() {
    ListTopology t;
    const std::size_t numCells = pick(0, 12);
    const std::size_t numNodes = pick(1, 16);  // few nodes: cells share faces often
    for (std::size_t c = 0; c < numCells; ++c) {
      static std::vector<Ids> (*const kKinds[])() = {app::hexFacets, app::tetFacets,
                                                     app::pyramidFacets, app::wedgeFacets,
                                                     app::pentaPrismFacets};
      std::vector<Ids> facets = kKinds[pick(0, 4)]();
      std::size_t numLocal = 0;
      for (const Ids& f : facets)
        for (std::size_t l : f) numLocal = std::max(numLocal, l + 1);
      Ids nodes(numLocal);
      for (std::size_t& id : nodes) id = pick(0, numNodes - 1);  // repeats allowed
      // Often copy a facet of an earlier cell, in the opposite orientation, to share it.
      if (!t.cells.empty() && pick(0, 2) != 0) {
        const ListCell& other = t.cells[pick(0, t.cells.size() - 1)];
        Ids theirs;
        other.appendNodesIndexOfFacet(pick(0, other.getNumFacets() - 1), theirs);
        const Ids& mine = facets[pick(0, facets.size() - 1)];
        if (mine.size() == theirs.size())
          for (std::size_t i = 0; i < mine.size(); ++i)
            nodes[mine[i]] = theirs[theirs.size() - 1 - i];
      }
      t.cells.emplace_back(std::move(nodes), std::move(facets));
    }
    t.finish();
    return t;
  }

  std::size_t pick(std::size_t lo, std::size_t hi) {
    return std::uniform_int_distribution<std::size_t>(lo, hi)(m_rng);
  }

 private:
  std::mt19937 m_rng;
};

}  // namespace skintooltest
