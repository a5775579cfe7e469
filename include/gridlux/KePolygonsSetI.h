// The explicit surface topology of result surfaces: a vector of polygon cells.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KePolygonCell.h"
#include "gridlux/KeXTopologyI.h"

/// Polygon cells stored by value, with the node-id range they use and a time stamp.
///
/// The extractor that owns a result rebuilds it as: clear (or reserve), addCell / addPolygon for
/// every cell, then setBeginNodeId / setEndNodeId. Appending a cell takes no stamp; clear,
/// reserve and updateTimeStamp take new ones. Node ids index the geometry of the same mesh.
/// No dead cells. Not thread-safe while written.
class GRIDLUX_API KePolygonsSetI : public KeXSurfaceTopologyExplicitI {
 public:
  /// No cells, node ids 0, a new time stamp.
  KePolygonsSetI();
  /// Copies the cells, the stamp and the node ids; takes no new stamp.
  KePolygonsSetI(const KePolygonsSetI&) = default;
  ~KePolygonsSetI() override = default;

  /// Cell cellId. @throw std::out_of_range when cellId >= getNumCells().
  const KiSurfaceCell* getCell(std::size_t cellId) const override;
  std::size_t getNumCells() const override { return m_cells.size(); }
  /// One past the largest node id used, as set by the owner.
  std::size_t getEndNodeId() const override { return m_endNodeId; }
  /// Smallest node id used, as set by the owner.
  std::size_t getBeginNodeId() const override { return m_beginNodeId; }
  std::size_t getTimeStamp() const override { return m_timeStamp; }

  /// Removes every cell, takes a new time stamp and sets both node ids to 0.
  void clear();
  /// Reserves room for n cells; takes a new time stamp.
  void reserve(std::size_t n);
  /// Appends a cell; no stamp.
  void addCell(const KePolygonCell& cell) { m_cells.push_back(cell); }
  /// Appends a cell; no stamp.
  void addCell(KePolygonCell&& cell) { m_cells.push_back(std::move(cell)); }
  /// Appends a polygon with exactly these node ids; no stamp.
  void addPolygon(const std::vector<std::size_t>& nodeIds) { m_cells.emplace_back(nodeIds); }
  /// Appends a polygon with the node ids [first, last); no stamp.
  void addPolygon(const std::size_t* first, const std::size_t* last) {
    m_cells.emplace_back(std::vector<std::size_t>(first, last));
  }
  void setEndNodeId(std::size_t id) { m_endNodeId = id; }
  void setBeginNodeId(std::size_t id) { m_beginNodeId = id; }
  /// Marks the end of a batch of changes to the cells: new time stamp.
  void updateTimeStamp();

  /// The cells in id order. Virtual: a derived set that makes its cells on first use (KeSkinMesh)
  /// makes them here too, so a caller through this class sees the same cells.
  virtual const std::vector<KePolygonCell>& getCells() const { return m_cells; }

 private:
  std::vector<KePolygonCell> m_cells;
  std::size_t m_timeStamp;
  std::size_t m_endNodeId = 0;
  std::size_t m_beginNodeId = 0;
};
