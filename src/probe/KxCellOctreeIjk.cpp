// Cell octrees of curvilinear and hexahedron-ijk meshes.
#include "probe/KxCellOctreeIjk.h"

#include "cells/KxGeometryIFromIjk.h"
#include "cells/KxVolumeTopologyExplicitIjk.h"
#include "probe/KxCellBboxIjk.h"

std::size_t KxCellOctreeIjk::getNumCells() const {
  return m_topologyIjk->getNumCellsK() * m_topologyIjk->getNumCellsJ() *
         m_topologyIjk->getNumCellsI();
}

void KxCellOctreeIjk::insertAllCells() {
  const bool hasDead = m_topologyIjk->hasDeadCells();
  KxTriplet cell;
  for (std::size_t k = 0; k < m_topologyIjk->getNumCellsK(); ++k) {
    for (std::size_t j = 0; j < m_topologyIjk->getNumCellsJ(); ++j) {
      for (std::size_t i = 0; i < m_topologyIjk->getNumCellsI(); ++i) {
        if (hasDead && m_topologyIjk->isDead(i, j, k)) continue;
        cell.setValue(i, j, k);
        insertCell(cell);
      }
    }
  }
}

template <typename View>
KxTriplet KxCellOctreeIjk::findIn(const View& view, const KiGeometryI& geometry,
                                  const KbVec3<double>& point, std::vector<double>& weights,
                                  const KiCellFilterIjk* filter) const {
  const Range candidates = getCandidateCells(point);
  const KxCellBbox<KxTriplet>::Manager& boxes = *m_cellBbox->getManager();
  for (const KxTriplet* it = candidates.first; it != candidates.second; ++it) {
    const std::size_t i = it->getI(), j = it->getJ(), k = it->getK();
    if (filter != nullptr && !filter->acceptCell(i, j, k)) continue;
    if (!boxes.isPointInBbox(point, *it)) continue;
    const KiCell* cell = view.getCell(i, j, k);
    if (cell == nullptr) continue;
    if (weights.size() < cell->getNumNodes()) weights.resize(cell->getNumNodes());
    if (cell->isPointInsideCell(geometry, point, weights)) return *it;
  }
  return KxTriplet::undefined();
}

KxCellOctreeCurvilinear::KxCellOctreeCurvilinear(const KiVolumeMeshCurvilinear& mesh)
    : KxCellOctree<KxTriplet>(&mesh.getTopology(), &mesh.getGeometry()),
      KxCellOctreeIjk(mesh.getTopology(), mesh.getGeometry()),
      m_geometry(&mesh.getGeometry()) {
  m_cellBbox = std::make_unique<KxCellBboxCurvilinear>(mesh, m_cacheCellBbox);
  refresh(*m_geometry);
}

KxCellOctreeCurvilinear::~KxCellOctreeCurvilinear() { m_cellBbox.reset(); }

KxTriplet KxCellOctreeCurvilinear::findCell(const KbVec3<double>& point,
                                            std::vector<double>& weights,
                                            const KiCellFilterIjk* filter) {
  refresh(*m_geometry);
  const KxVolumeTopologyExplicitIjk topology(*m_topologyIjk);
  const KxGeometryIFromIjk geometry(*m_geometry, m_topologyIjk->getNumCellsI(),
                                    m_topologyIjk->getNumCellsJ(), m_topologyIjk->getNumCellsK());
  return findIn(topology, geometry, point, weights, filter);
}

KxCellOctreeHexahedronIjk::KxCellOctreeHexahedronIjk(const KiVolumeMeshHexahedronIjk& mesh)
    : KxCellOctree<KxTriplet>(&mesh.getTopology(), &mesh.getGeometry()),
      KxCellOctreeIjk(mesh.getTopology(), mesh.getGeometry()),
      KxCellOctreeUnstructured<KxTriplet>(mesh.getTopology(), mesh.getGeometry()),
      m_topology(&mesh.getTopology()) {
  m_cellBbox = std::make_unique<KxCellBboxHexaIjk>(mesh, m_cacheCellBbox);
  refresh(*m_geometry);
}

KxCellOctreeHexahedronIjk::~KxCellOctreeHexahedronIjk() { m_cellBbox.reset(); }

KxTriplet KxCellOctreeHexahedronIjk::findCell(const KbVec3<double>& point,
                                              std::vector<double>& weights,
                                              const KiCellFilterIjk* filter) {
  refresh(*m_geometry);
  const KxHexahedronTopologyExplicitIjk topology(*m_topology);
  return findIn(topology, *m_geometry, point, weights, filter);
}
