// Point probe of curvilinear volume meshes.
#include "probe/KxPointProbeVolumeCurvilinear.h"

#include "probe/KxFinitePoint.h"
#include "probe/KxUndefinedId.h"
#include "structured/KxGeometryIFromIjk.h"
#include "structured/KxVolumeTopologyExplicitIjk.h"

KxPointProbeVolumeCurvilinear::KxPointProbeVolumeCurvilinear(const KiVolumeMeshCurvilinear& mesh)
    : m_mesh(&mesh), m_octree(KxPerMeshCaches::curvilinear(), mesh) {}

KxPointProbeVolumeCurvilinear::~KxPointProbeVolumeCurvilinear() = default;

bool KxPointProbeVolumeCurvilinear::probe(const KbVec3<double>& point,
                                          const KiCellFilterIjk* cellFilter) {
  checkCounts();
  if (!kxIsFinitePoint(point)) return setNotFound();
  return setFoundCell(m_octree->findCell(point, m_weights, cellFilter));
}

bool KxPointProbeVolumeCurvilinear::probeFromCell(const KbVec3<double>& point, std::size_t i,
                                                  std::size_t j, std::size_t k,
                                                  const KiCellFilterIjk* cellFilter) {
  checkCounts();
  if (takeHint(point, i, j, k, cellFilter)) {
    const KiTopologyIjk& topology = m_mesh->getTopology();
    const KxVolumeTopologyExplicitIjk view(topology);
    const KxGeometryIFromIjk geometry(m_mesh->getGeometry(), topology.getNumCellsI(),
                                      topology.getNumCellsJ(), topology.getNumCellsK());
    if ((!topology.hasDeadCells() || !topology.isDead(i, j, k)) &&
        view.getCell(i, j, k)->isPointInsideCell(geometry, point, m_weights)) {
      return true;
    }
  }
  return probe(point, cellFilter);
}

const KiMeshIjk* KxPointProbeVolumeCurvilinear::getMesh() const { return m_mesh; }
