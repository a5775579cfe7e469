// Node-id range checks of the extractors.
#include "framework/KxNodeIdRange.h"

#include <stdexcept>

// Words and throws the error for a cell that names a node id outside the range, and keeps, under a
// mutex, the fault of the lowest cell id recorded for throwIfAny to raise.
std::string KxNodeIdRange::describe(std::size_t cellId, std::size_t nodeId) const {
  return "cell " + std::to_string(cellId) + " names node id " + std::to_string(nodeId) +
         ", outside the topology's node ids [" + std::to_string(m_begin) + ", " +
         std::to_string(m_begin + m_size) + ")";
}

void KxNodeIdRange::throwOutside(std::size_t cellId, std::size_t nodeId) const {
  throw std::out_of_range(describe(cellId, nodeId));
}

void KxNodeIdFault::record(std::size_t cellId, std::size_t nodeId) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  // Strictly smaller, so a repeated cell keeps its first node id. Faults at cells 9, 4 and 7, in
  // that order, leave 4.
  if (!m_any || cellId < m_cellId) {
    m_any = true;
    m_cellId = cellId;
    m_nodeId = nodeId;
  }
}

bool KxNodeIdFault::isRecordedBefore(std::size_t cellId) const {
  const std::lock_guard<std::mutex> lock(m_mutex);
  return m_any && m_cellId < cellId;
}

void KxNodeIdFault::throwIfAny(const KxNodeIdRange& range) const {
  const std::lock_guard<std::mutex> lock(m_mutex);
  if (m_any) range.throwOutside(m_cellId, m_nodeId);
}
