// Point probe of unstructured volume meshes, through the mesh's shared cell octree.
#pragma once

#include "probe/KxPerMeshCaches.h"
#include "probe/KxPointProbeUnstructured.h"

// Takes the mesh's octree from the per-mesh cache at construction (the first probe builds it), or
// with `deferred` at its first query or refreshOctree, and gives it back at destruction (the last
// deletes it). probe does not try the previous cell; probeFromCell tries the hint first. Without
// `parallel`, the octree builds this probe starts (when it takes the tree, or at a query after the
// mesh changed) run on the calling thread.
class KxPointProbeVolumeUnstructured : public KxPointProbeUnstructured {
 public:
  explicit KxPointProbeVolumeUnstructured(const KiVolumeMeshUnstructured& mesh,
                                          bool parallel = true, bool deferred = false);
  ~KxPointProbeVolumeUnstructured() override;

  bool probe(const KbVec3<double>& point, const KiCellFilterI* cellFilter = nullptr) override;
  const KiVolumeCell* getCell() const override;

  // The shared octree (for tests and callers that share its lifetime); null while a deferred probe
  // has not taken it.
  const KxCellOctreeUnstructuredI* getOctree() const { return m_octree.get(); }
  // The shared octree brought up to date as a query brings it (a changed mesh rebuilds it here),
  // for callers that walk it themselves; a build takes known's box when it is the geometry's at
  // its current stamp (KxCellOctree::refresh).
  const KxCellOctreeUnstructuredI& refreshOctree(const KxGeometryBox* known = nullptr);

 protected:
  const KiCell* getCellOf(std::size_t id) const override;

 private:
  const KiVolumeMeshUnstructured* m_volumeMesh;
  bool m_parallel;
  KxPerMeshCaches::Unstructured::Handle m_octree;
};
