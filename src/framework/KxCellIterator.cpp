// Cell iterators: plain and filtered walks over cell ids.
#include "framework/KxCellIterator.h"

// Moves a current id upwards through 0 to m_end - 1, with -1 as the one finished state, so
// comparing two ids is enough to end a loop. next takes the raw step, and increment turns reaching
// m_end into -1. The filtered walk replaces begin and next only, and increment serves both.
void KxCellIterator::begin() {
  m_current = 0;
  if (m_current >= m_end) m_current = -1;
}

void KxCellIterator::next() { ++m_current; }

void KxCellIterator::increment() {
  // Without this test a finished walk would step from -1 to 0 and start again.
  if (m_current != -1) next();
  if (m_current >= m_end) m_current = -1;
}

KxVolumeCellIterator::KxVolumeCellIterator(const KiVolumeTopologyExplicitI& topology)
    : m_topology(&topology) {
  m_end = static_cast<std::ptrdiff_t>(topology.getNumCells());
}

const KiVolumeCell* KxVolumeCellIterator::getCell() const {
  if (m_topology == nullptr) return nullptr;
  // Meant for a walk in progress: the finished id -1 would be cast to SIZE_MAX.
  return m_topology->getCell(static_cast<std::size_t>(m_current));
}

KxSurfaceCellIterator::KxSurfaceCellIterator(const KiSurfaceTopologyExplicitI& topology)
    : m_topology(&topology) {
  m_end = static_cast<std::ptrdiff_t>(topology.getNumCells());
}

const KiSurfaceCell* KxSurfaceCellIterator::getCell() const {
  return m_topology->getCell(static_cast<std::size_t>(m_current));
}

void KxCellFilterIterator::begin() {
  m_current = 0;
  if (m_current >= m_end) {
    m_current = -1;
    return;
  }
  if (m_filter != nullptr && !m_filter->acceptCell(0)) {
    next();
    if (m_current >= m_end) m_current = -1;
  }
}

void KxCellFilterIterator::next() {
  if (m_filter == nullptr) {
    ++m_current;
    return;
  }
  // Steps before testing, to leave the current id, and checks the end first, so the filter never
  // sees m_end. With m_end = 4 and only id 1 accepted, a step from 1 stops at 4, which increment
  // turns into -1.
  do {
    ++m_current;
  } while (m_current < m_end && !m_filter->acceptCell(static_cast<std::size_t>(m_current)));
}
