// Cell octrees of curvilinear and hexahedron-ijk meshes.
#include "probe/KxCellOctreeIjk.h"

#include <cstdint>

#include "framework/KxGridCounts.h"
#include "probe/KxCellBboxIjk.h"
#include "structured/KxGeometryIFromIjk.h"
#include "structured/KxVolumeTopologyExplicitIjk.h"

std::size_t KxCellOctreeIjk::getNumCells() const {
  return m_topologyIjk->getNumCellsK() * m_topologyIjk->getNumCellsJ() *
         m_topologyIjk->getNumCellsI();
}

void KxCellOctreeIjk::insertAllCells() {
  const std::size_t ni = m_topologyIjk->getNumCellsI();
  const std::size_t nj = m_topologyIjk->getNumCellsJ();
  const std::size_t nk = m_topologyIjk->getNumCellsK();
  KxGridCounts::of("cell octree", ni, nj, nk);
  m_strideJ = ni;
  m_strideK = ni * nj;
  const bool hasDead = m_topologyIjk->hasDeadCells();
  buildTree<KxCellBboxCurvilinear::CalculatorCurvilinear, KxCellBboxHexaIjk::CalculatorHexaIjk>(
      ni * nj * nk,
      [&](std::size_t, const KxParallel::IjkWalk::At& at) {
        return !hasDead || !m_topologyIjk->isDead(at.i, at.j, at.k);
      },
      KxParallel::IjkWalk{ni, nj});
}

template <typename View>
KxTriplet KxCellOctreeIjk::findIn(const View& view, const KiGeometryI& geometry,
                                  const KbVec3<double>& point, std::vector<double>& weights,
                                  const KiCellFilterIjk* filter) const {
  const Candidates found = getCandidates(point).forFilter(filter != nullptr);
  prefetchCompactBoxes(found);
  for (const std::uint32_t* it = found.cells.first; it != found.cells.second; ++it) {
    const std::size_t index = *it;
    // Without a filter, a candidate whose child mask or compact box rejects the point is passed
    // over before its (i, j, k) is divided out of its index.
    if (!found.mayHold(it) || (filter == nullptr && compactBoxMisses(index, point))) continue;
    const std::size_t k = index / m_strideK, rest = index % m_strideK;
    const std::size_t j = rest / m_strideJ, i = rest % m_strideJ;
    if (filter != nullptr && !filter->acceptCell(i, j, k)) continue;
    const KxTriplet id(i, j, k);
    if (!isPointInCellBox(point, index, id)) continue;
    const KiCell* cell = view.getCell(i, j, k);
    if (cell == nullptr) continue;
    if (weights.size() < cell->getNumNodes()) weights.resize(cell->getNumNodes());
    if (cell->isPointInsideCell(geometry, point, weights)) return id;
  }
  return KxTriplet::undefined();
}

KxCellOctreeCurvilinear::KxCellOctreeCurvilinear(const KiVolumeMeshCurvilinear& mesh)
    : KxCellOctree<KxTriplet>(&mesh.getTopology(), &mesh.getGeometry()),
      KxCellOctreeIjk(mesh.getTopology(), mesh.getGeometry()),
      m_geometry(&mesh.getGeometry()) {
  build<KxCellBboxCurvilinear>(mesh, *m_geometry);
}

KxCellOctreeCurvilinear::~KxCellOctreeCurvilinear() { m_cellBbox.reset(); }

KxTriplet KxCellOctreeCurvilinear::findCell(const KbVec3<double>& point,
                                            std::vector<double>& weights,
                                            const KiCellFilterIjk* filter) {
  refresh(*m_geometry);
  const KxImplicitHexahedra topology(*m_topologyIjk);
  const KxGeometryIFromIjk geometry(*m_geometry, m_topologyIjk->getNumCellsI(),
                                    m_topologyIjk->getNumCellsJ(), m_topologyIjk->getNumCellsK());
  return findIn(topology, geometry, point, weights, filter);
}

KxCellOctreeHexahedronIjk::KxCellOctreeHexahedronIjk(const KiVolumeMeshHexahedronIjk& mesh)
    : KxCellOctree<KxTriplet>(&mesh.getTopology(), &mesh.getGeometry()),
      KxCellOctreeIjk(mesh.getTopology(), mesh.getGeometry()),
      KxCellOctreeUnstructured<KxTriplet>(mesh.getTopology(), mesh.getGeometry()),
      m_topology(&mesh.getTopology()) {
  build<KxCellBboxHexaIjk>(mesh, *m_geometry);
}

KxCellOctreeHexahedronIjk::~KxCellOctreeHexahedronIjk() { m_cellBbox.reset(); }

KxTriplet KxCellOctreeHexahedronIjk::findCell(const KbVec3<double>& point,
                                              std::vector<double>& weights,
                                              const KiCellFilterIjk* filter) {
  refresh(*m_geometry);
  const KxHexahedronTopologyExplicitIjk topology(*m_topology);
  return findIn(topology, *m_geometry, point, weights, filter);
}
