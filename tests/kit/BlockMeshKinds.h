// One block of cells as every block-mesh kind: a regular box, uneven rectilinear axes and a bent
// curvilinear lattice over one ijk topology, and the hexahedron lattice as an unstructured-ijk and
// a hexahedron-ijk mesh; for tests that run each extractor over each kind.
#pragma once

#include <cmath>
#include <cstddef>

#include "HexLatticeIjk.h"
#include "InterfaceStubs.h"
#include "StructuredStubs.h"
#include "gridlux/Gridlux.h"

namespace app {

/// Node (i, j, k) of a bent lattice of steps near 0.5: x leans with y z, y waves with i.
inline KbVec3d bentNode(std::size_t i, std::size_t j, std::size_t k) {
  const double x = static_cast<double>(i), y = static_cast<double>(j), z = static_cast<double>(k);
  return KbVec3d(0.5 * x + 0.02 * y * z, 0.5 * y + 0.1 * std::sin(x), 0.5 * z);
}

/// Rectilinear axes of uneven steps near 0.5: grid line n at 0.5 n + 0.1 sin(n + s), s = 0, 1
/// and 2 along X, Y and Z. With withBox, getMin and getMax answer (-1, -1, -1) and (19, 19, 19);
/// otherwise it keeps the interface's.
struct UnevenAxes : KiGeometryRectilinear {
  bool withBox = false;
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  explicit UnevenAxes(bool box) : withBox(box) {}
  static double at(std::size_t n, double shift) {
    return 0.5 * static_cast<double>(n) + 0.1 * std::sin(static_cast<double>(n) + shift);
  }
  double getX(std::size_t i) const override { return at(i, 0.0); }
  double getY(std::size_t j) const override { return at(j, 1.0); }
  double getZ(std::size_t k) const override { return at(k, 2.0); }
  KbVec3d getMin() const override {
    return withBox ? KbVec3d(-1, -1, -1) : KiGeometryRectilinear::getMin();
  }
  KbVec3d getMax() const override {
    return withBox ? KbVec3d(19, 19, 19) : KiGeometryRectilinear::getMax();
  }
  std::size_t getTimeStamp() const override { return stamp; }
};

/// The block kinds: regular (the box from the origin to boxMax), rectilinear (UnevenAxes) and
/// curvilinear (bentNode) meshes of n x n x n cells, and the lattice of n x n x nkIjk cells (node
/// ids from kLatticeOffset on) as an unstructured-ijk and a hexahedron-ijk mesh.
struct BlockMeshKinds {
  BlockMeshKinds(std::size_t n, std::size_t nkIjk, const KbVec3d& boxMax, bool axesBox)
      : topology(n, n, n),
        box(KbVec3d(0, 0, 0), boxMax),
        axes(axesBox),
        cells(n, n, nkIjk),
        hexahedra(n, n, nkIjk, kLatticeOffset) {
    lattice.fill(n, n, nkIjk);
  }

  stubs::TopologyIjk topology;
  stubs::GeometryRegular box;
  UnevenAxes axes;
  sstubs::GeometryIjk curved{bentNode};
  sstubs::VolumeMeshRegular regular{box, topology};
  sstubs::VolumeMeshRectilinear rectilinear{axes, topology};
  sstubs::VolumeMeshCurvilinear curvilinear{curved, topology};
  LatticeGeometry lattice;
  HexCellsIjk cells;
  sstubs::HexaTopologyIjk hexahedra;
  sstubs::VolumeMeshUnstructuredIjk unstructuredIjk{lattice, cells};
  sstubs::VolumeMeshHexahedronIjk hexahedronIjk{lattice, hexahedra};
};

}  // namespace app
