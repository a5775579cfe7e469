// A lattice of hexahedra as an unstructured-ijk and as a hexahedron-ijk mesh, node ids from an
// offset on.
#pragma once

#include <cstddef>
#include <vector>

#include "InterfaceStubs.h"
#include "StructuredStubs.h"
#include "UnitCubeMesh.h"
#include "gridlux/Gridlux.h"

namespace app {

constexpr double kLatticeStep = 0.5;
constexpr std::size_t kLatticeOffset = 3;  // node ids start here

inline KbVec3d latticePoint(std::size_t i, std::size_t j, std::size_t k) {
  return KbVec3d(kLatticeStep * double(i), kLatticeStep * double(j), kLatticeStep * double(k));
}

// The geometry of the lattice of the current counts, node (i, j, k) at id
// kLatticeOffset + i + (ni + 1)(j + (nj + 1) k).
struct LatticeGeometry : KiGeometryI {
  std::vector<KbVec3d> coords;
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  KbVec3d getCoord(std::size_t id) const override { return coords.at(id); }
  KbVec3d max;
  std::size_t getTimeStamp() const override { return stamp; }
  KbVec3d getMin() const override { return KbVec3d(0, 0, 0); }
  KbVec3d getMax() const override { return max; }
  void fill(std::size_t ni, std::size_t nj, std::size_t nk) {
    max = latticePoint(ni, nj, nk);
    coords.assign(kLatticeOffset, KbVec3d(-100, -100, -100));
    for (std::size_t k = 0; k <= nk; ++k)
      for (std::size_t j = 0; j <= nj; ++j)
        for (std::size_t i = 0; i <= ni; ++i) coords.push_back(latticePoint(i, j, k));
    stamp = KxTimeStamp::getTimeStamp();
  }
};

// Hexahedra of the application by (i, j, k), rebuilt by resize.
struct HexCellsIjk : stubs::IjkTopologyOf<KiVolumeTopologyExplicitIjk> {
  std::vector<std::size_t> ids;
  std::vector<HexCell> cells;
  HexCellsIjk(std::size_t i, std::size_t j, std::size_t k)
      : stubs::IjkTopologyOf<KiVolumeTopologyExplicitIjk>(i, j, k) {
    resize(i, j, k);
  }
  std::size_t node(std::size_t i, std::size_t j, std::size_t k) const {
    return kLatticeOffset + i + (ni + 1) * (j + (nj + 1) * k);
  }
  void resize(std::size_t i, std::size_t j, std::size_t k) {
    ni = i;
    nj = j;
    nk = k;
    ids.clear();
    for (std::size_t c = 0; c < nk; ++c)
      for (std::size_t b = 0; b < nj; ++b)
        for (std::size_t a = 0; a < ni; ++a) {
          const std::size_t n[8] = {node(a, b, c),
                                    node(a + 1, b, c),
                                    node(a + 1, b + 1, c),
                                    node(a, b + 1, c),
                                    node(a, b, c + 1),
                                    node(a + 1, b, c + 1),
                                    node(a + 1, b + 1, c + 1),
                                    node(a, b + 1, c + 1)};
          ids.insert(ids.end(), n, n + 8);
        }
    cells.assign(ni * nj * nk, HexCell());
    for (std::size_t c = 0; c < cells.size(); ++c) cells[c].nodes = ids.data() + 8 * c;
    stamp = KxTimeStamp::getTimeStamp();
  }
  const KiVolumeCell* getCell(std::size_t i, std::size_t j, std::size_t k) const override {
    return &cells.at(i + ni * (j + nj * k));
  }
  std::size_t getEndNodeId() const override { return node(ni, nj, nk) + 1; }
};

// The lattice [0, 1.5] x [0, 1] x [0, 2.5] of 3 x 2 x 5 cells as an unstructured-ijk and as a
// hexahedron-ijk mesh.
struct HexLattice {
  LatticeGeometry geometry;
  HexCellsIjk cells{3, 2, 5};
  sstubs::HexaTopologyIjk hexahedra{3, 2, 5, kLatticeOffset};
  sstubs::VolumeMeshUnstructuredIjk unstructuredIjk{geometry, cells};
  sstubs::VolumeMeshHexahedronIjk hexahedronIjk{geometry, hexahedra};
  HexLattice() { geometry.fill(3, 2, 5); }
};

}  // namespace app
