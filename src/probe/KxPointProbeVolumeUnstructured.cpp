// Point probe of unstructured volume meshes.
#include "probe/KxPointProbeVolumeUnstructured.h"

#include "probe/KxFinitePoint.h"
#include "probe/KxUndefinedId.h"

KxPointProbeVolumeUnstructured::KxPointProbeVolumeUnstructured(const KiVolumeMeshUnstructured& mesh)
    : KxPointProbeUnstructured(mesh),
      m_volumeMesh(&mesh),
      m_octree(KxPerMeshCaches::unstructured(), mesh) {}

KxPointProbeVolumeUnstructured::~KxPointProbeVolumeUnstructured() = default;

bool KxPointProbeVolumeUnstructured::probe(const KbVec3<double>& point,
                                           const KiCellFilterI* cellFilter) {
  m_point = point;
  if (!kxIsFinitePoint(point)) {
    m_cellId = UNDEFINED_ID;
    return false;
  }
  m_cellId = m_octree->findCell(point, m_weights, cellFilter);
  return m_cellId != UNDEFINED_ID;
}

const KiVolumeCell* KxPointProbeVolumeUnstructured::getCell() const {
  if (m_cellId == UNDEFINED_ID) return nullptr;
  return m_volumeMesh->getTopology().getCell(m_cellId);
}

const KiCell* KxPointProbeVolumeUnstructured::getCellOf(std::size_t id) const {
  return m_volumeMesh->getTopology().getCell(id);
}
