// Point probe of hexahedron-ijk meshes, through the mesh's shared cell octree.
#pragma once

#include <cstddef>
#include <memory>

#include "probe/KxPerMeshCaches.h"
#include "probe/KxPointProbeVolumeUnstructuredIjk.h"
#include "structured/KxVolumeMeshHexahedronIjk.h"

// The unstructured-ijk probe without view or inner probe: its mesh field is an adaptor of the
// probe's own, whose getCell refills one hexahedron per probe. Weights are the eight weights of
// the node ids the application gives for the found cell, in that order. Without `parallel`, an
// octree build this probe starts runs on its thread.
class KxPointProbeVolumeHexahedronIjk : public KxPointProbeVolumeUnstructuredIjk {
 public:
  explicit KxPointProbeVolumeHexahedronIjk(const KiVolumeMeshHexahedronIjk& mesh,
                                           bool parallel = false);
  ~KxPointProbeVolumeHexahedronIjk() override;

  bool probeFromCell(const KbVec3<double>& point, std::size_t i, std::size_t j, std::size_t k,
                     const KiCellFilterIjk* cellFilter = nullptr) override;
  bool probeFromCellIndex(const KbVec3<double>& point, std::size_t index,
                          const KiCellFilterIjk* cellFilter) override;
  void update() override;
  const KiMeshIjk* getMesh() const override;

  const KxCellOctreeHexahedronIjk* getOctree() const { return m_octree.get(); }

 protected:
  bool locate(const KbVec3<double>& point, const KiCellFilterIjk* cellFilter) override;

 private:
  std::unique_ptr<KxVolumeMeshHexahedronIjk> m_adaptor;
  const KiVolumeMeshHexahedronIjk* m_hexahedronMesh;
  KxPerMeshCaches::HexahedronIjk::Handle m_octree;
};
