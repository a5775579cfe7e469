// Point probe of unstructured-ijk meshes, through the mesh's shared unstructured view.
#pragma once

#include <cstddef>
#include <memory>

#include "gridlux/KiPointProbeUnstructuredIjk.h"
#include "probe/KxPerMeshCaches.h"
#include "probe/KxPointProbeIjk.h"
#include "probe/KxPointProbeOf.h"
#include "probe/KxPointProbeVolumeUnstructured.h"

// Cell (i, j, k) is cell i + j ni + k ni nj of the view, which all probes of the mesh share with
// the view's octree; an inner unstructured probe searches it. Before each query (and in update)
// the view's strides are compared with the mesh's counts and, only when they differ, updated
// under a lock: an unchanged mesh never writes the shared view. After a change of counts, call
// update (or query once) before probing from several threads. Weights are 8 zeros until the first
// success, then a copy of the inner probe's (at least 27). The inner probe takes the view's octree
// at construction, or with `deferred` at its first query. Without `parallel`, a build of the
// view's octree this probe starts runs on its thread.
class KxPointProbeVolumeUnstructuredIjk
    : public KxPointProbeOf<KxPointProbeIjk, KiVolumeMeshUnstructuredIjk>,
      public virtual KiPointProbeUnstructuredIjk {
 public:
  explicit KxPointProbeVolumeUnstructuredIjk(const KiVolumeMeshUnstructuredIjk& mesh,
                                             bool parallel = false, bool deferred = false);
  ~KxPointProbeVolumeUnstructuredIjk() override;

  bool probeFromCell(const KbVec3<double>& point, std::size_t i, std::size_t j, std::size_t k,
                     const KiCellFilterIjk* cellFilter = nullptr) override;
  const KiVolumeCell* getCell() const override;

  bool probeFromCellIndex(const KbVec3<double>& point, std::size_t index,
                          const KiCellFilterIjk* cellFilter) override;
  void update() override;

  // (i, j, k) of a view id with the mesh's current counts; UNDEFINED_ID gives none.
  void setCellFromId(std::size_t id);
  // The topology's cell of a view id split by splitCellIndex; null for an id it refuses.
  const KiVolumeCell* getCellAt(std::size_t id) const;

  // The inner probe's octree over the view, brought up to date as a query brings it (the view
  // updated first), for callers that walk its leaves themselves: a view id is the linear index
  // i + ni (j + nj k) by the mesh's counts. Null without an inner probe (hexahedron-ijk meshes).
  const KxCellOctreeUnstructuredI* refreshInnerOctree();
  // A filter accepting every cell, where a wrapper needs one in place of a missing filter.
  static const KiCellFilterIjk& acceptAll();

  // The shared view and the inner probe (null for hexahedron-ijk meshes).
  const KxVolumeMeshUnstructuredFromUnstIjk* getView() const { return m_view.get(); }
  const KxPointProbeVolumeUnstructured* getInnerProbe() const { return m_inner.get(); }

 protected:
  // No view and no inner probe: the hexahedron-ijk probe sets the mesh field itself.
  explicit KxPointProbeVolumeUnstructuredIjk(bool parallel);

  bool locate(const KbVec3<double>& point, const KiCellFilterIjk* cellFilter) override;

 private:
  // Updates the shared view when its strides differ from the mesh's counts; nothing without one.
  void refreshView();
  // The inner probe's answer, with the wrapped filter of the call.
  bool probeInner(const KbVec3<double>& point, std::size_t index,
                  const KiCellFilterIjk* cellFilter);

  KxPerMeshCaches::UnstructuredIjk::Handle m_view;
  std::unique_ptr<KxPointProbeVolumeUnstructured> m_inner;
};
