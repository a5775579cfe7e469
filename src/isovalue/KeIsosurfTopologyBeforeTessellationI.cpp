// Isosurface polygons before tessellation.
#include "isovalue/KeIsosurfTopologyBeforeTessellationI.h"

#include <stdexcept>
#include <string>

KeIsosurfTopologyBeforeTessellationI::KeIsosurfTopologyBeforeTessellationI(
    const KeInterpolatedGeometryI& geometry)
    : m_geometry(&geometry) {}

KeIsosurfTopologyBeforeTessellationI::~KeIsosurfTopologyBeforeTessellationI() = default;

void KeIsosurfTopologyBeforeTessellationI::clear() {
  m_cells.clear();
  m_vertices.clear();
  m_pendingBegin = 0;
  m_endNodeId = 0;
  KeSurfaceTopologyBeforeTessellationI::clear();
}

void KeIsosurfTopologyBeforeTessellationI::addPendingCell(const KiVolumeCell* parent,
                                                          std::size_t parentCellIndex) {
  const std::size_t end = m_vertices.size();
  m_cells.emplace_back(parent, parentCellIndex, &m_vertices, m_pendingBegin, end - m_pendingBegin,
                       m_geometry);
  m_pendingBegin = end;
}

void KeIsosurfTopologyBeforeTessellationI::addCellLike(
    const KeXIsosurfaceCellBeforeTessellation& model, const std::vector<std::size_t>& nodeIds) {
  if (nodeIds.size() > model.getNumNodes()) {
    throw std::invalid_argument(
        "KeIsosurfTopologyBeforeTessellationI: " + std::to_string(nodeIds.size()) +
        " node ids for a cell of " + std::to_string(model.getNumNodes()));
  }
  clearPendingNodes();
  const KeXIsosurfaceCellBeforeTessellation::Ids first = model.getFirstLocalNodes();
  const KeXIsosurfaceCellBeforeTessellation::Ids second = model.getSecondLocalNodes();
  for (std::size_t i = 0; i < nodeIds.size(); ++i) {
    appendPendingVertex(nodeIds[i], first[i], second[i]);
  }
  addPendingCell(model.getParentVolumeCell(), model.getParentCellIndex());
}

void KeIsosurfTopologyBeforeTessellationI::resizeCells(std::size_t numCells,
                                                       std::size_t numVertices,
                                                       std::size_t endNodeId) {
  KeSurfaceTopologyBeforeTessellationI::clear();
  m_vertices.resize(numVertices);
  m_pendingBegin = numVertices;
  m_cells.assign(numCells,
                 KeXIsosurfaceCellBeforeTessellation(nullptr, 0, &m_vertices, 0, 0, m_geometry));
  m_endNodeId = endNodeId;
}
