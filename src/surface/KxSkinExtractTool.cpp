// Serial face pass of the skin.
#include "surface/KxSkinExtractTool.h"

#include "surface/KeSkinTopologyBeforeTessellationI.h"

KxSkinExtractTool::KxSkinExtractTool(const KiVolumeTopologyExplicitI& topology,
                                     const KiGeometry& geometry)
    : m_topology(&topology), m_stamps(&topology, &geometry) {}

bool KxSkinExtractTool::extract(KeSkinTopologyBeforeTessellationI& skin,
                                const KiCellFilterI* cellFilter) {
  if (m_topology->getTimeStamp() == m_stamps.topologyStamp &&
      KxInputTimeStamps::stampOf(cellFilter) == m_stamps.cellFilterStamp) {
    return false;
  }
  const FilterScope scope(m_cellFilter, cellFilter);
  run(skin);
  m_stamps.update(cellFilter);
  return true;
}

void KxSkinExtractTool::run(KeSkinTopologyBeforeTessellationI& skin) {
  const std::unique_ptr<KxHashTableForSkin> table = runFacePass();
  if (table != nullptr) {
    skin.addFaces(*table);
  } else {
    skin.clear();
  }
}

std::unique_ptr<KxHashTableForSkin> KxSkinExtractTool::buildFaceTable(
    const KiCellFilterI* cellFilter) {
  const FilterScope scope(m_cellFilter, cellFilter);
  return runFacePass();
}

std::unique_ptr<KxHashTableForSkin> KxSkinExtractTool::runFacePass() {
  const std::size_t numCells = m_topology->getNumCells();
  auto table = std::make_unique<KxHashTableForSkin>();
  table->resetForCells(numCells);
  std::vector<std::size_t> scratch;
  scratch.reserve(10);
  insertFaces(*table, 0, numCells, scratch);
  return table;
}

void KxSkinExtractTool::insertFaces(KxHashTableForSkin& table, std::size_t begin, std::size_t end,
                                    std::vector<std::size_t>& scratch) const {
  const KiCellFilterI* filter = m_cellFilter;
  for (std::size_t id = begin; id < end; ++id) {
    if (filter != nullptr && !filter->acceptCell(id)) continue;
    const KiVolumeCell* cell = m_topology->getCell(id);
    // A topology that has no cell object for an id contributes nothing for it.
    if (cell == nullptr) continue;
    const std::size_t numFacets = cell->getNumFacets();
    for (std::size_t f = 0; f < numFacets; ++f) {
      scratch.clear();
      cell->appendNodesIndexOfFacet(f, scratch);
      // The ids actually appended count, not the returned number, which a cell may misreport.
      table.addOrErase(KxSkinFace(id, f, scratch.data(), scratch.size()));
    }
  }
}
