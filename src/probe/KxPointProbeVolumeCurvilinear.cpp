// Point probe of curvilinear volume meshes.
#include "probe/KxPointProbeVolumeCurvilinear.h"

#include "structured/KxGeometryIFromIjk.h"
#include "structured/KxVolumeTopologyExplicitIjk.h"

KxPointProbeVolumeCurvilinear::KxPointProbeVolumeCurvilinear(const KiVolumeMeshCurvilinear& mesh,
                                                             bool parallel)
    : KxPointProbeByOctree(share(KxPerMeshCaches::curvilinear(), mesh, parallel), &mesh, parallel) {
}

bool KxPointProbeVolumeCurvilinear::holdsHint(const KbVec3<double>& point, std::size_t i,
                                              std::size_t j, std::size_t k) {
  const KiTopologyIjk& topology = m_mesh->getTopology();
  const KxImplicitHexahedra view(topology);
  const KxGeometryIFromIjk geometry(m_mesh->getGeometry(), topology.getNumCellsI(),
                                    topology.getNumCellsJ(), topology.getNumCellsK());
  return (!topology.hasDeadCells() || !topology.isDead(i, j, k)) &&
         view.getCell(i, j, k)->isPointInsideCell(geometry, point, m_weights);
}
