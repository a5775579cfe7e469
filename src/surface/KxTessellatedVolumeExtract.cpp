// The polyhedral-to-linear converter and its factory.
#include "surface/KxTessellatedVolumeExtract.h"

#include "framework/KxCellIterator.h"
#include "gridlux/KxTimeStamp.h"

KiPolyhedralToMixVolumeExtract* KiPolyhedralToMixVolumeExtract::getNewInstance(
    const KiVolumeMeshUnstructured& mesh, bool) {
  return new KxTessellatedVolumeExtract(mesh);
}

KxTessellatedVolumeExtract::KxTessellatedVolumeExtract(const KiVolumeMeshUnstructured& mesh)
    : m_mesh(mesh), m_tool(mesh), m_stamps(&mesh.getTopology(), &mesh.getGeometry()) {}

const KeVolumeMeshUnstructured& KxTessellatedVolumeExtract::extractMixVolume(
    const KiCellFilterI* cellFilter) {
  if (!m_stamps.isMeshChanged(cellFilter)) return m_result;

  const KiVolumeTopologyExplicitI& topology = m_tool.getTopology();
  KeVolumeCellSetI cells;
  KeXtractedGeometryI geometry;
  // The last result's size is the best guess of this one's.
  cells.reserve(m_result.getTopology().getNumCells());
  m_tool.beginExtract(cells, geometry);
  KxVolumeCellFilterIterator it(topology, cellFilter), last(topology, cellFilter);
  last.toEnd();
  for (it.begin(); it != last; it.increment()) {
    const KiVolumeCell* cell = it.getCell();
    if (cell != nullptr) m_tool.addCell(*cell, static_cast<std::size_t>(it.getCurrent()));
  }

  // Every cell went through: the conversion becomes the result.
  KeXtractedGeometryI& resultGeometry = m_result.getWritableGeometry();
  m_result.clear();
  resultGeometry = geometry;
  resultGeometry.updateTimeStamp();
  m_result.getWritableTopology().swapCells(cells);
  m_tool.endExtract();
  m_stamps.update(cellFilter);
  return m_result;
}

namespace {

// Refills the result set unless its recorded stamps are those of this result and this input;
// the values are computed first, so a mapping that throws leaves the set and the callback alone.
template <typename T, typename Set>
const Set& mapOntoResult(const KxTessellatedVolumeExtractTool& tool, Set& result,
                         const KiDataSetI<T>& input, std::size_t topologyStamp,
                         const KxExtractor& extractor) {
  const std::size_t inputStamp = input.getTimeStamp();
  if (result.matchesInputStamps(topologyStamp, inputStamp)) return result;
  const std::vector<T> values = tool.mapValues(input);
  extractor.getCallback()->beginCallback(false, false, true);
  KxTessellatedVolumeExtractTool::storeValues(values, result);
  result.setInputStamps(topologyStamp, inputStamp);
  extractor.getCallback()->endCallback(false, false, true);
  return result;
}

}  // namespace

const KeXtractedScalarSetI<double>& KxTessellatedVolumeExtract::extractScalarSet(
    const KiScalardSetI& dataSet) {
  KeXtractedScalarSetI<double>* result =
      m_result.addScalarSet(dataSet.getName(), dataSet.getBinding());
  return mapOntoResult(m_tool, *result, dataSet, m_result.getTopology().getTimeStamp(), *this);
}

const KeXtractedVec3SetI<KbVec3<double>>& KxTessellatedVolumeExtract::extractVec3Set(
    const KiVec3dSetI& dataSet) {
  KeXtractedVec3SetI<KbVec3<double>>* result =
      m_result.addVec3Set(dataSet.getName(), dataSet.getBinding());
  return mapOntoResult(m_tool, *result, dataSet, m_result.getTopology().getTimeStamp(), *this);
}
