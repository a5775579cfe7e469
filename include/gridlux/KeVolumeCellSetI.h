// The cell set of the library's volume result meshes: linear cells it owns or shares.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KeXVolumeTopologyExplicitI.h"
#include "gridlux/KiCell.h"

/// An explicit volume topology of result tetrahedra, pyramids, wedges and hexahedra, built
/// either as copies of application cells that already have one of these shapes or from lists of
/// node ids.
///
/// Cells are held through shared ownership: a copy of the set (and so a clone of its mesh) holds
/// the same cell objects, and each is released once, when the last set holding it lets it go.
/// The set makes its cells in blocks of one shape, so that filling it allocates rarely; a block
/// goes when none of its cells is held any more.
/// The time stamp is taken at construction and at clear only; appending cells keeps it, so a
/// consumer comparing stamps sees one change per refill. The node-id range is whatever the owner
/// sets. No cell is dead. One thread at a time.
class GRIDLUX_API KeVolumeCellSetI : public KeXVolumeTopologyExplicitI {
 public:
  /// No cell, a new time stamp, node ids 0 to 0.
  KeVolumeCellSetI();
  /// Shares the other set's cells; copies its time stamp and node-id range.
  KeVolumeCellSetI(const KeVolumeCellSetI& other);
  KeVolumeCellSetI& operator=(const KeVolumeCellSetI& other);
  ~KeVolumeCellSetI() override;

  /// Cell cellId, which must be below getNumCells(): an assertion otherwise, and
  /// std::out_of_range without assertions.
  const KiVolumeCell* getCell(std::size_t cellId) const override;
  std::size_t getEndNodeId() const override { return m_endNodeId; }
  std::size_t getBeginNodeId() const override { return m_beginNodeId; }
  std::size_t getNumCells() const override { return m_cells.size(); }
  std::size_t getTimeStamp() const override { return m_timeStamp; }

  /// Appends a result copy of a linear tetrahedron (4 nodes; four triangles), pyramid (5 nodes;
  /// one quadrangle, four triangles), wedge (6 nodes; two triangles, three quadrangles) or
  /// hexahedron (8 nodes; six quadrangles), its node order rebuilt from its facets. Any other
  /// cell, a null one included, appends nothing and gives false. Node ids are not checked.
  bool appendLinearCell(const KiVolumeCell* cell);
  /// Appends a tetrahedron, pyramid, wedge or hexahedron of the 4, 5, 6 or 8 ids of [first,
  /// last), in range order as local nodes 0, 1, ...; any other count appends nothing and gives
  /// false.
  bool appendCell(const std::size_t* first, const std::size_t* last);
  void setBeginNodeId(std::size_t id) { m_beginNodeId = id; }
  void setEndNodeId(std::size_t id) { m_endNodeId = id; }
  /// Releases the cells, takes a new time stamp and sets the node ids to 0 to 0.
  void clear();
  /// Exchanges the cells and node-id ranges of the two sets; both time stamps stay.
  void swapCells(KeVolumeCellSetI& other) noexcept;
  /// Room for n cells.
  void reserve(std::size_t n) { m_cells.reserve(n); }

 private:
  struct Blocks;
  Blocks& blocks();

  std::vector<std::shared_ptr<const KiVolumeCell>> m_cells;
  // The blocks being filled; never shared with a copy, which starts blocks of its own.
  std::unique_ptr<Blocks> m_blocks;
  std::size_t m_timeStamp;
  std::size_t m_endNodeId = 0;
  std::size_t m_beginNodeId = 0;
};
