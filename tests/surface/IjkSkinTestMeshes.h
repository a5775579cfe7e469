// Block meshes for the skins of ijk meshes, and the landed unstructured skin as their oracle.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "BlockMesh.h"
#include "FunctionSets.h"
#include "SkinTestMeshes.h"
#include "gridlux/Gridlux.h"

namespace ijkskin {

using Ijk = std::array<std::size_t, 3>;
using Point = std::array<double, 3>;
using Face = std::vector<Point>;
using Position = app::Position;
using Accept = std::function<bool(std::size_t, std::size_t, std::size_t)>;

// Corner c of a hexahedron at these lattice offsets.
static constexpr const auto& kCorner = app::kHexCorner;

inline KbVec3d identity(std::size_t i, std::size_t j, std::size_t k) {
  return KbVec3d(static_cast<double>(i), static_cast<double>(j), static_cast<double>(k));
}

// A result face as the sorted positions of its nodes: independent of numbering and winding.
inline Face faceOf(const KiSurfaceMeshUnstructured& skin, std::size_t c) {
  const KiSurfaceCell* cell = skin.getTopology().getCell(c);
  Face f;
  for (std::size_t n = 0; n < cell->getNumNodes(); ++n) {
    const KbVec3d p = skin.getGeometry().getCoord(cell->getNodeIndex(n));
    f.push_back({p.x, p.y, p.z});
  }
  std::sort(f.begin(), f.end());
  return f;
}

inline std::multiset<Face> faces(const KiSurfaceMeshUnstructured& skin) {
  std::multiset<Face> out;
  for (std::size_t c = 0; c < skin.getTopology().getNumCells(); ++c) out.insert(faceOf(skin, c));
  return out;
}

// The node ids of every polygon, in order.
inline std::vector<std::vector<std::size_t>> polygons(const KiSurfaceMeshUnstructured& skin) {
  std::vector<std::vector<std::size_t>> out;
  for (std::size_t c = 0; c < skin.getTopology().getNumCells(); ++c) {
    out.push_back(stubs::nodeIds(skin.getTopology().getCell(c)));
  }
  return out;
}

using Lattice = app::Lattice;
using LatticeGeometry = app::LatticeNodeGeometry;

// A hexahedron over these node ids, with the iso-parametric corners the facet map reads.
inline app::ListCell isoHex(std::vector<std::size_t> ids) {
  app::ListCell cell = app::makeHex(std::move(ids));
  std::vector<KbVec3d> iso;
  for (const auto& c : kCorner) iso.push_back(identity(c[0], c[1], c[2]));
  cell.setIsoCoords(iso);
  return cell;
}

// Unstructured-ijk topology of explicit cells; `missing` cells are null, and with shareOne every
// getCell refills one cell object.
struct ListTopologyIjk : stubs::IjkTopologyOf<KiVolumeTopologyExplicitIjk> {
  std::vector<app::ListCell> cells;
  std::set<Ijk> missing;
  bool shareOne = false;
  mutable app::ListCell shared{{}, {}};
  std::size_t endNode = 0;
  mutable std::size_t calls = 0;
  ListTopologyIjk(std::size_t i, std::size_t j, std::size_t k)
      : stubs::IjkTopologyOf<KiVolumeTopologyExplicitIjk>(i, j, k) {}
  // Hexahedra of the lattice.
  explicit ListTopologyIjk(const Lattice& l) : ListTopologyIjk(l.ni, l.nj, l.nk) {
    for (std::size_t k = 0; k < nk; ++k)
      for (std::size_t j = 0; j < nj; ++j)
        for (std::size_t i = 0; i < ni; ++i) cells.push_back(isoHex(l.hexNodes(i, j, k)));
    endNode = l.numNodes();
  }
  app::ListCell& at(std::size_t i, std::size_t j, std::size_t k) {
    return cells[i + ni * (j + nj * k)];
  }
  const KiVolumeCell* getCell(std::size_t i, std::size_t j, std::size_t k) const override {
    ++calls;
    if (missing.count({i, j, k}) != 0) return nullptr;
    const app::ListCell& cell = cells.at(i + ni * (j + nj * k));
    if (!shareOne) return &cell;
    shared = cell;
    return &shared;
  }
  std::size_t getEndNodeId() const override { return endNode; }
};

using VertexGeometry = app::CornerGeometry;

using VertexMesh = app::MeshIjk<KiVolumeMeshVertexHexahedronIjk, KiGeometryHexahedronIjk>;

using FunctionFilterIjk = app::CellFilterIjk;

// The landed unstructured skin of the block of hexahedra at `position`, cells kept by `accept`.
inline std::multiset<Face> unstructuredSkin(std::size_t ni, std::size_t nj, std::size_t nk,
                                            const Position& position, const Accept& accept) {
  const Lattice lattice{ni, nj, nk};
  app::ListTopology topology;
  for (std::size_t k = 0; k < nk; ++k)
    for (std::size_t j = 0; j < nj; ++j)
      for (std::size_t i = 0; i < ni; ++i)
        topology.cells.push_back(app::makeHex(lattice.hexNodes(i, j, k)));
  topology.endNodeId = lattice.numNodes();
  const LatticeGeometry geometry(lattice, position);
  const stubs::VolumeMesh mesh(geometry, topology);
  const app::CellFilter filter(
      [&](std::size_t id) { return accept(id % ni, (id / ni) % nj, id / (ni * nj)); });
  std::unique_ptr<KiSkinExtractUnstructured> skin(KiSkinExtractUnstructured::getNewInstance(mesh));
  return faces(skin->extractSkin(&filter));
}

}  // namespace ijkskin
