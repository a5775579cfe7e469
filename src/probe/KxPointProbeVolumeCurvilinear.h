// Point probe of curvilinear volume meshes, through the mesh's shared cell octree.
#pragma once

#include <cstddef>

#include "probe/KxPerMeshCaches.h"
#include "probe/KxPointProbeByOctree.h"
#include "probe/KxPointProbeIjk.h"
#include "probe/KxPointProbeOf.h"

// probeFromCell tries the hint's implicit hexahedron first. The octree is taken at construction,
// or with `deferred` at the first query or refreshOctree. Without `parallel`, an octree build this
// probe starts (when it takes the tree or at a query after a change) runs on its thread.
class KxPointProbeVolumeCurvilinear
    : public KxPointProbeByOctree<KxPointProbeOf<KxPointProbeIjk, KiVolumeMeshCurvilinear>,
                                  KxPerMeshCaches::Curvilinear, KiVolumeMeshCurvilinear> {
 public:
  explicit KxPointProbeVolumeCurvilinear(const KiVolumeMeshCurvilinear& mesh, bool parallel = false,
                                         bool deferred = false);

 protected:
  bool holdsHint(const KbVec3<double>& point, std::size_t i, std::size_t j, std::size_t k) override;
};
