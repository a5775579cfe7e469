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
  buildTree<KxCellBboxUnstructuredI::CalculatorUnstructuredI>(
      n, [&](std::size_t id, std::size_t) { return !hasDead || !m_topology->isDead(id); },
      KxParallel::IndexWalk());
}

std::size_t KxCellOctreeUnstructuredI::findCell(const KbVec3<double>& point,
                                                std::vector<double>& weights,
                                                const KiCellFilterI* filter) {
  refresh(*m_geometry);
  const Candidates found = getCandidates(point).forFilter(filter != nullptr);
  prefetchCompactBoxes(found);
  std::size_t numNodes = 0;
  for (const std::uint32_t* it = found.cells.first; it != found.cells.second; ++it) {
    // Without a filter, a candidate whose child mask or compact box rejects the point is passed
    // over at once.
    if (!found.mayHold(it) || (filter == nullptr && compactBoxMisses(*it, point))) continue;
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
  const KiCell* cell = m_topology->getCell(id);
  if (cell == nullptr) return false;
  numNodes = cell->getNumNodes();
  if (weights.size() < numNodes) weights.resize(numNodes);
  return cell->isPointInsideCell(*m_geometry, point, weights);
}
