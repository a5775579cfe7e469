// Result geometries.
#include "gridlux/KeXtractedGeometry.h"

#include <algorithm>
#include <cassert>
#include <limits>

#include "framework/KxLargeArray.h"
#include "gridlux/KxTimeStamp.h"

// Stores result points together with a bounding box worked out on demand and a time stamp. Writes
// only mark the box as stale; getMin and getMax rebuild it through computeBoundingBox and cache it
// from const methods, so threads must not share the first query after a change. Resizing,
// reserving and erasing also draw a new stamp through updateTimeStamp, whereas writeCoord leaves
// the stamp as it was.
KeXtractedGeometry::KeXtractedGeometry()
    : m_bboxMin(0, 0, 0), m_bboxMax(0, 0, 0), m_timeStamp(KxTimeStamp::getTimeStamp()) {}

// Starts from an inverted box, so the first point sets both ends: (1,5,0) and (3,2,0) give (1,2,0)
// and (3,5,0). With no points the inverted box is the result, and a NaN component fails both tests
// and moves no bound.
void KeXtractedGeometry::computeBoundingBox() const {
  if (m_bboxValid) return;
  const double big = std::numeric_limits<double>::max();
  KbVec3<double> lo(big, big, big);
  KbVec3<double> hi(-big, -big, -big);
  for (const KbVec3<double>& p : m_coords) {
    for (std::size_t c = 0; c < 3; ++c) {
      if (p[c] < lo[c]) lo[c] = p[c];
      if (p[c] > hi[c]) hi[c] = p[c];
    }
  }
  m_bboxMin = lo;
  m_bboxMax = hi;
  m_bboxValid = true;
}

KbVec3<double> KeXtractedGeometry::getMin() const {
  computeBoundingBox();
  return m_bboxMin;
}

KbVec3<double> KeXtractedGeometry::getMax() const {
  computeBoundingBox();
  return m_bboxMax;
}

void KeXtractedGeometry::clear() { eraseCoords(); }

void KeXtractedGeometry::updateTimeStamp() {
  m_bboxValid = false;
  m_timeStamp = KxTimeStamp::getTimeStamp();
}

void KeXtractedGeometry::writeCoord(std::size_t i, const KbVec3<double>& coord) {
  assert(i < m_coords.size());
  m_coords.at(i) = coord;
  m_bboxValid = false;
}

const KbVec3<double>& KeXtractedGeometry::coordAt(std::size_t i) const {
  assert(i < m_coords.size());
  return m_coords.at(i);
}

// Changes capacity only, and does nothing for small blocks, so callers still have to set the size
// themselves. Taking at least twice the current size keeps growth in small steps from copying the
// points each time.
void KeXtractedGeometry::growCoords(std::size_t n) {
  if (n > m_coords.capacity() && n * sizeof(KbVec3<double>) >= kxLargeArrayThreshold) {
    // Grown as resize grows, with the whole 2 MiB pages of a large block advised for huge pages
    // before the first writes touch them: one fault per 2 MiB instead of one per 4 KiB.
    m_coords.reserve(std::max(n, 2 * m_coords.size()));
    kxAdviseHugePages(m_coords.data(), m_coords.capacity() * sizeof(KbVec3<double>));
  }
}

void KeXtractedGeometry::resizeCoords(std::size_t n) {
  growCoords(n);
  m_coords.resize(n, KbVec3<double>(0, 0, 0));
  updateTimeStamp();
}

void KeXtractedGeometry::reserveCoords(std::size_t n) {
  m_coords.reserve(n);
  updateTimeStamp();
}

void KeXtractedGeometry::eraseCoords() {
  m_coords.clear();
  updateTimeStamp();
}

std::ostream& KeXtractedGeometryI::toStream(std::ostream& os) const {
  os << "#Geometry I" << std::endl;
  os << "# dataset size" << std::endl << m_coords.size() << std::endl;
  for (const KbVec3<double>& p : m_coords) os << p << std::endl;
  return os;
}
