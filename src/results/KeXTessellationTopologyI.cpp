// Tessellation topology: records appended flat, cell objects built in one pass by finish.
#include "gridlux/KeXTessellationTopologyI.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>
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
    m_cells.clear();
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
  assert(cellId < m_cells.size());
  return m_cells.at(cellId).get();
}

void KeXTessellationTopologyI::clear() {
  m_cells.clear();
  m_nodeIds.clear();
  m_cellOffsets.clear();
  m_timeStamp = KxTimeStamp::getTimeStamp();
  m_endNodeId = 0;
}

void KeXTessellationTopologyI::addCell(std::size_t numNodes, const std::size_t* nodeIds) {
  m_cells.clear();
  m_cellOffsets.push_back(m_nodeIds.size());
  m_nodeIds.insert(m_nodeIds.end(), nodeIds, nodeIds + numNodes);
}

void KeXTessellationTopologyI::finish() {
  const std::size_t m = m_cellOffsets.size();
  if (m == 0) return;
  // A second finish replaces the cells rather than appending a duplicate set.
  m_cells.clear();
  m_cells.reserve(m);
  for (std::size_t k = 0; k < m; ++k) {
    const std::size_t end = k + 1 < m ? m_cellOffsets[k + 1] : m_nodeIds.size();
    const std::size_t c = end - m_cellOffsets[k];
    std::size_t* p = c > 0 ? &m_nodeIds[m_cellOffsets[k]] : nullptr;
    if (c == 3) {
      m_cells.push_back(std::make_unique<KeXTessellationTriangleCell>(p));
    } else if (c == 4) {
      m_cells.push_back(std::make_unique<KeXTessellationQuadrangleCell>(p));
    } else {
      m_cells.push_back(std::make_unique<KeXTessellationPolygonCell>(p, c));
    }
  }
  m_endNodeId = m_nodeIds.empty() ? 0 : *std::max_element(m_nodeIds.begin(), m_nodeIds.end()) + 1;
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
