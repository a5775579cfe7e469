// One node numbering over several application geometries.
#include "gridlux/KxGeometryISet.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <stdexcept>

#include "gridlux/KxTimeStamp.h"

// Joins several geometries under one node numbering, where the nodes of each part follow those of
// the part before it. Parts, their last seen stamps and their end ids sit in three vectors sharing
// one index. Parts are held by pointer and not owned, so they must outlive the set and its copies.
// The box is cached: getTimeStamp or update takes in changed parts, so one of them must run before
// getMin and getMax can reflect such a change.
KxGeometryISet::KxGeometryISet()
    : m_stamp(KxTimeStamp::getTimeStamp()),
      m_max(-DBL_MAX, -DBL_MAX, -DBL_MAX),
      m_min(DBL_MAX, DBL_MAX, DBL_MAX) {}

KxGeometryISet::KxGeometryISet(const KxGeometryISet& other)
    : KiGeometry(other),
      KiGeometryI(other),
      m_stamp(other.m_stamp),
      m_partStamps(other.m_partStamps),
      m_max(other.m_max),
      m_min(other.m_min),
      m_parts(other.m_parts),
      m_endIds(other.m_endIds) {}

KxGeometryISet& KxGeometryISet::operator=(const KxGeometryISet& other) {
  if (this == &other) return *this;
  m_partStamps = other.m_partStamps;
  m_parts = other.m_parts;
  m_endIds = other.m_endIds;
  m_stamp = other.m_stamp;
  m_max = other.m_max;
  m_min = other.m_min;
  return *this;
}

KxGeometryISet::~KxGeometryISet() = default;

void KxGeometryISet::widen(const KbVec3<double>& lo, const KbVec3<double>& hi) const {
  for (std::size_t c = 0; c < 3; ++c) {
    if (lo[c] < m_min[c]) m_min[c] = lo[c];
    if (hi[c] > m_max[c]) m_max[c] = hi[c];
  }
}

void KxGeometryISet::add(const KiGeometryI& geometry, std::size_t nodeCount) {
  // Everything asked of the new part comes before the first change, so a throw here leaves the set
  // as it was.
  const std::size_t stamp = geometry.getTimeStamp();
  const KbVec3<double> lo = geometry.getMin();
  const KbVec3<double> hi = geometry.getMax();
  // Room first, so that the three vectors grow together or not at all.
  const std::size_t n = m_parts.size() + 1;
  m_parts.reserve(n);
  m_partStamps.reserve(n);
  m_endIds.reserve(n);
  // End ids are cumulative: parts of 4 and 3 nodes store 4 and 7.
  m_endIds.push_back(getSize() + nodeCount);
  m_parts.push_back(&geometry);
  m_partStamps.push_back(stamp);
  widen(lo, hi);
  m_stamp = KxTimeStamp::getTimeStamp();
}

void KxGeometryISet::clear() {
  m_parts.clear();
  m_partStamps.clear();
  m_endIds.clear();
  // An inverted box, so that the first finite corner widened in replaces both limits.
  m_min.setValue(DBL_MAX, DBL_MAX, DBL_MAX);
  m_max.setValue(-DBL_MAX, -DBL_MAX, -DBL_MAX);
  m_stamp = KxTimeStamp::getTimeStamp();
}

void KxGeometryISet::reserve(std::size_t n) {
  m_parts.reserve(n);
  m_partStamps.reserve(n);
  m_endIds.reserve(n);
}

std::size_t KxGeometryISet::getSize() const { return m_endIds.empty() ? 0 : m_endIds.back(); }

KbVec3<double> KxGeometryISet::getCoord(std::size_t id) const {
  assert(id < getSize() && "KxGeometryISet::getCoord beyond the last node");
  // The first part whose end id is beyond id holds it.
  const auto end = std::upper_bound(m_endIds.begin(), m_endIds.end(), id);
  if (id >= getSize() || end == m_endIds.end())
    throw std::out_of_range("KxGeometryISet::getCoord: node id beyond the last part");
  const std::size_t part = static_cast<std::size_t>(end - m_endIds.begin());
  // With end ids 4 and 7, id 5 falls in part 1 and becomes its local node 1. A part without nodes
  // repeats the previous end id and is skipped by the search.
  const std::size_t first = part == 0 ? 0 : m_endIds[part - 1];
  return m_parts[part]->getCoord(id - first);
}

KbVec3<double> KxGeometryISet::getMin() const { return m_min; }

KbVec3<double> KxGeometryISet::getMax() const { return m_max; }

std::size_t KxGeometryISet::getTimeStamp() const {
  update(nullptr);
  return m_stamp;
}

// Given end ids are cumulative like m_endIds, and entries past the last part are ignored; null
// keeps the present ends and compares stamps only.
void KxGeometryISet::update(const std::vector<std::size_t>* newEndIds) const {
  assert((!newEndIds || newEndIds->size() >= m_parts.size()) &&
         "KxGeometryISet::update with too few end ids");
  if (newEndIds && newEndIds->size() < m_parts.size())
    throw std::out_of_range("KxGeometryISet::update: fewer end ids than parts");
  bool changed = false;
  try {
    for (std::size_t p = 0; p < m_parts.size(); ++p) {
      const std::size_t endId = newEndIds ? (*newEndIds)[p] : m_endIds[p];
      const std::size_t stamp = m_parts[p]->getTimeStamp();
      if (endId == m_endIds[p] && stamp == m_partStamps[p]) continue;
      // Both corners are read before the end id and stamp are stored, so a part that throws here
      // still looks changed at the next update.
      const KbVec3<double> lo = m_parts[p]->getMin();
      const KbVec3<double> hi = m_parts[p]->getMax();
      m_endIds[p] = endId;
      m_partStamps[p] = stamp;
      // The old box is never shrunk: a part that contracts leaves it larger than the nodes need.
      widen(lo, hi);
      changed = true;
    }
  } catch (...) {
    // Parts taken in before a part threw still count as a change of the set.
    if (changed) m_stamp = KxTimeStamp::getTimeStamp();
    throw;
  }
  if (changed) m_stamp = KxTimeStamp::getTimeStamp();
}
