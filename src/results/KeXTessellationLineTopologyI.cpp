// Tessellation line topology and its edge cells.
#include "gridlux/KeXTessellationLineTopologyI.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>
#include <string>

#include "gridlux/KxTimeStamp.h"

// Keeps line cells as a flat list of node ids plus the start offset of each cell, and builds cell
// objects from addresses in that list. addCell only appends to the lists and drops the built
// cells, so finish must run before getCell can be used again. assignCells replaces everything and
// calls finish itself.
std::size_t KeXTessellationEdgeCell::getNodeIndex(std::size_t i) const {
  assert(i < 2 && "an edge cell has two nodes");
  return m_nodeIds[i == 0 ? 0 : 1];
}

std::ostream& KeXTessellationEdgeCell::toStream(std::ostream& os) const {
  return os << " LineCell (" << m_nodeIds[0] << "," << m_nodeIds[1] << ")";
}

KeXTessellationLineTopologyI::KeXTessellationLineTopologyI()
    : m_timeStamp(KxTimeStamp::getTimeStamp()) {}

// The cells are not copied, as they were built from addresses in the other object's list; finish
// builds new ones over this object's ids. The copy takes a fresh time stamp.
KeXTessellationLineTopologyI::KeXTessellationLineTopologyI(
    const KeXTessellationLineTopologyI& other)
    : KiTopology(other),
      KiTopologyI(other),
      KeWLineTopologyExplicitI(other),
      m_nodeIds(other.m_nodeIds),
      m_cellOffsets(other.m_cellOffsets),
      m_timeStamp(KxTimeStamp::getTimeStamp()) {
  finish();
}

KeXTessellationLineTopologyI::~KeXTessellationLineTopologyI() = default;

const KiLineCell* KeXTessellationLineTopologyI::getCell(std::size_t cellId) const {
  assert(cellId < m_cells.size() && "line cell index out of range");
  if (cellId >= m_cells.size()) {
    throw std::out_of_range("KeXTessellationLineTopologyI::getCell: cell " +
                            std::to_string(cellId) + " of " + std::to_string(m_cells.size()));
  }
  return &m_cells[cellId];
}

void KeXTessellationLineTopologyI::addCell(std::size_t numNodes, const std::size_t* nodeIds) {
  if (numNodes != 2) {
    throw std::invalid_argument("KeXTessellationLineTopologyI::addCell: a line cell of " +
                                std::to_string(numNodes) + " node ids (2 expected)");
  }
  m_cells.clear();
  // The offset is taken before the ids go in: with two cells stored, the third starts at 4.
  m_cellOffsets.push_back(m_nodeIds.size());
  // nodeIds must not point into m_nodeIds, because the insert may move that list.
  m_nodeIds.insert(m_nodeIds.end(), nodeIds, nodeIds + 2);
}

void KeXTessellationLineTopologyI::finish() {
  const std::size_t m = m_cellOffsets.size();
  if (m == 0) return;
  // A second finish replaces the cells rather than appending a duplicate set.
  m_cells.clear();
  m_cells.reserve(m);
  for (std::size_t k = 0; k < m; ++k) m_cells.emplace_back(&m_nodeIds[m_cellOffsets[k]]);
  // One past the largest id: cells (4,7) and (7,2) give 8. The list cannot be empty here, as each
  // cell brought two ids.
  m_endNodeId = *std::max_element(m_nodeIds.begin(), m_nodeIds.end()) + 1;
}

void KeXTessellationLineTopologyI::reset() {
  m_cells.clear();
  m_nodeIds.clear();
  m_cellOffsets.clear();
  m_timeStamp = KxTimeStamp::getTimeStamp();
  m_endNodeId = 0;
}

void KeXTessellationLineTopologyI::assignCells(std::vector<std::size_t> nodeIds,
                                               std::vector<std::size_t> cellOffsets,
                                               std::size_t timeStamp) {
  // All checks run before a member changes, so a throw leaves the topology as it was. Offsets 0,
  // 2, 4 pass with 6 ids and fail with 7, where the last cell would have 3.
  for (std::size_t k = 0; k < cellOffsets.size(); ++k) {
    const std::size_t end = k + 1 < cellOffsets.size() ? cellOffsets[k + 1] : nodeIds.size();
    if (cellOffsets[k] > end || end - cellOffsets[k] != 2) {
      throw std::invalid_argument(
          "KeXTessellationLineTopologyI::assignCells: a line cell of other than 2 node ids");
    }
  }
  if (cellOffsets.empty() && !nodeIds.empty()) {
    throw std::invalid_argument("KeXTessellationLineTopologyI::assignCells: ids without cells");
  }
  m_cells.clear();
  m_nodeIds = std::move(nodeIds);
  m_cellOffsets = std::move(cellOffsets);
  m_timeStamp = timeStamp;
  // finish returns early when there are no cells, so the old value has to be cleared here.
  m_endNodeId = 0;
  finish();
}
