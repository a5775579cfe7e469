// Point probe of hexahedron-ijk meshes, through the mesh's shared cell octree.
#pragma once

#include <cstddef>
#include <memory>

#include "probe/KxPerMeshCaches.h"
#include "probe/KxPointProbeByOctree.h"
#include "probe/KxPointProbeVolumeUnstructuredIjk.h"
#include "structured/KxVolumeMeshHexahedronIjk.h"

// The unstructured-ijk probe without view or inner probe: its mesh field is an adaptor of the
// probe's own, whose getCell refills one hexahedron per probe. Weights are the eight weights of
// the node ids the application gives for the found cell, in that order. The octree is taken at
// construction, or with `deferred` at the first query or refreshOctree. Without `parallel`, an
// octree build this probe starts runs on its thread.
class KxPointProbeVolumeHexahedronIjk
    : public KxPointProbeByOctree<KxPointProbeVolumeUnstructuredIjk, KxPerMeshCaches::HexahedronIjk,
                                  KiVolumeMeshHexahedronIjk> {
 public:
  explicit KxPointProbeVolumeHexahedronIjk(const KiVolumeMeshHexahedronIjk& mesh,
                                           bool parallel = false, bool deferred = false);
  ~KxPointProbeVolumeHexahedronIjk() override;

  const KiMeshIjk* getMesh() const override;

 protected:
  bool holdsHint(const KbVec3<double>& point, std::size_t i, std::size_t j, std::size_t k) override;

 private:
  std::unique_ptr<KxVolumeMeshHexahedronIjk> m_adaptor;
  const KiVolumeMeshHexahedronIjk* m_hexahedronMesh;
};
