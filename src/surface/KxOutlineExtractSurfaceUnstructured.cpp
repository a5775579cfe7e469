// Outline of unstructured surface meshes.
#include "surface/KxOutlineExtractSurfaceUnstructured.h"

#include <cmath>

#include "framework/KxCellIterator.h"
#include "framework/KxDeadCellFilter.h"
#include "framework/KxNodeIdRange.h"

KxOutlineExtractSurfaceUnstructured::KxOutlineExtractSurfaceUnstructured(
    const KiSurfaceMeshUnstructured& mesh, KiTessellator* tessellator)
    : KxLineExtractor(mesh, tessellator),
      m_mesh(mesh),
      m_lineTopology(mesh.getTopology()),
      m_stamps(&mesh.getTopology(), &mesh.getGeometry(),
               static_cast<const KiTessellator*>(tessellator)) {}

KxOutlineExtractSurfaceUnstructured::~KxOutlineExtractSurfaceUnstructured() = default;

const KiLineMeshUnstructured& KxOutlineExtractSurfaceUnstructured::extractOutline(
    const KiCellFilterI* cellFilter) {
  const KiSurfaceTopologyExplicitI& topology = m_mesh.getTopology();
  const KxDeadCellFilterScopeI scope(topology, cellFilter);
  const KiCellFilterI* filter = scope.get();
  bool rebuilt = true;
  if (topology.getTimeStamp() != m_stamps.topologyStamp ||
      KxInputTimeStamps::stampOf(filter) != m_stamps.cellFilterStamp) {
    const std::vector<std::size_t> cells = acceptedCells(filter);
    beginCallback(true, true, false);
    buildLineTopology(cells);
    tessellate();
  } else if (m_stamps.hasThirdInput() && m_stamps.isThirdInputChanged()) {
    beginCallback(true, true, false);
    tessellate();
  } else if (m_mesh.getGeometry().getTimeStamp() != m_stamps.geometryStamp) {
    rebuilt = false;
    beginCallback(true, false, false);
    m_lineResult.updateGeometry(m_mesh.getGeometry());
  } else {
    return m_lineResult;
  }
  m_stamps.update(filter);
  endCallback(true, rebuilt, false);
  return m_lineResult;
}

std::vector<std::size_t> KxOutlineExtractSurfaceUnstructured::acceptedCells(
    const KiCellFilterI* filter) const {
  const KiSurfaceTopologyExplicitI& topology = m_mesh.getTopology();
  const KxNodeIdRange range(topology);
  std::vector<std::size_t> cells;
  KxSurfaceCellFilterIterator it(topology, filter), last(topology, filter);
  last.toEnd();
  for (it.begin(); it != last; it.increment()) {
    const std::size_t cellId = static_cast<std::size_t>(it.getCurrent());
    const KiSurfaceCell* cell = topology.getCell(cellId);
    if (cell == nullptr) continue;
    const std::size_t n = cell->getNumNodes();
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t id = cell->getNodeIndex(i);
      if (!range.contains(id)) range.throwOutside(cellId, id);
    }
    cells.push_back(cellId);
  }
  return cells;
}

void KxOutlineExtractSurfaceUnstructured::buildLineTopology(const std::vector<std::size_t>& cells) {
  const KiSurfaceTopologyExplicitI& topology = m_mesh.getTopology();
  const double numCells = static_cast<double>(topology.getNumCells());
  m_lineTopology.reset(4 * static_cast<std::size_t>(std::sqrt(numCells)));
  for (std::size_t cellId : cells) {
    m_lineTopology.addCellEdges(*topology.getCell(cellId), cellId);
  }
  m_lineTopology.buildCells();
}

void KxOutlineExtractSurfaceUnstructured::tessellate() {
  setTessellatorInput();
  m_lineResult.tessellate(*getTessellator(), m_lineTopology);
}

const KiScalardSetI& KxOutlineExtractSurfaceUnstructured::extractScalarSet(
    const KiScalardSetI& dataSet) {
  const std::size_t topologyStamp = m_lineResult.getTopology().getTimeStamp();
  auto* result = m_lineResult.addScalarSet(dataSet.getName(), dataSet.getBinding());
  if (result->matchesInputStamps(topologyStamp, dataSet.getTimeStamp())) return *result;
  beginCallback(false, false, true);
  m_lineResult.interpolateScalarSet(dataSet, *result);
  result->setInputStamps(topologyStamp, dataSet.getTimeStamp());
  endCallback(false, false, true);
  return *result;
}

const KiVec3dSetI& KxOutlineExtractSurfaceUnstructured::extractVec3Set(const KiVec3dSetI& dataSet) {
  const std::size_t topologyStamp = m_lineResult.getTopology().getTimeStamp();
  auto* result = m_lineResult.addVec3Set(dataSet.getName(), dataSet.getBinding());
  if (result->matchesInputStamps(topologyStamp, dataSet.getTimeStamp())) return *result;
  beginCallback(false, false, true);
  m_lineResult.interpolateVec3Set(dataSet, *result);
  result->setInputStamps(topologyStamp, dataSet.getTimeStamp());
  endCallback(false, false, true);
  return *result;
}
