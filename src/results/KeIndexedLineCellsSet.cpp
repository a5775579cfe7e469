// Flat and polyline-sorted line cell sets.
#include "gridlux/KeIndexedLineCellsSet.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

#include "gridlux/KxTimeStamp.h"

// Stores line segments, either as a flat list or chained into polylines. The flat set appends each
// segment as it comes. The sorted set keeps incoming segments as links of doubly linked polylines
// and finds the line to extend through m_ends, an index from end node to polyline number. Its
// segments reach the flat list when sortCells runs, which joins polylines that share an end,
// writes them out in order and empties the working state. Call it after the last addCell and
// before reading cells.
KeIndexedLineCellsSet::KeIndexedLineCellsSet() : m_timeStamp(KxTimeStamp::getTimeStamp()) {}

// The copy takes a stamp of its own instead of the source's.
KeIndexedLineCellsSet::KeIndexedLineCellsSet(const KeIndexedLineCellsSet& other)
    : KiTopology(other),
      KiTopologyI(other),
      KeXLineTopologyExplicitI(other),
      m_cells(other.m_cells),
      m_endNodeId(other.m_endNodeId),
      m_timeStamp(KxTimeStamp::getTimeStamp()) {}

KeIndexedLineCellsSet::~KeIndexedLineCellsSet() = default;

const KiLineCell* KeIndexedLineCellsSet::getCell(std::size_t cellId) const {
  return &getIndexedCell(cellId);
}

const KeIndexedLineCell& KeIndexedLineCellsSet::getIndexedCell(std::size_t i) const {
  // The assert stops builds that keep assertions; the throw covers those compiled with NDEBUG. The
  // reference points into m_cells, so adding cells, reserving or clearing can invalidate it.
  assert(i < m_cells.size() && "line cell index out of range");
  if (i >= m_cells.size()) {
    throw std::out_of_range("KeIndexedLineCellsSet::getCell: cell " + std::to_string(i) + " of " +
                            std::to_string(m_cells.size()));
  }
  return m_cells[i];
}

void KeIndexedLineCellsSet::raiseEndNodeId(std::size_t node0, std::size_t node1) {
  // Holds one past the highest node id seen: a segment 3-7 gives 8. It does not shrink until
  // clear.
  m_endNodeId = std::max({m_endNodeId, node0 + 1, node1 + 1});
}

bool KeIndexedLineCellsSet::addCell(std::size_t node0, std::size_t node1, std::size_t index) {
  appendCell(node0, node1, index);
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

// Returns the smallest polyline number, not below lowest, that has an end at a or b, or SIZE_MAX
// if there is none. Entries of one node come in no useful order, so all of them are looked at.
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
  // Each polyline has two entries. A closed one has both under the same node.
  const Polyline& l = m_polylines[line];
  m_ends.emplace(frontNode(l), line);
  m_ends.emplace(backNode(l), line);
}

void KeSortedLineCellsSet::unindexEnds(std::size_t line) {
  const Polyline& l = m_polylines[line];
  // Erases by iterator, because erasing by node would also drop other polylines that end there.
  // The line must still have the ends it was indexed with.
  for (std::size_t node : {frontNode(l), backNode(l)}) m_ends.erase(findEntry(node, line));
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

std::size_t KeSortedLineCellsSet::newLink(std::size_t node0, std::size_t node1, std::size_t index) {
  // Links refer to each other by position, so growth of m_links breaks no connection.
  m_links.push_back({node0, node1, index, kNone, kNone});
  return m_links.size() - 1;
}

void KeSortedLineCellsSet::reserve(std::size_t n) {
  m_links.reserve(n);
  KeIndexedLineCellsSet::reserve(n);
}

bool KeSortedLineCellsSet::addCell(std::size_t a, std::size_t b, std::size_t index) {
  raiseEndNodeId(a, b);
  // The first polyline in creation order with an end at a or b takes the segment: its back is
  // tried before its front.
  const std::size_t found = findEnd(a, b, 0);
  if (found != SIZE_MAX) {
    const std::size_t back = backNode(m_polylines[found]);
    if (back == a || back == b) {
      // The segment is turned to continue the line: adding (4, 3) to 1-2-3 stores the link 3-4.
      const std::size_t end = back == a ? b : a;
      const std::size_t k = newLink(back, end, index);
      Polyline& line = m_polylines[found];
      m_links[line.tail].next = k;
      m_links[k].previous = line.tail;
      line.tail = k;
      moveEnd(found, back, end);
    } else {
      const std::size_t front = frontNode(m_polylines[found]);
      // Here the new link goes in front: adding (1, 5) to 1-2-3 stores 5-1, and the line reads
      // 5-1-2-3.
      const std::size_t end = front == b ? a : b;
      const std::size_t k = newLink(end, front, index);
      Polyline& line = m_polylines[found];
      m_links[line.head].previous = k;
      m_links[k].next = line.head;
      line.head = k;
      moveEnd(found, front, end);
    }
    return true;
  }
  // No open end matches, so the segment starts a polyline whose head and tail are the same link.
  const std::size_t k = newLink(a, b, index);
  m_polylines.push_back({k, k});
  indexEnds(m_polylines.size() - 1);
  return true;
}

void KeSortedLineCellsSet::reverse(Polyline& l) {
  for (std::size_t k = l.head; k != kNone;) {
    Link& link = m_links[k];
    std::swap(link.node0, link.node1);
    std::swap(link.previous, link.next);
    // After the swap, previous holds the old next, so this steps forward in the old order.
    k = link.previous;
  }
  std::swap(l.head, l.tail);
}

bool KeSortedLineCellsSet::join(Polyline& q, Polyline& r) {
  // Two lines that meet front to front or back to back cannot be chained as they are. With q = 2-1
  // and r = 2-5, q becomes 1-2 and r then reads 1-2-5.
  if (frontNode(q) == frontNode(r) || backNode(q) == backNode(r)) reverse(q);
  if (backNode(q) == frontNode(r)) {
    m_links[q.tail].next = r.head;
    m_links[r.head].previous = q.tail;
    r.head = q.head;
  } else if (backNode(r) == frontNode(q)) {
    m_links[r.tail].next = q.head;
    m_links[q.head].previous = r.tail;
    r.tail = q.tail;
  } else {
    return false;
  }
  // Marks q as empty, so that writing out the polylines skips it.
  q.head = q.tail = kNone;
  return true;
}

void KeSortedLineCellsSet::sortCells() {
  // Each polyline in creation order moves into the first later one sharing an end with it; the
  // survivors keep their order.
  for (std::size_t i = 0; i < m_polylines.size(); ++i) {
    Polyline& q = m_polylines[i];
    // Searching from i + 1 moves lines forward only. With 1-2, 5-6 and 2-5, the first joins the
    // third as 1-2-5, then the second joins it too, giving 1-2-5-6.
    const std::size_t j = findEnd(frontNode(q), backNode(q), i + 1);
    if (j == SIZE_MAX) continue;
    // Both lines leave the index before the join, which empties q and changes the ends of the
    // other. Afterwards just the survivor is entered again, so a later search cannot find q.
    unindexEnds(i);
    unindexEnds(j);
    join(q, m_polylines[j]);
    indexEnds(j);
  }
  // Cells from an earlier sort stay in place and the new ones follow them. Segments added after
  // this call start new polylines and are not chained to those already written.
  reserveCells(getNumCells() + m_links.size());
  for (const Polyline& line : m_polylines) {
    for (std::size_t k = line.head; k != kNone; k = m_links[k].next) {
      const Link& link = m_links[k];
      appendCell(link.node0, link.node1, link.index);
    }
  }
  m_links.clear();
  m_polylines.clear();
  m_ends.clear();
  takeNewStamp();
}

void KeSortedLineCellsSet::clear() {
  m_links.clear();
  m_polylines.clear();
  m_ends.clear();
  KeIndexedLineCellsSet::clear();
}
