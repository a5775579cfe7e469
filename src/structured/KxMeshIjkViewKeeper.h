// An unstructured view of a structured or ijk volume mesh, kept up to date with the mesh.
#pragma once

#include <cstddef>

#include "structured/KxMeshViewKeeper.h"

// The view reads the mesh as it is at construction.
class KxMeshIjkViewKeeper : public KxMeshViewKeeper<3> {
 public:
  // mesh: a regular, rectilinear, curvilinear, unstructured-ijk or hexahedron-ijk volume mesh.
  template <typename Mesh>
  explicit KxMeshIjkViewKeeper(const Mesh& mesh) : KxMeshViewKeeper<3>(mesh, true) {}

  using KxMeshViewKeeper<3>::refresh;
  // Reads the mesh's current cell counts and updates the view when the mesh changed.
  void refresh(std::size_t& ni, std::size_t& nj, std::size_t& nk) {
    const KxBlock<3>::Counts n = getCounts();
    ni = n[0];
    nj = n[1];
    nk = n[2];
    refresh();
  }

  const KiTopologyIjk& getTopologyIjk() const { return getTopology(); }
};
