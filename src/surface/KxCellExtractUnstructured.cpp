// Cell extraction engine of unstructured meshes.
#include "surface/KxCellExtractUnstructured.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "framework/KxDeadCellFilter.h"
#include "framework/KxNodeIdRange.h"

KxCellExtractUnstructured::KxCellExtractUnstructured(const KiMeshUnstructuredI& mesh,
                                                     KiTessellator* tessellator)
    : KxSurfaceExtractor(mesh, tessellator),
      m_mesh(&mesh),
      m_stamps(&mesh.getTopology(), &mesh.getGeometry(),
               static_cast<const KiTessellator*>(tessellator)),
      // Equal to no factor: the first request always builds.
      m_storedFactor(std::numeric_limits<double>::quiet_NaN()) {}

KxCellExtractUnstructured::~KxCellExtractUnstructured() = default;

void KxCellExtractUnstructured::checkFactor(double shrinkFactor) {
  if (!std::isfinite(shrinkFactor)) {
    throw std::invalid_argument("extractCells: shrink factor " + std::to_string(shrinkFactor) +
                                " is not a finite number");
  }
}

const KiSurfaceMeshUnstructured& KxCellExtractUnstructured::getExtract() const { return m_result; }

const KiSurfaceMeshUnstructured& KxCellExtractUnstructured::extractCells(
    double shrinkFactor, const KiCellFilterI* cellFilter) {
  checkFactor(shrinkFactor);
  const KiTopologyExplicitI& topology = m_mesh->getTopology();
  const bool collect = m_listMode || topology.getTimeStamp() != m_stamps.topologyStamp ||
                       KxInputTimeStamps::stampOf(cellFilter) != m_stamps.cellFilterStamp;
  if (collect) {
    startCollection();
    CellList cells;
    {
      const KxDeadCellFilterScopeI filter(topology, cellFilter);
      appendAcceptedCells(cells, shrinkFactor, filter.get());
    }
    rebuild(std::move(cells), shrinkFactor, cellFilter, nullptr);
  } else {
    updateTessellation(shrinkFactor, cellFilter, nullptr);
  }
  return m_result;
}

const KiSurfaceMeshUnstructured& KxCellExtractUnstructured::extractCells(
    const std::vector<std::size_t>& cellIds, double shrinkFactor, const KiCellFilterI* cellFilter) {
  checkFactor(shrinkFactor);
  std::vector<std::size_t> list(cellIds);
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());

  const KiTopologyExplicitI& topology = m_mesh->getTopology();
  const bool collect = !m_listMode || list != m_storedList ||
                       topology.getTimeStamp() != m_stamps.topologyStamp ||
                       KxInputTimeStamps::stampOf(cellFilter) != m_stamps.cellFilterStamp;
  if (collect) {
    startCollection();
    CellList cells;
    const std::size_t numCells = topology.getNumCells();
    const bool hasDeadCells = topology.hasDeadCells();
    for (std::size_t id : list) {
      // The list is sorted: every later id is out of range too.
      if (id >= numCells) break;
      if (cellFilter != nullptr && !cellFilter->acceptCell(id)) continue;
      if (hasDeadCells && topology.isDead(id)) continue;
      appendCell(cells, id, shrinkFactor);
    }
    rebuild(std::move(cells), shrinkFactor, cellFilter, &list);
  } else {
    updateTessellation(shrinkFactor, cellFilter, &list);
  }
  return m_result;
}

void KxCellExtractUnstructured::startCollection() {
  const KiTopologyExplicitI& topology = m_mesh->getTopology();
  m_nodeIds = KxNodeIdRange(topology);
}

void KxCellExtractUnstructured::checkNodeId(std::size_t cellId, std::size_t nodeId) const {
  if (!m_nodeIds.contains(nodeId)) m_nodeIds.throwOutside(cellId, nodeId);
}

void KxCellExtractUnstructured::checkNodeIds(std::size_t cellId, const KiCell& cell) const {
  const std::size_t numNodes = cell.getNumNodes();
  for (std::size_t i = 0; i < numNodes; ++i) checkNodeId(cellId, cell.getNodeIndex(i));
}

void KxCellExtractUnstructured::rebuild(CellList cells, double shrinkFactor,
                                        const KiCellFilterI* cellFilter,
                                        std::vector<std::size_t>* list) {
  beginCallback(true, true, false);
  m_cellTopology.assign(std::move(cells));
  tessellateCells(shrinkFactor);
  storeRequest(shrinkFactor, cellFilter, list);
  endCallback(true, true, false);
}

bool KxCellExtractUnstructured::updateTessellation(double shrinkFactor,
                                                   const KiCellFilterI* cellFilter,
                                                   std::vector<std::size_t>* list) {
  const bool inputsChanged = m_mesh->getGeometry().getTimeStamp() != m_stamps.geometryStamp ||
                             (m_stamps.hasThirdInput() && m_stamps.isThirdInputChanged());
  if (!inputsChanged) {
    if (shrinkFactor == m_storedFactor) return false;
    // Copies collapsed onto their centres by a factor 0 cannot be scaled back out: such a
    // result is rebuilt below, as a fresh extraction with the new factor would be.
    if (!(m_result.isShrunk() && m_result.getShrinkFactor() == 0.0)) {
      beginCallback(true, false, false);
      m_result.shrink(m_mesh->getGeometry(), shrinkFactor);
      storeRequest(shrinkFactor, cellFilter, list);
      endCallback(true, false, false);
      return true;
    }
  }
  beginCallback(true, true, false);
  tessellateCells(shrinkFactor);
  storeRequest(shrinkFactor, cellFilter, list);
  endCallback(true, true, false);
  return true;
}

void KxCellExtractUnstructured::tessellateCells(double shrinkFactor) {
  if (shrinkFactor != 1.0 && !isUserTessellator()) {
    // The own basic tessellator only copies cells, so the shrunk result is built directly.
    m_result.tessellateShrunk(m_cellTopology, m_mesh->getGeometry(), shrinkFactor);
    return;
  }
  // The tessellator may be shared with other extractors: point it at this mesh again.
  setTessellatorInput();
  m_result.tessellate(*getTessellator(), m_cellTopology);
  if (shrinkFactor != 1.0) m_result.buildShrunkMesh(m_mesh->getGeometry(), shrinkFactor);
}

void KxCellExtractUnstructured::storeRequest(double shrinkFactor, const KiCellFilterI* cellFilter,
                                             std::vector<std::size_t>* list) {
  m_stamps.update(cellFilter);
  m_storedFactor = shrinkFactor;
  if (list != nullptr) {
    m_storedList = std::move(*list);
    m_listMode = true;
  } else {
    m_storedList.clear();
    m_listMode = false;
  }
}

// Data sets.

const KiScalardSetI& KxCellExtractUnstructured::extractScalarSet(const KiScalardSetI& scalarSet) {
  return carryDataSet(scalarSet,
                      *m_result.addScalarSet(scalarSet.getName(), scalarSet.getBinding()));
}

const KiVec3dSetI& KxCellExtractUnstructured::extractVec3Set(const KiVec3dSetI& vec3Set) {
  return carryDataSet(vec3Set, *m_result.addVec3Set(vec3Set.getName(), vec3Set.getBinding()));
}

namespace {

void interpolate(const KeXtractedTessellatedSurfaceMeshI& mesh, const KiScalardSetI& input,
                 KeXtractedScalarSetI<double>& result) {
  mesh.interpolateScalarSet(input, result);
}

void interpolate(const KeXtractedTessellatedSurfaceMeshI& mesh, const KiVec3dSetI& input,
                 KeXtractedVec3SetI<KbVec3<double>>& result) {
  mesh.interpolateVec3Set(input, result);
}

}  // namespace

template <typename T, typename Set>
const Set& KxCellExtractUnstructured::carryDataSet(const KiDataSetI<T>& input, Set& result) {
  if (result.matchesInputStamps(m_result.getTopology().getTimeStamp(), input.getTimeStamp())) {
    return result;
  }
  beginCallback(false, false, true);
  interpolate(m_result, input, result);
  result.setInputStamps(m_result.getTopology().getTimeStamp(), input.getTimeStamp());
  endCallback(false, false, true);
  return result;
}
