// Tessellation topology: records appended flat, cell objects built in one pass by finish.
#include "gridlux/KeXTessellationTopologyI.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>
#include <string>
#include <utility>

#include "gridlux/KeXTessellationPolygonCell.h"
#include "gridlux/KxTimeStamp.h"

KeXTessellationTopologyI::KeXTessellationTopologyI() : m_timeStamp(KxTimeStamp::getTimeStamp()) {}

KeXTessellationTopologyI::KeXTessellationTopologyI(const KeXTessellationTopologyI& other)
    : KeWSurfaceTopologyExplicitI(other),
      m_nodeIds(other.m_nodeIds),
      m_cellOffsets(other.m_cellOffsets),
      m_timeStamp(KxTimeStamp::getTimeStamp()) {
  finish();
}

KeXTessellationTopologyI& KeXTessellationTopologyI::operator=(
    const KeXTessellationTopologyI& other) {
  if (this != &other) {
    clearCells();
    m_nodeIds = other.m_nodeIds;
    m_cellOffsets = other.m_cellOffsets;
    m_timeStamp = KxTimeStamp::getTimeStamp();
    m_endNodeId = 0;
    finish();
  }
  return *this;
}

KeXTessellationTopologyI::~KeXTessellationTopologyI() = default;

const KiSurfaceCell* KeXTessellationTopologyI::getCell(std::size_t cellId) const {
  assert(cellId < m_numCells);
  if (!m_cells.empty()) return m_cells.at(cellId);
  if (cellId >= m_numCells) {
    throw std::out_of_range("KeXTessellationTopologyI::getCell: cell " + std::to_string(cellId) +
                            " of " + std::to_string(m_numCells));
  }
  if (m_triangles.size() == m_numCells) return &m_triangles[cellId];
  if (m_quadrangles.size() == m_numCells) return &m_quadrangles[cellId];
  return &m_polygons[cellId];
}

void KeXTessellationTopologyI::clear() {
  clearCells();
  m_nodeIds.clear();
  m_cellOffsets.clear();
  m_timeStamp = KxTimeStamp::getTimeStamp();
  m_endNodeId = 0;
}

void KeXTessellationTopologyI::clearCells() {
  m_numCells = 0;
  m_cells.clear();
  m_triangles.clear();
  m_quadrangles.clear();
  m_polygons.clear();
}

void KeXTessellationTopologyI::addCell(std::size_t numNodes, const std::size_t* nodeIds) {
  if (m_numCells != 0) clearCells();
  m_cellOffsets.push_back(m_nodeIds.size());
  m_nodeIds.insert(m_nodeIds.end(), nodeIds, nodeIds + numNodes);
}

void KeXTessellationTopologyI::finish() {
  const std::size_t m = m_cellOffsets.size();
  if (m == 0) return;
  // A second finish replaces the cells rather than appending a duplicate set.
  clearCells();
  auto size = [&](std::size_t k) {
    return (k + 1 < m ? m_cellOffsets[k + 1] : m_nodeIds.size()) - m_cellOffsets[k];
  };
  // Each kind's vector is sized before it is filled, so the cells never move.
  std::size_t counts[3] = {0, 0, 0};
  for (std::size_t k = 0; k < m; ++k) {
    const std::size_t c = size(k);
    ++counts[c == 3 ? 0 : c == 4 ? 1 : 2];
  }
  m_triangles.reserve(counts[0]);
  m_quadrangles.reserve(counts[1]);
  m_polygons.reserve(counts[2]);
  // Cells of one kind are found by position: no pointer per cell.
  const bool mixed = counts[0] != m && counts[1] != m && counts[2] != m;
  if (mixed) m_cells.reserve(m);
  for (std::size_t k = 0; k < m; ++k) {
    const std::size_t c = size(k);
    std::size_t* p = c > 0 ? &m_nodeIds[m_cellOffsets[k]] : nullptr;
    const KeXTessellationPolygonCell* cell = nullptr;
    if (c == 3) {
      cell = &m_triangles.emplace_back(p);
    } else if (c == 4) {
      cell = &m_quadrangles.emplace_back(p);
    } else {
      cell = &m_polygons.emplace_back(p, c);
    }
    if (mixed) m_cells.push_back(cell);
  }
  m_numCells = m;
  m_endNodeId = m_nodeIds.empty() ? 0 : *std::max_element(m_nodeIds.begin(), m_nodeIds.end()) + 1;
}

void KeXTessellationTopologyI::numberNodesInListOrder(std::size_t timeStamp) {
  for (std::size_t k = 0; k < m_nodeIds.size(); ++k) m_nodeIds[k] = k;
  m_endNodeId = m_nodeIds.size();
  m_timeStamp = timeStamp;
}

void KeXTessellationTopologyI::assignCells(std::vector<std::size_t> nodeIds,
                                           std::vector<std::size_t> cellOffsets,
                                           std::size_t timeStamp) {
  for (std::size_t k = 0; k < cellOffsets.size(); ++k) {
    const std::size_t end = k + 1 < cellOffsets.size() ? cellOffsets[k + 1] : nodeIds.size();
    if (cellOffsets[k] > end) {
      throw std::invalid_argument("KeXTessellationTopologyI::assignCells: offsets out of order");
    }
  }
  clear();
  m_nodeIds = std::move(nodeIds);
  m_cellOffsets = std::move(cellOffsets);
  m_timeStamp = timeStamp;
  finish();
}
