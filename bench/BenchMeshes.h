// Meshes shared by the benchmarks: built once per kind and size, kept for the whole run.
#pragma once

#include <cmath>
#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "UnitCubeMesh.h"
#include "gridlux/KiMesh.h"
#include "gridlux/KxPolygonCellExtract.h"

namespace bench {

enum class Kind { Hex, Tet };

inline const char* kindName(Kind k) { return k == Kind::Hex ? "hex" : "tet"; }

/// A cached unit-cube mesh with its field.
struct Case {
  Kind kind;
  std::size_t n;
  std::unique_ptr<app::HexMesh> hex;
  std::unique_ptr<app::TetMesh> tet;
  std::unique_ptr<app::ScalarSet> field;

  const KiVolumeMeshUnstructured& mesh() const {
    return hex ? static_cast<const KiVolumeMeshUnstructured&>(*hex) : *tet;
  }
  const app::Geometry& geometry() const { return hex ? hex->geometry : tet->geometry; }
  std::size_t numCells() const { return mesh().getTopology().getNumCells(); }
};

/// The mesh of a kind and size, built on first use.
inline const Case& getCase(Kind kind, std::size_t n) {
  static std::map<std::pair<int, std::size_t>, std::unique_ptr<Case>> cache;
  auto& slot = cache[{static_cast<int>(kind), n}];
  if (!slot) {
    slot = std::make_unique<Case>();
    slot->kind = kind;
    slot->n = n;
    if (kind == Kind::Hex) {
      slot->hex = app::makeHexMesh(n);
    } else {
      slot->tet = app::makeTetMesh(n);
    }
    slot->field = app::sampleNodes("field", slot->geometry(), app::bumpySphere);
  }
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
