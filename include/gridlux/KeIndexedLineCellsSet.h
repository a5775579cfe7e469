// Explicit line topologies of segment soups: a flat list, and one that chains segments into
// polylines.
#pragma once

#include <cstddef>
#include <ostream>
#include <unordered_map>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KeLineCell.h"
#include "gridlux/KeXLineTopologyExplicitI.h"

/// A line cell that also carries an id chosen by its producer (the input cell a segment was cut
/// from). The id is not part of the dump.
class GRIDLUX_API KeIndexedLineCell : public KeLineCell {
 public:
  KeIndexedLineCell(std::size_t node0, std::size_t node1, std::size_t index)
      : KeLineCell(node0, node1), m_index(index) {}
  KeIndexedLineCell(const KeIndexedLineCell&) = default;
  KeIndexedLineCell& operator=(const KeIndexedLineCell&) = default;
  ~KeIndexedLineCell() override = default;

  std::size_t getIndex() const { return m_index; }
  /// Swaps node 0 and node 1.
  void reverse() { static_cast<KeLineCell&>(*this) = KeLineCell(getNodeIndex(1), getNodeIndex(0)); }

 private:
  std::size_t m_index;
};

/// Line cells in the order they were added, each owned by the set and stored by value: a cell
/// returned by getCell stays valid until the set next changes (addCell, sortCells, clear). The
/// end node id covers every node added since the last clear. Stamps: construction, reserve,
/// clear. One thread at a time.
class GRIDLUX_API KeIndexedLineCellsSet : public KeXLineTopologyExplicitI {
 public:
  /// No cells, end node id 0, a new stamp.
  KeIndexedLineCellsSet();
  /// Deep copy of the cells and the end node id; takes a new stamp.
  KeIndexedLineCellsSet(const KeIndexedLineCellsSet& other);
  KeIndexedLineCellsSet& operator=(const KeIndexedLineCellsSet&) = delete;
  ~KeIndexedLineCellsSet() override;

  /// Cell cellId. An index at or past getNumCells() is caught by an assertion, else it throws
  /// std::out_of_range.
  const KiLineCell* getCell(std::size_t cellId) const override;
  std::size_t getEndNodeId() const override { return m_endNodeId; }
  std::size_t getTimeStamp() const override { return m_timeStamp; }
  std::size_t getNumCells() const override { return m_cells.size(); }

  /// Appends the cell (node0, node1, index) and raises the end node id; no stamp. @return true
  virtual bool addCell(std::size_t node0, std::size_t node1, std::size_t index);
  /// Deletes every cell; end node id 0; new stamp.
  virtual void clear();
  /// Room for n cells; new stamp.
  void reserve(std::size_t n);

  /// The flat cell i with its index; i must be below getNumCells().
  const KeIndexedLineCell& getIndexedCell(std::size_t i) const;

 protected:
  void raiseEndNodeId(std::size_t node0, std::size_t node1);
  void appendCell(std::size_t node0, std::size_t node1, std::size_t index) {
    m_cells.emplace_back(node0, node1, index);
  }
  void reserveCells(std::size_t n) { m_cells.reserve(n); }
  void takeNewStamp();

 private:
  std::vector<KeIndexedLineCell> m_cells;
  std::size_t m_endNodeId = 0;
  std::size_t m_timeStamp;
};

/// Gathers segments into polylines as they are added; sortCells joins polylines whose ends meet
/// and lays the cells out polyline after polyline, each head to tail. Cells are visible
/// (getNumCells, getCell, dump) only after sortCells. Calling order: clear, reserve, addCell per
/// segment, sortCells once.
class GRIDLUX_API KeSortedLineCellsSet : public KeIndexedLineCellsSet {
 public:
  KeSortedLineCellsSet() = default;
  /// Copies the flat cells (new stamp); pending polylines are not copied.
  KeSortedLineCellsSet(const KeSortedLineCellsSet& other) : KeIndexedLineCellsSet(other) {}
  ~KeSortedLineCellsSet() override;

  /// Attaches the segment to the first polyline end it meets (back before front), reversed if
  /// needed, or starts a new polyline; raises the end node id; no stamp. @return true
  bool addCell(std::size_t node0, std::size_t node1, std::size_t index) override;
  /// Room for n segments, pending and flat; new stamp.
  void reserve(std::size_t n);
  /// Joins the pending polylines, moves their cells to the flat list; new stamp.
  void sortCells();
  /// Deletes pending and flat cells; end node id 0; new stamp.
  void clear() override;

  std::size_t getNumPendingPolylines() const { return m_polylines.size(); }

 private:
  // A pending segment, linked to its neighbours in its polyline (kNone at the ends).
  struct Link {
    std::size_t node0, node1, index;
    std::size_t previous, next;
  };
  // The first and last links of a pending polyline.
  struct Polyline {
    std::size_t head, tail;
  };
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  std::size_t frontNode(const Polyline& l) const { return m_links[l.head].node0; }
  std::size_t backNode(const Polyline& l) const { return m_links[l.tail].node1; }
  std::size_t newLink(std::size_t node0, std::size_t node1, std::size_t index);
  void reverse(Polyline& l);
  // Moves q into r when an end of q meets an end of r (q reversed first when needed).
  bool join(Polyline& q, Polyline& r);
  // The first polyline from `lowest` on with an end at node a or node b, or SIZE_MAX.
  std::size_t findEnd(std::size_t a, std::size_t b, std::size_t lowest) const;
  void indexEnds(std::size_t line);
  void unindexEnds(std::size_t line);
  // The index entry of polyline line at end node `node`.
  std::unordered_multimap<std::size_t, std::size_t>::iterator findEntry(std::size_t node,
                                                                        std::size_t line);
  // Re-keys the index entry of polyline line from end node `from` to `to`.
  void moveEnd(std::size_t line, std::size_t from, std::size_t to);

  // Every pending segment, in the order added; the polylines chain them.
  std::vector<Link> m_links;
  std::vector<Polyline> m_polylines;
  // Both end nodes of every live pending polyline, so that a segment finds the polyline it
  // extends without visiting the others.
  std::unordered_multimap<std::size_t, std::size_t> m_ends;
};
