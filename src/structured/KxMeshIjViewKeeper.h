// An unstructured view of a structured surface mesh, kept up to date with the mesh.
#pragma once

#include "structured/KxMeshViewKeeper.h"

// The view is updated at the first refresh.
class KxMeshIjViewKeeper : public KxMeshViewKeeper<2> {
 public:
  // mesh: a regular, rectilinear or curvilinear surface mesh.
  template <typename Mesh>
  explicit KxMeshIjViewKeeper(const Mesh& mesh) : KxMeshViewKeeper<2>(mesh, false) {}

  const KiTopologyIj& getTopologyIj() const { return getTopology(); }
};
