// Point probe of curvilinear volume meshes.
#include "probe/KxPointProbeVolumeCurvilinear.h"

#include "structured/KxCurvilinearCellCorners.h"

// Connects curvilinear volume meshes to the octree-based probe, choosing the cache that shares the
// tree and supplying the direct test of a hinted cell. That test builds the cell from the grid's
// corners and needs no tree.
KxPointProbeVolumeCurvilinear::KxPointProbeVolumeCurvilinear(const KiVolumeMeshCurvilinear& mesh,
                                                             bool parallel, bool deferred)
    : KxPointProbeByOctree(KxPerMeshCaches::curvilinear(), mesh, deferred, &mesh, parallel) {}

bool KxPointProbeVolumeCurvilinear::holdsHint(const KbVec3<double>& point, std::size_t i,
                                              std::size_t j, std::size_t k) {
  const KiTopologyIjk& topology = m_mesh->getTopology();
  const KxCurvilinearCellCorners corners(m_mesh->getGeometry());
  // A dead cell is refused before its corners are used or the weights written.
  return (!topology.hasDeadCells() || !topology.isDead(i, j, k)) &&
         corners.getCell(i, j, k)->isPointInsideCell(corners, point, m_weights);
}
