// Cell octree of unstructured volume meshes.
#include "probe/KxCellOctreeUnstructuredI.h"

#include <cstdint>

#include "probe/KxCellBboxUnstructuredI.h"
#include "probe/KxUndefinedId.h"

KxCellOctreeUnstructuredI::KxCellOctreeUnstructuredI(const KiVolumeMeshUnstructured& mesh)
    : KxCellOctree<std::size_t>(&mesh.getTopology(), &mesh.getGeometry()),
      KxCellOctreeUnstructured<std::size_t>(mesh.getTopology(), mesh.getGeometry()),
      m_topology(&mesh.getTopology()) {
  m_cellBbox = std::make_unique<KxCellBboxUnstructuredI>(mesh, m_cacheCellBbox);
  refresh(*m_geometry);
}

KxCellOctreeUnstructuredI::~KxCellOctreeUnstructuredI() { m_cellBbox.reset(); }

std::size_t KxCellOctreeUnstructuredI::getNumCells() const { return m_topology->getNumCells(); }

void KxCellOctreeUnstructuredI::insertAllCells() {
  const std::size_t n = m_topology->getNumCells();
  const bool hasDead = m_topology->hasDeadCells();
  const KiVolumeTopologyExplicitI* topology = m_topology;
  buildTree<KxCellBboxUnstructuredI::CalculatorUnstructuredI>(
      n,
      [hasDead, topology](std::size_t id, std::size_t) {
        return !hasDead || !topology->isDead(id);
      },
      KxParallel::IndexWalk());
}

std::size_t KxCellOctreeUnstructuredI::findCell(const KbVec3<double>& point,
                                                std::vector<double>& weights,
                                                const KiCellFilterI* filter, bool serial) {
  refresh(*m_geometry, serial);
  if (filter == nullptr) {
    // A candidate whose child mask or compact box rejects the point is passed over at once.
    const std::uint32_t* found = firstHolding(
        getCandidates(point, serial), point, [&](std::size_t id, KxCompactBox::Answer box) {
          return (box == KxCompactBox::INSIDE || m_cellBbox->isPointInBbox(point, id)) &&
                 cellHolds(id, point, weights);
        });
    return found != nullptr ? *found : UNDEFINED_ID;
  }
  // With a filter, every candidate goes to the filter first.
  const Candidates found = getCandidates(point, serial).forFilter(true);
  prefetchCompactBoxes(found);
  std::size_t numNodes = 0;
  for (const std::uint32_t* it = found.cells.first; it != found.cells.second; ++it) {
    if (holdsPoint(*it, point, weights, filter, numNodes)) return *it;
  }
  return UNDEFINED_ID;
}

bool KxCellOctreeUnstructuredI::holdsPoint(std::size_t id, const KbVec3<double>& point,
                                           std::vector<double>& weights,
                                           const KiCellFilterI* filter,
                                           std::size_t& numNodes) const {
  if (filter != nullptr && !filter->acceptCell(id)) return false;
  if (!isPointInCellBox(point, id, id)) return false;
  return cellHolds(id, point, weights, &numNodes);
}

bool KxCellOctreeUnstructuredI::cellHolds(std::size_t id, const KbVec3<double>& point,
                                          std::vector<double>& weights,
                                          std::size_t* numNodes) const {
  const KiCell* cell = m_topology->getCell(id);
  if (cell == nullptr) return false;
  const std::size_t n = cell->getNumNodes();
  if (numNodes != nullptr) *numNodes = n;
  if (weights.size() < n) weights.resize(n);
  return cell->isPointInsideCell(*m_geometry, point, weights);
}
