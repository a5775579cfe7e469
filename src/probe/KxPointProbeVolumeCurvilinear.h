// Point probe of curvilinear volume meshes, through the mesh's shared cell octree.
#pragma once

#include <cstddef>

#include "probe/KxPerMeshCaches.h"
#include "probe/KxPointProbeByOctree.h"
#include "probe/KxPointProbeIjk.h"
#include "probe/KxPointProbeOf.h"

// probeFromCell tries the hint's implicit hexahedron first. Without `parallel`, an octree build
// this probe starts (at construction or at a query after a change) runs on its thread.
class KxPointProbeVolumeCurvilinear
    : public KxPointProbeByOctree<KxPointProbeOf<KxPointProbeIjk, KiVolumeMeshCurvilinear>,
                                  KxPerMeshCaches::Curvilinear::Handle> {
 public:
  explicit KxPointProbeVolumeCurvilinear(const KiVolumeMeshCurvilinear& mesh,
                                         bool parallel = false);

 protected:
  bool holdsHint(const KbVec3<double>& point, std::size_t i, std::size_t j, std::size_t k) override;
};
