// Point probe of hexahedron-ijk meshes.
#include "probe/KxPointProbeVolumeHexahedronIjk.h"

#include "framework/KxNodeIdRange.h"
#include "probe/KxUndefinedId.h"
#include "structured/KxCellNodeIdCheck.h"

// Probes hexahedra addressed by (i, j, k) through a shared octree, with an adaptor of its own that
// presents the application's mesh as an unstructured-ijk one. Inherited code works on the adaptor
// through m_mesh, while the hint test and getMesh use the application's mesh.
KxPointProbeVolumeHexahedronIjk::KxPointProbeVolumeHexahedronIjk(
    const KiVolumeMeshHexahedronIjk& mesh, bool parallel, bool deferred)
    : KxPointProbeByOctree(KxPerMeshCaches::hexahedronIjk(), mesh, deferred, parallel),
      m_adaptor(std::make_unique<KxVolumeMeshHexahedronIjk>(mesh)),
      m_hexahedronMesh(&mesh) {
  // Set in the body because the adaptor is a member, built only after the base class.
  m_mesh = m_adaptor.get();
}

KxPointProbeVolumeHexahedronIjk::~KxPointProbeVolumeHexahedronIjk() = default;

bool KxPointProbeVolumeHexahedronIjk::holdsHint(const KbVec3<double>& point, std::size_t i,
                                                std::size_t j, std::size_t k) {
  const KiHexahedronTopologyExplicitIjk& topology = m_hexahedronMesh->getTopology();
  if (topology.hasDeadCells() && topology.isDead(i, j, k)) return false;
  // getCell takes no indices, so (i, j, k) must already be the current cell.
  const KiVolumeCell* cell = getCell();
  const KxNodeIdRange range(0, topology.getEndNodeId());
  KxTriplet id;
  id.setValue(i, j, k);
  // The ids come from the application, so all are checked before the geometry is read.
  for (std::size_t n = 0; n < cell->getNumNodes(); ++n) {
    kxCheckNodeId(range, id, cell->getNodeIndex(n));
  }
  if (m_weights.size() < cell->getNumNodes()) m_weights.resize(cell->getNumNodes(), 0.0);
  const KiMeshUnstructured& mesh = *m_hexahedronMesh;
  return cell->isPointInsideCell(mesh.getGeometry(), point, m_weights);
}

// Returns the application's mesh, not the adaptor held in m_mesh.
const KiMeshIjk* KxPointProbeVolumeHexahedronIjk::getMesh() const { return m_hexahedronMesh; }
