// The polygon topology of result surfaces.
#include "gridlux/KePolygonsSetI.h"

#include <cassert>

#include "gridlux/KxTimeStamp.h"

// Keeps result polygons by index, with a time stamp renewed whenever they are cleared, reserved
// for or explicitly touched.
KePolygonsSetI::KePolygonsSetI() : m_timeStamp(KxTimeStamp::getTimeStamp()) {}

const KiSurfaceCell* KePolygonsSetI::getCell(std::size_t cellId) const {
  assert(cellId < m_cells.size());
  // Points into m_cells, so clearing the set or growing its storage invalidates it.
  return &m_cells.at(cellId);
}

void KePolygonsSetI::clear() {
  m_cells.clear();
  m_timeStamp = KxTimeStamp::getTimeStamp();
  m_endNodeId = 0;
  m_beginNodeId = 0;
}

void KePolygonsSetI::reserve(std::size_t n) {
  m_cells.reserve(n);
  m_timeStamp = KxTimeStamp::getTimeStamp();
}

void KePolygonsSetI::updateTimeStamp() { m_timeStamp = KxTimeStamp::getTimeStamp(); }
