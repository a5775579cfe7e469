// Isosurface polygons before tessellation.
#include "isovalue/KeIsosurfTopologyBeforeTessellationI.h"

#include <algorithm>

KeIsosurfTopologyBeforeTessellationI::KeIsosurfTopologyBeforeTessellationI(
    const KeInterpolatedGeometryI& geometry)
    : m_geometry(&geometry) {}

KeIsosurfTopologyBeforeTessellationI::~KeIsosurfTopologyBeforeTessellationI() = default;

void KeIsosurfTopologyBeforeTessellationI::clear() {
  m_numCells = 0;
  m_pendingNodes.clear();
  m_endNodeId = 0;
  KeSurfaceTopologyBeforeTessellationI::clear();
}

void KeIsosurfTopologyBeforeTessellationI::addPendingCell(
    const KiVolumeCell* parent, std::size_t parentCellIndex,
    const std::vector<std::size_t>& firstLocal, const std::vector<std::size_t>& secondLocal) {
  if (m_numCells < m_cells.size()) {
    m_cells[m_numCells].assign(parent, parentCellIndex, m_pendingNodes, firstLocal, secondLocal,
                               m_geometry);
  } else {
    m_cells.emplace_back(parent, parentCellIndex, m_pendingNodes, firstLocal, secondLocal,
                         m_geometry);
  }
  ++m_numCells;
  m_pendingNodes.clear();
}

void KeIsosurfTopologyBeforeTessellationI::addCellLike(
    const KeXIsosurfaceCellBeforeTessellation& model, const std::vector<std::size_t>& nodeIds) {
  if (m_numCells < m_cells.size()) {
    m_cells[m_numCells] = KeXIsosurfaceCellBeforeTessellation(model, nodeIds, m_geometry);
  } else {
    m_cells.emplace_back(model, nodeIds, m_geometry);
  }
  ++m_numCells;
  for (std::size_t node : nodeIds) m_endNodeId = std::max(m_endNodeId, node + 1);
}

void KeIsosurfTopologyBeforeTessellationI::resizeCells(std::size_t numCells,
                                                       std::size_t endNodeId) {
  m_pendingNodes.clear();
  const std::vector<std::size_t> none;
  while (m_cells.size() < numCells) m_cells.emplace_back(nullptr, 0, none, none, none, m_geometry);
  m_numCells = numCells;
  m_endNodeId = endNodeId;
}
