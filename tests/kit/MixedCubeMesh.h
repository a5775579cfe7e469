// The unit cube of N x N x N hexahedra as a conforming mesh of four linear kinds, in four layers
// of cells along z: hexahedra; each hexahedron split around its centre into 6 pyramids (in the
// layer's top row of cells the top pyramid cut into 2 tetrahedra along its diagonal from local
// node 4 to 6); each hexahedron split into 2 wedges by the plane through its nodes 0, 2, 6, 4;
// each hexahedron split into the 6 tetrahedra of makeTetMesh. Every face between two cells is
// shared whole: quadrangles up to the top of the pyramids, triangles on the same diagonal above.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "UnitCubeMesh.h"
#include "gridlux/Gridlux.h"

namespace app {

/// Linear wedge: bottom triangle 0, 1, 2, top 3, 4, 5 (3 above 0); facets with inward normals.
class WedgeCell : public LinearCell<KxWedgeCellExtract> {
 public:
  std::size_t getNumEdges() const override { return 9; }
  std::size_t getNumNodes() const override { return 6; }
  std::size_t getNumFacets() const override { return 5; }
  std::size_t appendLocalNodesIndexOfFacet(std::size_t facet,
                                           std::vector<std::size_t>& out) const override {
    static const std::size_t facets[5][4] = {
        {0, 1, 2, 0}, {3, 5, 4, 0}, {0, 3, 4, 1}, {1, 4, 5, 2}, {2, 5, 3, 0}};
    const std::size_t n = facet < 2 ? 3 : 4;
    out.insert(out.end(), facets[facet], facets[facet] + n);
    return n;
  }
  KbVec3d getIsoParametricCoord(std::size_t i) const override {
    return KxWedgeCellExtract::getIsoParametricCoord(i);
  }
};

/// Linear pyramid: base 0, 1, 2, 3 (its right-hand normal towards the apex), apex 4; facets with
/// inward normals.
class PyramidCell : public LinearCell<KxPyramidCellExtract> {
 public:
  std::size_t getNumEdges() const override { return 8; }
  std::size_t getNumNodes() const override { return 5; }
  std::size_t getNumFacets() const override { return 5; }
  std::size_t appendLocalNodesIndexOfFacet(std::size_t facet,
                                           std::vector<std::size_t>& out) const override {
    static const std::size_t facets[5][4] = {
        {0, 1, 2, 3}, {0, 4, 1, 0}, {1, 4, 2, 0}, {2, 4, 3, 0}, {3, 4, 0, 0}};
    const std::size_t n = facet == 0 ? 4 : 3;
    out.insert(out.end(), facets[facet], facets[facet] + n);
    return n;
  }
  KbVec3d getIsoParametricCoord(std::size_t i) const override {
    static const KbVec3d corners[5] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}};
    return corners[i];
  }
};

/// Cells of the four linear kinds over one flat id array; each kind's objects in a vector of its
/// own, read by id through a table, so getCell may be called from several threads at once.
class MixedCubeTopology : public KiVolumeTopologyExplicitI {
 public:
  std::size_t getNumCells() const override { return m_cells.size(); }
  const KiVolumeCell* getCell(std::size_t id) const override { return m_cells[id]; }
  std::size_t getEndNodeId() const override { return m_endNodeId; }
  std::size_t getTimeStamp() const override { return m_stamp; }

  /// Appends a cell of a kind (0 hexahedron, 1 pyramid, 2 wedge, 3 tetrahedron) over count ids;
  /// finish() makes the cell objects.
  void add(std::size_t kind, const std::size_t* ids, std::size_t count) {
    m_offsets.push_back(m_ids.size());
    m_kinds.push_back(kind);
    m_ids.insert(m_ids.end(), ids, ids + count);
  }
  /// Makes the cell objects once every cell was added.
  void finish(std::size_t endNodeId) {
    std::size_t counts[4] = {0, 0, 0, 0};
    for (std::size_t kind : m_kinds) ++counts[kind];
    m_hexes.assign(counts[0], HexCell());
    m_pyramids.assign(counts[1], PyramidCell());
    m_wedges.assign(counts[2], WedgeCell());
    m_tets.assign(counts[3], TetCell());
    std::size_t next[4] = {0, 0, 0, 0};
    m_cells.resize(m_kinds.size());
    for (std::size_t c = 0; c < m_kinds.size(); ++c) {
      Cell* cell = nullptr;
      switch (m_kinds[c]) {
        case 0:
          cell = &m_hexes[next[0]++];
          break;
        case 1:
          cell = &m_pyramids[next[1]++];
          break;
        case 2:
          cell = &m_wedges[next[2]++];
          break;
        default:
          cell = &m_tets[next[3]++];
          break;
      }
      cell->nodes = &m_ids[m_offsets[c]];
      m_cells[c] = cell;
    }
    m_endNodeId = endNodeId;
    m_stamp = KxTimeStamp::getTimeStamp();
  }

 private:
  std::vector<std::size_t> m_ids, m_offsets, m_kinds;
  std::vector<HexCell> m_hexes;
  std::vector<PyramidCell> m_pyramids;
  std::vector<WedgeCell> m_wedges;
  std::vector<TetCell> m_tets;
  std::vector<const Cell*> m_cells;
  std::size_t m_endNodeId = 0;
  std::size_t m_stamp = KxTimeStamp::getTimeStamp();
};

class MixedCubeMesh : public KiVolumeMeshUnstructured {
 public:
  Geometry geometry;
  MixedCubeTopology topology;

  const KiGeometryI& getGeometry() const override { return geometry; }
  const KiVolumeTopologyExplicitI& getTopology() const override { return topology; }
};

/// Adds the cells of hexahedron h (its 8 lattice nodes) in layer band (0 to 3) of the mixed cube;
/// a pyramid layer's hexahedron takes centre as its apex node, its top pyramid cut in two
/// tetrahedra when splitTop.
inline void addMixedCells(MixedCubeTopology& t, int band, const std::size_t h[8],
                          std::size_t centre, bool splitTop) {
  static const std::size_t pyramids[6][4] = {{0, 1, 2, 3}, {0, 3, 7, 4}, {1, 5, 6, 2},
                                             {0, 4, 5, 1}, {3, 2, 6, 7}, {4, 7, 6, 5}};
  static const std::size_t topTets[2][3] = {{4, 7, 6}, {4, 6, 5}};
  static const std::size_t wedges[2][6] = {{0, 1, 2, 4, 5, 6}, {0, 2, 3, 4, 6, 7}};
  static const std::size_t tets[6][4] = {{0, 1, 2, 6}, {0, 2, 3, 6}, {0, 3, 7, 6},
                                         {0, 7, 4, 6}, {0, 4, 5, 6}, {0, 5, 1, 6}};
  std::size_t ids[8];
  auto pick = [&](const std::size_t* local, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) ids[i] = h[local[i]];
  };
  if (band == 0) {
    t.add(0, h, 8);
  } else if (band == 1) {
    for (std::size_t p = 0; p < (splitTop ? 5 : 6); ++p) {
      pick(pyramids[p], 4);
      ids[4] = centre;
      t.add(1, ids, 5);
    }
    for (std::size_t f = 0; splitTop && f < 2; ++f) {
      pick(topTets[f], 3);
      ids[3] = centre;
      t.add(3, ids, 4);
    }
  } else if (band == 2) {
    for (const auto& w : wedges) {
      pick(w, 6);
      t.add(2, ids, 6);
    }
  } else {
    for (const auto& tet : tets) {
      pick(tet, 4);
      t.add(3, ids, 4);
    }
  }
}

/// The mixed cube of N^3 hexahedra split by layers (see the top of this file): 15 N^3 / 4 + N^2
/// cells for N divisible by 4; the (N+1)^3 lattice nodes, then one centre node per hexahedron of
/// the pyramid layer.
/// Cells are numbered layer by layer along z, then y, then x, then within the hexahedron.
inline std::unique_ptr<MixedCubeMesh> makeMixedCubeMesh(std::size_t n) {
  auto mesh = std::make_unique<MixedCubeMesh>();
  fillLattice(n, mesh->geometry);
  const double h = 1.0 / static_cast<double>(n);
  std::size_t nodes[8];
  for (std::size_t k = 0; k < n; ++k) {
    const int band = static_cast<int>(4 * k / n);
    const bool lastOfBand = k + 1 == n || static_cast<int>(4 * (k + 1) / n) != band;
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t i = 0; i < n; ++i) {
        hexNodes(n, i, j, k, nodes);
        const std::size_t centre = mesh->geometry.coords.size();
        if (band == 1)
          mesh->geometry.coords.emplace_back((static_cast<double>(i) + 0.5) * h,
                                             (static_cast<double>(j) + 0.5) * h,
                                             (static_cast<double>(k) + 0.5) * h);
        addMixedCells(mesh->topology, band, nodes, centre, lastOfBand);
      }
  }
  mesh->geometry.touch();
  mesh->topology.finish(mesh->geometry.coords.size());
  return mesh;
}

}  // namespace app
