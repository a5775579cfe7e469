// Point probe of curvilinear volume meshes, through the mesh's shared cell octree.
#pragma once

#include <cstddef>

#include "probe/KxPerMeshCaches.h"
#include "probe/KxPointProbeIjk.h"

// Takes the mesh's octree from the per-mesh cache at construction and gives it back at
// destruction. probeFromCell tries the hint's implicit hexahedron first.
class KxPointProbeVolumeCurvilinear : public KxPointProbeIjk {
 public:
  explicit KxPointProbeVolumeCurvilinear(const KiVolumeMeshCurvilinear& mesh);
  ~KxPointProbeVolumeCurvilinear() override;

  bool probe(const KbVec3<double>& point, const KiCellFilterIjk* cellFilter = nullptr) override;
  bool probeFromCell(const KbVec3<double>& point, std::size_t i, std::size_t j, std::size_t k,
                     const KiCellFilterIjk* cellFilter = nullptr) override;
  const KiMeshIjk* getMesh() const override;

  const KxCellOctreeCurvilinear* getOctree() const { return m_octree.get(); }

 private:
  const KiVolumeMeshCurvilinear* m_mesh;
  KxPerMeshCaches::Curvilinear::Handle m_octree;
};
