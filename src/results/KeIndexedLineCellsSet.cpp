// Flat and polyline-sorted line cell sets.
#include "gridlux/KeIndexedLineCellsSet.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>

#include "gridlux/KxTimeStamp.h"

KeIndexedLineCellsSet::KeIndexedLineCellsSet() : m_timeStamp(KxTimeStamp::getTimeStamp()) {}

KeIndexedLineCellsSet::KeIndexedLineCellsSet(const KeIndexedLineCellsSet& other)
    : KiTopology(other),
      KiTopologyI(other),
      KeXLineTopologyExplicitI(other),
      m_endNodeId(other.m_endNodeId),
      m_timeStamp(KxTimeStamp::getTimeStamp()) {
  m_cells.reserve(other.m_cells.size());
  for (const auto& cell : other.m_cells) {
    m_cells.push_back(std::make_unique<KeIndexedLineCell>(*cell));
  }
}

KeIndexedLineCellsSet::~KeIndexedLineCellsSet() = default;

const KiLineCell* KeIndexedLineCellsSet::getCell(std::size_t cellId) const {
  return &getIndexedCell(cellId);
}

const KeIndexedLineCell& KeIndexedLineCellsSet::getIndexedCell(std::size_t i) const {
  assert(i < m_cells.size() && "line cell index out of range");
  if (i >= m_cells.size()) {
    throw std::out_of_range("KeIndexedLineCellsSet::getCell: cell " + std::to_string(i) + " of " +
                            std::to_string(m_cells.size()));
  }
  return *m_cells[i];
}

void KeIndexedLineCellsSet::raiseEndNodeId(std::size_t node0, std::size_t node1) {
  m_endNodeId = std::max({m_endNodeId, node0 + 1, node1 + 1});
}

bool KeIndexedLineCellsSet::addCell(std::size_t node0, std::size_t node1, std::size_t index) {
  m_cells.push_back(std::make_unique<KeIndexedLineCell>(node0, node1, index));
  raiseEndNodeId(node0, node1);
  return true;
}

void KeIndexedLineCellsSet::clear() {
  m_cells.clear();
  m_endNodeId = 0;
  takeNewStamp();
}

void KeIndexedLineCellsSet::reserve(std::size_t n) {
  m_cells.reserve(n);
  takeNewStamp();
}

void KeIndexedLineCellsSet::takeNewStamp() { m_timeStamp = KxTimeStamp::getTimeStamp(); }

KeSortedLineCellsSet::~KeSortedLineCellsSet() = default;

std::size_t KeSortedLineCellsSet::findEnd(std::size_t a, std::size_t b, std::size_t lowest) const {
  std::size_t best = SIZE_MAX;
  for (std::size_t node : {a, b}) {
    const auto range = m_ends.equal_range(node);
    for (auto it = range.first; it != range.second; ++it) {
      if (it->second >= lowest && it->second < best) best = it->second;
    }
  }
  return best;
}

void KeSortedLineCellsSet::indexEnds(std::size_t line) {
  const Polyline& l = m_polylines[line];
  m_ends.emplace(l.front()->getNodeIndex(0), line);
  m_ends.emplace(l.back()->getNodeIndex(1), line);
}

void KeSortedLineCellsSet::unindexEnds(std::size_t line) {
  const Polyline& l = m_polylines[line];
  for (std::size_t node : {l.front()->getNodeIndex(0), l.back()->getNodeIndex(1)}) {
    m_ends.erase(findEntry(node, line));
  }
}

std::unordered_multimap<std::size_t, std::size_t>::iterator KeSortedLineCellsSet::findEntry(
    std::size_t node, std::size_t line) {
  const auto range = m_ends.equal_range(node);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == line) return it;
  }
  return m_ends.end();
}

void KeSortedLineCellsSet::moveEnd(std::size_t line, std::size_t from, std::size_t to) {
  // The entry's node is reused, so extending a polyline allocates nothing in the index.
  auto entry = m_ends.extract(findEntry(from, line));
  entry.key() = to;
  m_ends.insert(std::move(entry));
}

bool KeSortedLineCellsSet::addCell(std::size_t a, std::size_t b, std::size_t index) {
  raiseEndNodeId(a, b);
  // The first polyline in creation order with an end at a or b takes the segment: its back is
  // tried before its front.
  const std::size_t found = findEnd(a, b, 0);
  if (found != SIZE_MAX) {
    Polyline& line = m_polylines[found];
    const std::size_t back = line.back()->getNodeIndex(1);
    if (back == a || back == b) {
      const std::size_t end = back == a ? b : a;
      line.push_back(std::make_unique<KeIndexedLineCell>(back, end, index));
      moveEnd(found, back, end);
    } else {
      const std::size_t front = line.front()->getNodeIndex(0);
      const std::size_t end = front == b ? a : b;
      line.push_front(std::make_unique<KeIndexedLineCell>(end, front, index));
      moveEnd(found, front, end);
    }
    return true;
  }
  m_polylines.emplace_back();
  m_polylines.back().push_back(std::make_unique<KeIndexedLineCell>(a, b, index));
  indexEnds(m_polylines.size() - 1);
  return true;
}

bool KeSortedLineCellsSet::join(Polyline& q, Polyline& r) {
  if (q.front()->getNodeIndex(0) == r.front()->getNodeIndex(0) ||
      q.back()->getNodeIndex(1) == r.back()->getNodeIndex(1)) {
    q.reverse();
    for (auto& cell : q) cell->reverse();
  }
  if (q.back()->getNodeIndex(1) == r.front()->getNodeIndex(0)) {
    r.splice(r.begin(), q);
    return true;
  }
  if (r.back()->getNodeIndex(1) == q.front()->getNodeIndex(0)) {
    r.splice(r.end(), q);
    return true;
  }
  return false;
}

void KeSortedLineCellsSet::sortCells() {
  // Each polyline in creation order moves into the first later one sharing an end with it; the
  // survivors keep their order.
  for (std::size_t i = 0; i < m_polylines.size(); ++i) {
    Polyline& q = m_polylines[i];
    const std::size_t j = findEnd(q.front()->getNodeIndex(0), q.back()->getNodeIndex(1), i + 1);
    if (j == SIZE_MAX) continue;
    unindexEnds(i);
    unindexEnds(j);
    join(q, m_polylines[j]);
    indexEnds(j);
  }
  for (Polyline& line : m_polylines) {
    for (auto& cell : line) appendCell(std::move(cell));
  }
  m_polylines.clear();
  m_ends.clear();
  takeNewStamp();
}

void KeSortedLineCellsSet::clear() {
  m_polylines.clear();
  m_ends.clear();
  KeIndexedLineCellsSet::clear();
}
