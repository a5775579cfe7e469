// Point probe of unstructured volume meshes.
#include "probe/KxPointProbeVolumeUnstructured.h"

#include "framework/KxParallel.h"
#include "probe/KxFinitePoint.h"
#include "probe/KxUndefinedId.h"

namespace {

// The mesh's shared octree, built on this thread unless parallel when this holder builds it, with
// known's box as KxCellOctree::refresh takes it.
KxPerMeshCaches::Unstructured::Handle shareOctree(const KiVolumeMeshUnstructured& mesh,
                                                  bool parallel,
                                                  const KxGeometryBox* known = nullptr) {
  const KxParallel::SerialScope scope(!parallel);
  return KxPerMeshCaches::Unstructured::Handle(KxPerMeshCaches::unstructured(), mesh, known);
}

}  // namespace

KxPointProbeVolumeUnstructured::KxPointProbeVolumeUnstructured(const KiVolumeMeshUnstructured& mesh,
                                                               bool parallel, bool deferred)
    : KxPointProbeUnstructured(mesh), m_volumeMesh(&mesh), m_parallel(parallel) {
  if (!deferred) m_octree = shareOctree(mesh, parallel);
}

KxPointProbeVolumeUnstructured::~KxPointProbeVolumeUnstructured() = default;

bool KxPointProbeVolumeUnstructured::probe(const KbVec3<double>& point,
                                           const KiCellFilterI* cellFilter) {
  m_point = point;
  if (!kxIsFinitePoint(point)) {
    m_cellId = UNDEFINED_ID;
    return false;
  }
  // The tree not yet taken, a changed mesh's tree and a subtree not yet built are built here, on
  // this thread unless the probe is parallel.
  if (!m_octree) m_octree = shareOctree(*m_volumeMesh, m_parallel);
  m_cellId = m_octree->findCell(point, m_weights, cellFilter, !m_parallel);
  return m_cellId != UNDEFINED_ID;
}

const KxCellOctreeUnstructuredI& KxPointProbeVolumeUnstructured::refreshOctree(
    const KxGeometryBox* known) {
  if (!m_octree) m_octree = shareOctree(*m_volumeMesh, m_parallel, known);
  const KxParallel::SerialScope scope(!m_parallel);
  m_octree->refresh(m_volumeMesh->getGeometry(), false, known);
  return *m_octree;
}

const KiVolumeCell* KxPointProbeVolumeUnstructured::getCell() const {
  if (m_cellId == UNDEFINED_ID) return nullptr;
  return m_volumeMesh->getTopology().getCell(m_cellId);
}

const KiCell* KxPointProbeVolumeUnstructured::getCellOf(std::size_t id) const {
  return m_volumeMesh->getTopology().getCell(id);
}
