// Output surface topology of a tessellation: flat node-id records, cells made on first read.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KeCellsState.h"
#include "gridlux/KeWSurfaceTopologyExplicitI.h"
#include "gridlux/KeXTessellationPolygonCell.h"

/// Surface topology written by a tessellator. addCell appends a record to one flat list of node
/// ids; finish makes the records visible as cells (triangle, quadrangle or polygon by node count),
/// each viewing its ids in that list. getNumCells is 0 until finish. Cells of one kind are found
/// by position, mixed kinds through one pointer per cell.
///
/// Memory: while nobody reads them, the records take 32 bits per id (while every id fits) and no
/// offset while every record has the same size; the 64-bit list of getNodeIds, the offsets and
/// the cell objects are made on the first read of getCell, getNodeIds or getCellOffsets, once per
/// change of the records. Those reads may come from several threads at once (they make the cells
/// under a lock); any change of the records needs one thread at a time.
class GRIDLUX_API KeXTessellationTopologyI : public KeWSurfaceTopologyExplicitI {
 public:
  /// Empty, fresh stamp, end node id 0.
  KeXTessellationTopologyI();
  /// Copies the records, takes a new stamp and finishes, so the copy's cells view its own ids.
  KeXTessellationTopologyI(const KeXTessellationTopologyI& other);
  KeXTessellationTopologyI& operator=(const KeXTessellationTopologyI& other);
  ~KeXTessellationTopologyI() override;

  /// Cell cellId, valid until the next clear, addCell or finish; cellId must be below getNumCells.
  const KiSurfaceCell* getCell(std::size_t cellId) const override;
  std::size_t getEndNodeId() const override { return m_endNodeId; }
  std::size_t getNumCells() const override { return m_numCells; }
  std::size_t getTimeStamp() const override { return m_timeStamp; }

  /// Deletes the cells, empties the records, takes a new stamp, end node id 0.
  void clear() override;
  /// Makes the records visible as cells; end node id = largest id + 1 (0 without ids).
  void finish() override;
  /// Appends a record. Cell objects from an earlier finish are dropped, since the storage they
  /// view may move; finish makes them visible again.
  void addCell(std::size_t numNodes, const std::size_t* nodeIds) override;
  /// Makes room for numCells more records of numIds ids in all; cell objects from an earlier
  /// finish are dropped, as by addCell.
  void reserve(std::size_t numIds, std::size_t numCells);

  /// Replaces all records at once and finishes; the topology takes the given stamp.
  void assignCells(std::vector<std::size_t> nodeIds, std::vector<std::size_t> cellOffsets,
                   std::size_t timeStamp);

  /// Gives every record position its own node: the k-th id of the id list becomes k. The cells
  /// keep their node counts and objects; the topology takes the given stamp.
  void numberNodesInListOrder(std::size_t timeStamp);

  /// Node ids of all records, cell after cell.
  const std::vector<std::size_t>& getNodeIds() const;
  /// Index in getNodeIds() of each record's first id.
  const std::vector<std::size_t>& getCellOffsets() const;

 private:
  std::size_t getNumIds() const { return m_wideIds ? m_nodeIds.size() : m_narrowIds.size(); }
  void copyRecords(const KeXTessellationTopologyI& other);
  // Moves the ids to 64 bits and writes the offsets out.
  void widenRecords();
  // Brings the 64-bit ids, the offsets and (after finish) the cell objects up to the records;
  // the first reader does it under the lock.
  void makeCells() const;
  void buildCells();
  void clearCells();

  // The cell objects, stored by kind in vectors sized once, and one pointer per cell when the
  // kinds are mixed (none when every cell is of one kind).
  std::vector<KeXTessellationTriangleCell> m_triangles;
  std::vector<KeXTessellationQuadrangleCell> m_quadrangles;
  std::vector<KeXTessellationPolygonCell> m_polygons;
  std::vector<const KeXTessellationPolygonCell*> m_cells;
  std::size_t m_numCells = 0;
  // The records: ids in m_narrowIds until widened, then in m_nodeIds. The offsets are written
  // out (m_cellOffsets) once widened or once the records differ in size; until then every
  // record has m_recordSize ids.
  std::vector<std::uint32_t> m_narrowIds;
  std::vector<std::size_t> m_nodeIds;
  std::vector<std::size_t> m_cellOffsets;
  bool m_wideIds = false;
  bool m_offsetsOut = false;
  std::size_t m_numRecords = 0;
  std::size_t m_recordSize = 0;
  std::size_t m_timeStamp;
  std::size_t m_endNodeId = 0;
  // Whether the 64-bit ids, the offsets and the cells match the records.
  mutable KeCellsState m_cellsState;
};
