// Meshes shared by the benchmarks: built once per kind and size, kept for the whole run.
#pragma once

#include <cmath>
#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "UnitCubeMesh.h"

namespace bench {

enum class Kind { Hex, Tet };

inline const char* kindName(Kind k) { return k == Kind::Hex ? "hex" : "tet"; }

/// The benchmark field: distance to the cube's centre with a small bump, level 0.3 a bumpy sphere.
inline double bumpySphere(const KbVec3d& p) {
  const double pi = 3.14159265358979323846;
  const KbVec3d c(0.5, 0.5, 0.5);
  return (p - c).length() + 0.05 * std::sin(4 * pi * p.x) * std::sin(4 * pi * p.y) * std::sin(4 * pi * p.z);
}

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
    slot->field = app::sampleNodes("field", slot->geometry(), bumpySphere);
  }
  return *slot;
}

}  // namespace bench
