// Meshes shared by the benchmarks: built once per kind and size, kept for the whole run.
#pragma once

#include <cmath>
#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "MixedCubeMesh.h"
#include "UnitCubeMesh.h"
#include "gridlux/KiMesh.h"
#include "gridlux/KxPolygonCellExtract.h"

namespace bench {

/// The unit cube in N^3 hexahedra, in 6 N^3 tetrahedra, or in layers of hexahedra, pyramids,
/// wedges and tetrahedra (app::makeMixedCubeMesh, 4 N^3 cells).
enum class Kind { Hex, Tet, Mixed };

inline const char* kindName(Kind k) {
  return k == Kind::Hex ? "hex" : k == Kind::Tet ? "tet" : "mixed";
}

/// A cached unit-cube mesh with its field.
struct Case {
  Kind kind;
  std::size_t n;
  std::unique_ptr<app::HexMesh> hex;
  std::unique_ptr<app::TetMesh> tet;
  std::unique_ptr<app::MixedCubeMesh> mixed;
  std::unique_ptr<app::ScalarSet> field;

  const KiVolumeMeshUnstructured& mesh() const {
    if (hex) return *hex;
    if (tet) return *tet;
    return *mixed;
  }
  const app::Geometry& geometry() const {
    return hex ? hex->geometry : tet ? tet->geometry : mixed->geometry;
  }
  std::size_t numCells() const { return mesh().getTopology().getNumCells(); }
};

/// A new mesh of a kind and size with the bumpy-sphere field.
inline std::unique_ptr<Case> makeCase(Kind kind, std::size_t n) {
  auto c = std::make_unique<Case>();
  c->kind = kind;
  c->n = n;
  if (kind == Kind::Hex) {
    c->hex = app::makeHexMesh(n);
  } else if (kind == Kind::Tet) {
    c->tet = app::makeTetMesh(n);
  } else {
    c->mixed = app::makeMixedCubeMesh(n);
  }
  c->field = app::sampleNodes("field", c->geometry(), app::bumpySphere);
  return c;
}

/// The mesh of a kind and size, built on first use and kept for the whole run.
inline const Case& getCase(Kind kind, std::size_t n) {
  static std::map<std::pair<int, std::size_t>, std::unique_ptr<Case>> cache;
  auto& slot = cache[{static_cast<int>(kind), n}];
  if (!slot) slot = makeCase(kind, n);
  return *slot;
}

/// Total area of a surface's polygons.
inline double area(const KiSurfaceMeshUnstructured& surface) {
  double total = 0.0;
  const KiSurfaceTopologyExplicitI& cells = surface.getTopology();
  for (std::size_t c = 0; c < cells.getNumCells(); ++c)
    total += KxPolygonCellExtract::getArea(surface.getGeometry(), cells.getCell(c));
  return total;
}

/// The plane of the plane-slice cases: through the centre of the unit cube, normal (1,1,1)/sqrt(3);
/// its section of the cube is the hexagon of area 3 sqrt(3) / 4.
inline KbVec3d planeNormal() { return KbVec3d(1, 1, 1) * (1.0 / std::sqrt(3.0)); }
inline double planeDistance() { return planeNormal().dot(KbVec3d(0.5, 0.5, 0.5)); }
inline double planeArea() { return 3.0 * std::sqrt(3.0) / 4.0; }

}  // namespace bench
