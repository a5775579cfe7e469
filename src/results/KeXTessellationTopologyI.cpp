// Tessellation topology: compact records appended flat, cell objects made on the first read.
#include "gridlux/KeXTessellationTopologyI.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>
#include <string>
#include <utility>

#include "gridlux/KeXTessellationPolygonCell.h"
#include "gridlux/KxTimeStamp.h"

// Collects surface cells as flat records and makes cell objects only when one is read. Node ids
// stay 32-bit while they fit, and offsets stay implicit while all records have the same size.
// addCell appends records and finish publishes their count and the end node id; the first getCell,
// getNodeIds or getCellOffsets then widens the records and builds the cells through makeCells. A
// mutex and a ready flag let several readers do this at once, but adding or clearing must not
// overlap with reading.
KeXTessellationTopologyI::KeXTessellationTopologyI() : m_timeStamp(KxTimeStamp::getTimeStamp()) {}

KeXTessellationTopologyI::KeXTessellationTopologyI(const KeXTessellationTopologyI& other)
    : KeWSurfaceTopologyExplicitI(other), m_timeStamp(KxTimeStamp::getTimeStamp()) {
  // Only the records are taken over. Cell objects refer to the other topology's storage, so this
  // one makes its own on first read.
  copyRecords(other);
  finish();
}

KeXTessellationTopologyI& KeXTessellationTopologyI::operator=(
    const KeXTessellationTopologyI& other) {
  if (this != &other) {
    // The cells go first because copyRecords replaces the id list they were built from.
    clearCells();
    copyRecords(other);
    m_timeStamp = KxTimeStamp::getTimeStamp();
    m_endNodeId = 0;
    finish();
  }
  return *this;
}

void KeXTessellationTopologyI::copyRecords(const KeXTessellationTopologyI& other) {
  // A reader of other may be widening its records.
  const std::lock_guard<std::mutex> lock(other.m_cellsState.mutex);
  m_narrowIds = other.m_narrowIds;
  m_nodeIds = other.m_nodeIds;
  m_cellOffsets = other.m_cellOffsets;
  m_wideIds = other.m_wideIds;
  m_offsetsOut = other.m_offsetsOut;
  m_numRecords = other.m_numRecords;
  m_recordSize = other.m_recordSize;
}

KeXTessellationTopologyI::~KeXTessellationTopologyI() = default;

const KiSurfaceCell* KeXTessellationTopologyI::getCell(std::size_t cellId) const {
  assert(cellId < m_numCells);
  if (cellId >= m_numCells) {
    throw std::out_of_range("KeXTessellationTopologyI::getCell: cell " + std::to_string(cellId) +
                            " of " + std::to_string(m_numCells));
  }
  makeCells();
  // m_cells is filled only for mixed kinds. Otherwise one vector holds all the cells, and its size
  // matching m_numCells tells which.
  if (!m_cells.empty()) return m_cells[cellId];
  if (m_triangles.size() == m_numCells) return &m_triangles[cellId];
  if (m_quadrangles.size() == m_numCells) return &m_quadrangles[cellId];
  return &m_polygons[cellId];
}

// Although const, the first call may convert the storage to 64-bit ids and written-out offsets.
// Adding cells later can move the list behind the returned reference.
const std::vector<std::size_t>& KeXTessellationTopologyI::getNodeIds() const {
  makeCells();
  return m_nodeIds;
}

const std::vector<std::size_t>& KeXTessellationTopologyI::getCellOffsets() const {
  makeCells();
  return m_cellOffsets;
}

void KeXTessellationTopologyI::clear() {
  clearCells();
  // The layout stays: a topology whose cells were read keeps its 64-bit lists for the next run.
  m_narrowIds.clear();
  m_nodeIds.clear();
  m_cellOffsets.clear();
  m_numRecords = 0;
  m_recordSize = 0;
  m_timeStamp = KxTimeStamp::getTimeStamp();
  m_endNodeId = 0;
}

void KeXTessellationTopologyI::clearCells() {
  m_numCells = 0;
  m_cells.clear();
  m_triangles.clear();
  m_quadrangles.clear();
  m_polygons.clear();
  m_cellsState.ready.store(false, std::memory_order_relaxed);
}

// Each half is skipped if already done, so repeated calls are harmless. Callers hold the mutex,
// since readers may get here together.
void KeXTessellationTopologyI::widenRecords() {
  if (!m_wideIds) {
    m_nodeIds.assign(m_narrowIds.begin(), m_narrowIds.end());
    std::vector<std::uint32_t>().swap(m_narrowIds);
    m_wideIds = true;
  }
  if (!m_offsetsOut) {
    m_cellOffsets.resize(m_numRecords);
    // Equal sizes make the offsets computable: three triangles give 0, 3, 6.
    for (std::size_t k = 0; k < m_numRecords; ++k) m_cellOffsets[k] = k * m_recordSize;
    m_offsetsOut = true;
  }
}

void KeXTessellationTopologyI::addCell(std::size_t numNodes, const std::size_t* nodeIds) {
  // The append may move the id list under the built cells, so they are dropped; finish must be
  // called again before getCell.
  if (m_numCells != 0) clearCells();
  m_cellsState.ready.store(false, std::memory_order_relaxed);
  if (m_numRecords == 0) m_recordSize = numNodes;
  // The first record of another size ends the implicit form. After two triangles, a quadrangle
  // makes this write 0 and 3, and the push below adds 6.
  if (!m_offsetsOut && numNodes != m_recordSize) {
    m_cellOffsets.reserve(m_numRecords + 1);
    for (std::size_t k = 0; k < m_numRecords; ++k) m_cellOffsets.push_back(k * m_recordSize);
    m_offsetsOut = true;
  }
  if (m_offsetsOut) m_cellOffsets.push_back(getNumIds());
  ++m_numRecords;
  if (!m_wideIds) {
    bool fits = true;
    // UINT32_MAX itself is refused, so that finish can add 1 to the largest narrow id without
    // wrapping to 0.
    for (std::size_t j = 0; j < numNodes; ++j) fits = fits && nodeIds[j] < UINT32_MAX;
    if (fits) {
      for (std::size_t j = 0; j < numNodes; ++j) {
        m_narrowIds.push_back(static_cast<std::uint32_t>(nodeIds[j]));
      }
      return;
    }
    // One large id moves the whole list to 64 bits, the earlier ids first, so the order of the
    // records is kept.
    m_nodeIds.reserve(m_narrowIds.size() + numNodes);
    m_nodeIds.assign(m_narrowIds.begin(), m_narrowIds.end());
    std::vector<std::uint32_t>().swap(m_narrowIds);
    m_wideIds = true;
  }
  m_nodeIds.insert(m_nodeIds.end(), nodeIds, nodeIds + numNodes);
}

// Both numbers are additional to what is stored. With implicit offsets numCells has no effect, as
// there is no offset list to grow.
void KeXTessellationTopologyI::reserve(std::size_t numIds, std::size_t numCells) {
  if (m_numCells != 0) clearCells();
  if (m_wideIds) {
    m_nodeIds.reserve(m_nodeIds.size() + numIds);
  } else {
    m_narrowIds.reserve(m_narrowIds.size() + numIds);
  }
  if (m_offsetsOut) m_cellOffsets.reserve(m_cellOffsets.size() + numCells);
}

void KeXTessellationTopologyI::finish() {
  if (m_numRecords == 0) return;
  // A second finish replaces the cells rather than appending a duplicate set.
  clearCells();
  // From here on the records count as cells; the objects themselves wait for makeCells.
  m_numCells = m_numRecords;
  if (m_wideIds) {
    m_endNodeId = m_nodeIds.empty() ? 0 : *std::max_element(m_nodeIds.begin(), m_nodeIds.end()) + 1;
  } else {
    m_endNodeId =
        m_narrowIds.empty() ? 0 : *std::max_element(m_narrowIds.begin(), m_narrowIds.end()) + 1;
  }
}

void KeXTessellationTopologyI::makeCells() const {
  // The acquire load pairs with the release store at the end: a thread that sees true also sees
  // the finished cells and needs no lock.
  if (m_cellsState.ready.load(std::memory_order_acquire)) return;
  const std::lock_guard<std::mutex> lock(m_cellsState.mutex);
  // Another thread may have done the work while this one waited for the mutex.
  if (m_cellsState.ready.load(std::memory_order_relaxed)) return;
  auto& self = const_cast<KeXTessellationTopologyI&>(*this);
  // Must come before buildCells, which reads only the 64-bit ids and the written-out offsets.
  self.widenRecords();
  if (m_numCells != 0 && m_triangles.empty() && m_quadrangles.empty() && m_polygons.empty()) {
    self.buildCells();
  }
  m_cellsState.ready.store(true, std::memory_order_release);
}

void KeXTessellationTopologyI::buildCells() {
  const std::size_t m = m_numCells;
  auto size = [&](std::size_t k) {
    // The last cell ends where the id list ends: offsets 0, 3, 7 with 9 ids give sizes 3, 4 and 2,
    // hence one triangle, one quadrangle and one polygon.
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
    // An empty cell at the end has an offset equal to the list size, where indexing would be out
    // of range.
    std::size_t* p = c > 0 ? &m_nodeIds[m_cellOffsets[k]] : nullptr;
    const KeXTessellationPolygonCell* cell = nullptr;
    if (c == 3) {
      cell = &m_triangles.emplace_back(p);
    } else if (c == 4) {
      cell = &m_quadrangles.emplace_back(p);
    } else {
      cell = &m_polygons.emplace_back(p, c);
    }
    // Storing the address is valid because the reserves above keep the vectors from reallocating.
    if (mixed) m_cells.push_back(cell);
  }
}

// Gives each list position its own node: two triangles 0,1,2 and 2,1,3 become 0,1,2 and 3,4,5,
// with an end node id of 6. The ids are overwritten in place, so the list keeps its length and the
// offsets still hold.
void KeXTessellationTopologyI::numberNodesInListOrder(std::size_t timeStamp) {
  const std::size_t n = getNumIds();
  if (!m_wideIds && n >= UINT32_MAX) {
    const std::lock_guard<std::mutex> lock(m_cellsState.mutex);
    widenRecords();
  }
  if (m_wideIds) {
    for (std::size_t k = 0; k < n; ++k) m_nodeIds[k] = k;
  } else {
    for (std::size_t k = 0; k < n; ++k) m_narrowIds[k] = static_cast<std::uint32_t>(k);
  }
  m_endNodeId = n;
  m_timeStamp = timeStamp;
}

void KeXTessellationTopologyI::assignCells(std::vector<std::size_t> nodeIds,
                                           std::vector<std::size_t> cellOffsets,
                                           std::size_t timeStamp) {
  for (std::size_t k = 0; k < cellOffsets.size(); ++k) {
    const std::size_t end = k + 1 < cellOffsets.size() ? cellOffsets[k + 1] : nodeIds.size();
    // Equal offsets are allowed and mean an empty cell. The check runs before clear, so a throw
    // leaves the old cells intact.
    if (cellOffsets[k] > end) {
      throw std::invalid_argument("KeXTessellationTopologyI::assignCells: offsets out of order");
    }
  }
  clear();
  std::vector<std::uint32_t>().swap(m_narrowIds);
  m_nodeIds = std::move(nodeIds);
  m_cellOffsets = std::move(cellOffsets);
  m_wideIds = true;
  m_offsetsOut = true;
  m_numRecords = m_cellOffsets.size();
  // Set after clear, which would otherwise replace the caller's stamp with a new one.
  m_timeStamp = timeStamp;
  finish();
}
