// Point probe of curvilinear volume meshes, through the mesh's shared cell octree.
#pragma once

#include <cstddef>

#include "probe/KxPerMeshCaches.h"
#include "probe/KxPointProbeIjk.h"
#include "probe/KxPointProbeOf.h"

// Takes the mesh's octree from the per-mesh cache at construction and gives it back at
// destruction. probeFromCell tries the hint's implicit hexahedron first. Without `parallel`, an
// octree build this probe starts (at construction or at a query after a change) runs on its
// thread.
class KxPointProbeVolumeCurvilinear
    : public KxPointProbeOf<KxPointProbeIjk, KiVolumeMeshCurvilinear> {
 public:
  explicit KxPointProbeVolumeCurvilinear(const KiVolumeMeshCurvilinear& mesh,
                                         bool parallel = false);

  bool probeFromCell(const KbVec3<double>& point, std::size_t i, std::size_t j, std::size_t k,
                     const KiCellFilterIjk* cellFilter = nullptr) override;

  const KxCellOctreeCurvilinear* getOctree() const { return m_octree.get(); }

 protected:
  bool locate(const KbVec3<double>& point, const KiCellFilterIjk* cellFilter) override;

 private:
  KxPerMeshCaches::Curvilinear::Handle m_octree;
};
