// The polyhedral-to-linear converter and its factory.
#include "surface/KxTessellatedVolumeExtract.h"

#include "framework/KxCellIterator.h"
#include "gridlux/KxTimeStamp.h"

KiPolyhedralToMixVolumeExtract* KiPolyhedralToMixVolumeExtract::getNewInstance(
    const KiVolumeMeshUnstructured& mesh, bool) {
  return new KxTessellatedVolumeExtract(mesh);
}

KxTessellatedVolumeExtract::KxTessellatedVolumeExtract(const KiVolumeMeshUnstructured& mesh)
    : m_mesh(mesh), m_tool(mesh) {
  // Any change converts again.
  m_changes.watchMesh(&mesh.getTopology(), &mesh.getGeometry());
  m_changes.watch(KxInput::Geometry, &mesh.getGeometry(), KxChange::Rebuild);
}

const KeVolumeMeshUnstructured& KxTessellatedVolumeExtract::extractMixVolume(
    const KiCellFilterI* cellFilter) {
  m_changes.setInput(KxInput::CellFilter, cellFilter);
  if (m_changes.classify() == KxChange::None) return m_result;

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
  m_changes.record();
  return m_result;
}

template <typename T, typename Set>
const Set& KxTessellatedVolumeExtract::mapOntoResult(Set& result, const KiDataSetI<T>& input) {
  // The values are computed before the announced refill: a mapping that throws calls no
  // callback and leaves the set's values (matching no stamps).
  return carryDataSet(
      result, input, m_result.getTopology().getTimeStamp(), KxCarryCallback::Silent, [&] {
        const std::vector<T> values = m_tool.mapValues(input);
        runUpdate(nullptr, KxCallbackFlags::dataSetRefilled(),
                  [&] { KxTessellatedVolumeExtractTool::storeValues(values, result); });
      });
}

const KeXtractedScalarSetI<double>& KxTessellatedVolumeExtract::extractScalarSet(
    const KiScalardSetI& dataSet) {
  return mapOntoResult(*m_result.addScalarSet(dataSet.getName(), dataSet.getBinding()), dataSet);
}

const KeXtractedVec3SetI<KbVec3<double>>& KxTessellatedVolumeExtract::extractVec3Set(
    const KiVec3dSetI& dataSet) {
  return mapOntoResult(*m_result.addVec3Set(dataSet.getName(), dataSet.getBinding()), dataSet);
}
