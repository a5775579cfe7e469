// Streamline extractors of regular, rectilinear and curvilinear volume meshes.
#include "probe/KxStreamlineExtractIjk.h"

#include <memory>

#include "probe/KxPointProbeVolumeCurvilinear.h"
#include "probe/KxPointProbeVolumeRectilinear.h"
#include "probe/KxPointProbeVolumeRegular.h"
#include "structured/KxGeometryIFromIjk.h"
#include "structured/KxGeometryIFromVolumeRectilinear.h"
#include "structured/KxVolumeTopologyExplicitIjk.h"

KiStreamlineExtractIjk* KiStreamlineExtractIjk::getNewInstance(const KiVolumeMeshRegular& mesh,
                                                               bool) {
  return new KxStreamlineExtractRegular(mesh);
}

KiStreamlineExtractIjk* KiStreamlineExtractIjk::getNewInstance(const KiVolumeMeshRectilinear& mesh,
                                                               bool) {
  return new KxStreamlineExtractRectilinear(mesh);
}

KiStreamlineExtractIjk* KiStreamlineExtractIjk::getNewInstance(const KiVolumeMeshCurvilinear& mesh,
                                                               bool) {
  return new KxStreamlineExtractCurvilinear(mesh);
}

namespace {

// Relative size of the implicit hexahedron (i, j, k) over an explicit view of the geometry.
double implicitCellSize(const KiTopologyIjk& topology, const KiGeometryI& geometry,
                        const KxPointProbeIjk& probe) {
  std::size_t i, j, k;
  probe.getCellId(i, j, k);
  const KxVolumeTopologyExplicitIjk view(topology);
  return view.getCell(i, j, k)->getRelativeSize(&geometry);
}

}  // namespace

KxStreamlineExtractRegular::KxStreamlineExtractRegular(const KiVolumeMeshRegular& mesh) {
  const KiTopologyIjk& topology = mesh.getTopology();
  const KiGeometryRegular& geometry = mesh.getGeometry();
  m_changes.watchMesh(&topology, &geometry);
  m_probe = std::make_unique<KxPointProbeVolumeRegular>(mesh);
  const KbVec3<double> min = geometry.getMin();
  const KbVec3<double> max = geometry.getMax();
  const double n[3] = {static_cast<double>(topology.getNumCellsI()),
                       static_cast<double>(topology.getNumCellsJ()),
                       static_cast<double>(topology.getNumCellsK())};
  for (int a = 0; a < 3; ++a) {
    const double size = (max[a] - min[a]) / n[a];
    if (size > m_cellSize) m_cellSize = size;
  }
}

KxStreamlineExtractRectilinear::KxStreamlineExtractRectilinear(const KiVolumeMeshRectilinear& mesh)
    : m_mesh(mesh) {
  m_changes.watchMesh(&mesh.getTopology(), &mesh.getGeometry());
  m_probe = std::make_unique<KxPointProbeVolumeRectilinear>(mesh);
}

double KxStreamlineExtractRectilinear::computeStepLength() {
  const KiTopologyIjk& topology = m_mesh.getTopology();
  const KxGeometryIFromVolumeRectilinear geometry(m_mesh.getGeometry(), topology.getNumCellsI(),
                                                  topology.getNumCellsJ(), topology.getNumCellsK());
  return implicitCellSize(topology, geometry, *m_probe) * getStepLengthFactor();
}

KxStreamlineExtractCurvilinear::KxStreamlineExtractCurvilinear(const KiVolumeMeshCurvilinear& mesh)
    : m_mesh(mesh) {
  m_changes.watchMesh(&mesh.getTopology(), &mesh.getGeometry());
  m_probe = std::make_unique<KxPointProbeVolumeCurvilinear>(mesh);
}

double KxStreamlineExtractCurvilinear::computeStepLength() {
  const KiTopologyIjk& topology = m_mesh.getTopology();
  const KxGeometryIFromIjk geometry(m_mesh.getGeometry(), topology.getNumCellsI(),
                                    topology.getNumCellsJ(), topology.getNumCellsK());
  return implicitCellSize(topology, geometry, *m_probe) * getStepLengthFactor();
}
